// The journal's line format: one move per line, the item's kind, identity and two paths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

// One move of a batch: the item's kind (1 file, 0 folder), its identity, where it was and where
// the move takes it.
struct journalmove {
    std::int32_t type = 1;
    plat::itemid id;
    std::u16string before;
    std::u16string after;
};

// The same move over texts that the caller keeps, as a batch writes its lines ahead: nothing is
// copied on the way to the line.
struct journalmoveview {
    std::int32_t type = 1;
    plat::itemid id;
    std::u16string_view before;
    std::u16string_view after;
};

// The first lines of every journal: what it is and what its lines hold.
inline constexpr std::string_view journalheader =
    "# quillory journal 1\n"
    "# one move per line, written before the move: kind (F file, D folder), identity, path before, path after\n";

// An identity as the journal writes it: its numbers in hex, joined by ":". Reading takes the
// numbers it knows in order and passes over any further ones, so a journal that tells more of an
// identity still reads; false when the text is no identity.
std::string idtext(const plat::itemid& id);
bool idfromtext(std::string_view text, plat::itemid& id);

// The line of one move, line feed included: kind ("F" or "D"), identity, path before and path
// after, separated by tabs. Paths are UTF-8; "%", tabs, line breaks and other control characters
// are written "%" and two hex digits, a unit that is half a surrogate pair "%u" and four.
void appendjournalline(std::string& out, const journalmove& m);
void appendjournalline(std::string& out, const journalmoveview& m);
// The moves of a journal, in order. A last line without its line feed (the program ended while
// writing it) is left out, and so is any line that is no move (comments, damage).
std::vector<journalmove> readjournal(std::string_view bytes);
