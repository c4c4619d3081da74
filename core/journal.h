// The journal of one batch, written ahead of its moves a block at a time.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "journal-line.h"
#include "platform.h"
#include "session.h"

// The journal of one batch, kept by applyplan. Lines are written ahead of the moves, a block of
// items at a time, and waited for until they are on the disk before the first move of the block:
// a batch ended by a crash or a power cut leaves a line for every move that may have happened,
// and a line whose move did not happen is told by the disk (the item is still where it was). At
// the end of a batch the journal keeps the moves that were made and nothing else.
class journal {
public:
    // The move of the batch's k-th decided line, if it makes one. Each line is planned once, in
    // their order.
    using planner = std::function<bool(std::size_t k, journalmoveview& m)>;

    // ahead: the lines of each next block are planned and written on a thread of the journal's
    // own while the moves of the block before go on, so that the moves find them on the disk
    // rather than wait for it; the planner then reads only what the moves leave as it is.
    journal(session& s, std::size_t count, planner planned, bool ahead = false);
    ~journal();
    journal(const journal&) = delete;
    journal& operator=(const journal&) = delete;

    // Before the move of decided line i: its journal line is on the disk. When the journal cannot
    // be written, the user is asked (once) whether to go on without it; false when the answer is
    // to stop.
    bool cover(std::size_t i);
    // After the move of decided line i was tried: whether it happened, and the item's identity at
    // its new place.
    void moved(std::size_t i, bool ok, const plat::itemid& id);
    // At the end of the batch (stopped or not): the journal keeps the moves that were made, and
    // only the last journals stay. A batch that moved nothing leaves none.
    void finish();

private:
    // The lines of one block: their text, the decided line and identity of each, and the decided
    // line the block ends before.
    struct block {
        std::string text;
        std::vector<std::uint32_t> items;
        std::vector<plat::itemid> ids;
        std::size_t end = 0;
        bool written = false;
    };
    // Plans the block that starts at line i and writes it; the size of the next one follows.
    void writeblock(block& b, std::size_t i);
    // The block's lines are the journal's from now on.
    void take(block& b);
    // The block being written ahead, once it is on the disk (or failed): the journal's own.
    bool takeahead();
    bool open();

    session& s;
    std::size_t count;
    planner planned;
    bool on;
    bool broken = false;
    std::u16string folder;
    std::u16string path;
    plat::outfile out;
    std::size_t covered = 0;             // the decided lines below have their journal lines written, or need none
    std::vector<std::uint32_t> items;    // the decided line of each journal line written
    std::vector<char> outcome;           // of each line: 0 not tried, 1 moved, 2 failed
    std::vector<plat::itemid> blockids;  // the identities written in the last block
    std::size_t blockstart = 0;          // its first line
    std::size_t blocksize;               // the decided lines the next block covers
    block current;                       // the last block written here (its text's room is used again)
    bool ahead;
    block next;                          // the block the writer writes ahead, while it runs
    std::thread writer;
    std::size_t cursor = 0;              // the next line that moved() may be about
    std::vector<std::pair<std::size_t, plat::itemid>> newids;  // lines whose item has a new identity
    std::chrono::system_clock::time_point started;  // the batch's start: the journal's name
};
