// The user's locale: taken from the environment at start-up, and lowering by it.
#include <clocale>
#include <cwctype>

#include "platform.h"

namespace plat {

void startlocale() {
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
}

char16_t lowerunit(char16_t unit) {
    if (unit < 0x80) return (unit >= u'A' && unit <= u'Z') ? char16_t(unit + 32) : unit;
    // A surrogate is half of a character (or an escaped byte of a name): lowering it alone would
    // turn it into something else.
    if (unit >= 0xD800 && unit <= 0xDFFF) return unit;
    // The C library lowers by the process locale that startlocale took from the user (wint_t is
    // 16 bits wide on Windows, 32 on Linux).
    const char32_t lowered = std::towlower(static_cast<std::wint_t>(unit));
    if (lowered >= 0x10000 || (lowered >= 0xD800 && lowered <= 0xDFFF)) return unit;
    return char16_t(lowered);
}

}  // namespace plat
