// The decision of one plan line: what applying does with the line's item, decided once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "items.h"
#include "platform.h"

// The marks a line may hold instead of a name: leave the item out of this batch, or move it into
// "deletefiles".
constexpr std::u16string_view skipmark = u"?";
constexpr std::u16string_view deletemark = u"*";

// What applying does with a line's item.
enum class outcome : std::uint8_t {
    leave,   // the line names the item's own place, in whatever spelling: nothing to move
    skip,    // the skip mark
    remove,  // the delete mark: into "deletefiles", under the item's own name
    rename,  // to the place the line names
};

// What a move needs of the disk to succeed, as bits. The move makes sure of each again when it is
// made (another program may act meanwhile); a check of the plan before applying asks them early.
enum needs : std::uint8_t {
    needsitem = 1,    // the record's item still at its place: the same identity
    needsfree = 2,    // nothing at the target, since a move never replaces
    needsfolder = 4,  // the target's folder there
    makesfolder = 8,  // the target's folder ("deletefiles") made when it is missing
};

// One decided line. Applying orders and carries out a list of these; nothing else decides a line,
// so what a check of the plan shows is what applying does.
struct decidedmove {
    std::uint32_t item = 0;  // the record's place in the list
    outcome kind = outcome::leave;
    std::uint8_t needs = 0;
    // Where the move takes the item; for a line left alone, the place as the line names it, which
    // the record keeps as its applied line; empty for a skip.
    std::u16string target;

    bool moves() const { return kind == outcome::remove || kind == outcome::rename; }
};

// What the line does with the record's item: the marks, else the place it names (a full path, or
// one relative to the item's folder), left alone when that is the item's own place. deletefiles:
// the folder that deleted items go to.
decidedmove decideline(const fileinfo& f, std::u16string_view line, std::u16string_view deletefiles,
                       const plat::pathrules& rules = plat::nativerules);
// The same into d, whose target's buffer is used again: a check of a million lines decides each
// line into one decision.
void decideline(const fileinfo& f, std::u16string_view line, std::u16string_view deletefiles, const plat::pathrules& rules,
                decidedmove& d);

// Whether a plan line names a full path rather than one relative to its item's folder: under the
// Windows rules any ":" makes it absolute, under the POSIX rules a leading "/".
bool absoluteline(std::u16string_view line, const plat::pathrules& rules = plat::nativerules);
