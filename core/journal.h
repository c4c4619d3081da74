// The journal of a batch rename (one line per move, written ahead of the moves) and the undo plan
// built from one.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform.h"
#include "session.h"

// One move of a batch: the item's kind (1 file, 0 folder), its identity, where it was and where
// the move takes it.
struct journalmove {
    std::int32_t type = 1;
    plat::itemid id;
    std::u16string before;
    std::u16string after;
};

// How many journals stay in the folder: older ones go when a batch leaves a new one.
constexpr std::size_t keptjournals = 100;

// An identity as the journal writes it: its numbers in hex, joined by ":". Reading takes the
// numbers it knows in order and passes over any further ones, so a journal that tells more of an
// identity still reads; false when the text is no identity.
std::string idtext(const plat::itemid& id);
bool idfromtext(std::string_view text, plat::itemid& id);

// The line of one move, line feed included: kind ("F" or "D"), identity, path before and path
// after, separated by tabs. Paths are UTF-8; "%", tabs, line breaks and other control characters
// are written "%" and two hex digits, a unit that is half a surrogate pair "%u" and four.
void appendjournalline(std::string& out, const journalmove& m);
// The moves of a journal, in order. A last line without its line feed (the program ended while
// writing it) is left out, and so is any line that is no move (comments, damage).
std::vector<journalmove> readjournal(std::string_view bytes);

// The journals in the folder, oldest first (their names are their start times).
std::vector<std::u16string> journalsin(std::u16string_view folder);

// The journal of one batch, kept by applyplan. Lines are written ahead of the moves, a block of
// items at a time, and waited for until they are on the disk before the first move of the block:
// a batch ended by a crash or a power cut leaves a line for every move that may have happened,
// and a line whose move did not happen is told by the disk (the item is still where it was). At
// the end of a batch the journal keeps the moves that were made and nothing else.
class journal {
public:
    // What item k's move would be, if it makes one.
    using planner = std::function<bool(std::size_t k, journalmove& m)>;

    journal(session& s, std::size_t count, planner planned);
    ~journal();
    journal(const journal&) = delete;
    journal& operator=(const journal&) = delete;

    // Before item i's move: its line is on the disk. When the journal cannot be written, the user
    // is asked (once) whether to go on without it; false when the answer is to stop.
    bool cover(std::size_t i);
    // After item i's move was tried: whether it happened, and the item's identity at its new place.
    void moved(std::size_t i, bool ok, const plat::itemid& id);
    // At the end of the batch (stopped or not): the journal keeps the moves that were made, and
    // only the last journals stay. A batch that moved nothing leaves none.
    void finish();

private:
    bool writeahead(std::size_t i);
    bool open();

    session& s;
    std::size_t count;
    planner planned;
    bool on;
    bool broken = false;
    std::u16string folder;
    std::u16string path;
    plat::outfile out;
    std::size_t covered = 0;             // the items below have their lines written, or need none
    std::vector<std::uint32_t> items;    // the item of each line written
    std::vector<char> outcome;           // of each line: 0 not tried, 1 moved, 2 failed
    std::vector<plat::itemid> blockids;  // the identities written in the last block
    std::size_t blockstart = 0;          // its first line
    std::size_t cursor = 0;              // the next line that moved() may be about
    std::vector<std::pair<std::size_t, plat::itemid>> newids;  // lines whose item has a new identity
    std::chrono::system_clock::time_point started;  // the batch's start: the journal's name
};

// Loads the undo plan of a journal into the session: the items where the batch left them, in
// the reverse order of the moves, each line the full path the item had before; an item no longer
// where the batch left it keeps its line as it is and is counted in a notice. Shows a notice and
// changes nothing when there is nothing to undo; true when a plan was loaded.
bool loadundo(session& s, std::u16string_view journalpath);
// The newest journal in the folder; empty when there is none.
std::u16string lastjournal(std::u16string_view folder);
