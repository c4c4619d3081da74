// Whether a name can be given to an item on a volume, by the volume's rules.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform.h"

enum class namefault : std::uint8_t {
    none,
    empty,      // no name at all: the line names the item's folder
    dots,       // "." or "..": a place, not a name
    toolong,    // longer than the volume allows
    character,  // a character the volume refuses (Windows' < > : " | ? * or a control character)
    ending,     // a trailing space or dot, which Windows drops
    device,     // a device's name (CON, NUL, COM1, ...), also with an extension
};

// What is wrong with the last part of a target, if anything. The name is the part after the last
// separator, as the path rules split it.
namefault checkname(std::u16string_view name, const plat::namerules& volume, const plat::pathrules& rules = plat::nativerules);
