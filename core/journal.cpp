// The journal of one batch: its lines written ahead of the moves, the outcome of each move noted.
#include "journal.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "journal-keep.h"

namespace {

// Lines are written and waited for a block of items at a time: waiting for the disk costs a few
// milliseconds, a move a few microseconds. The blocks of a long batch grow, each twice the one
// before, up to the largest: a hundred thousand moves wait for the disk six times, not 25.
constexpr std::size_t firstblock = 4096;
constexpr std::size_t largestblock = 32768;

}  // namespace

journal::journal(session& s, std::size_t count, planner planned, bool ahead)
    : s(s), count(count), planned(std::move(planned)), on(s.journalfolder.has_value()),
      folder(s.journalfolder.value_or(std::u16string())), blocksize(firstblock), ahead(ahead),
      started(std::chrono::system_clock::now()) {}

journal::~journal() { finish(); }

bool journal::open() {
    if (folder.empty()) return false;
    if (plat::querypath(folder) == -1) {
        plat::makeparents(folder);
        plat::makedir(folder);
    }
    // Two batches within the same millisecond: the later one takes the next free name.
    for (int later = 0; later < 1000; ++later) {
        path = journalat(folder, started + std::chrono::milliseconds(later));
        if (out.create(path)) return out.write(journalheader);
        if (plat::querypath(path) == -1) break;
    }
    path.clear();
    return false;
}

void journal::writeblock(block& b, std::size_t i) {
    // A block's text is written into what the last one left.
    b.text.clear();
    b.items.clear();
    b.ids.clear();
    b.end = std::min(count, i + blocksize);
    blocksize = std::min(largestblock, 2 * blocksize);
    journalmoveview m;
    for (std::size_t k = i; k < b.end; ++k) {
        if (!planned(k, m)) continue;
        appendjournalline(b.text, m);
        // The block's text takes about as many bytes a line as its first: room for all of them
        // (and a quarter more) at once, rather than a text that grows and is copied again and
        // again; a first line of very long paths asks for no more than a few megabytes.
        if (b.items.empty()) b.text.reserve(std::min<std::size_t>(b.text.size() * (b.end - k) * 5 / 4, 8 << 20));
        b.items.push_back(std::uint32_t(k));
        b.ids.push_back(m.id);
    }
    b.written = b.text.empty() || ((out.isopen() || open()) && out.write(b.text) && out.sync());
}

void journal::take(block& b) {
    blockstart = items.size();
    items.insert(items.end(), b.items.begin(), b.items.end());
    outcome.resize(items.size(), 0);
    blockids.swap(b.ids);
    covered = b.end;
}

bool journal::takeahead() {
    if (!writer.joinable()) return true;
    writer.join();
    if (!next.written) return false;
    take(next);
    return true;
}

bool journal::cover(std::size_t i) {
    if (!on || i < covered) return true;
    bool written = takeahead();
    // Lines passed over since (none of their moves made) may leave i past the block ahead.
    if (written && i >= covered) {
        writeblock(current, i);
        written = current.written;
        if (written) take(current);
    }
    if (written) {
        if (ahead && covered < count) {
            const std::size_t from = covered;
            try {
                writer = std::thread([this, from] {
                    try {
                        writeblock(next, from);
                    } catch (const std::bad_alloc&) {
                        next.written = false;  // as a journal that cannot be written
                    }
                });
            } catch (const std::system_error&) {
                // No thread: the next block is written when its first move comes, as without one.
            }
        }
        return true;
    }
    // The batch works without its journal; the user decides whether to go on without a way back.
    on = false;
    broken = true;
    return s.ui.question(u"提示", u"无法写入本次批量重命名的记录，完成后将无法撤销。\r\n是否仍要继续？");
}

void journal::moved(std::size_t i, bool ok, const plat::itemid& id) {
    if (broken) return;
    while (cursor < items.size() && items[cursor] < i) ++cursor;
    if (cursor == items.size() || items[cursor] != i) return;
    outcome[cursor] = ok ? 1 : 2;
    // A copy across file systems is a new item: the undo must look for that one.
    if (ok && cursor >= blockstart && id.known() && id != blockids[cursor - blockstart]) newids.emplace_back(cursor, id);
    ++cursor;
}

void journal::finish() {
    // A block written ahead holds lines whose moves never came: they are the journal's too, and go
    // with the other moves not made.
    if (!takeahead()) broken = true;
    if (!out.isopen()) return;
    out.close();
    // The lines of moves that failed or never came (a stop) go, and copies get the identity they
    // have; a journal that holds no move goes altogether.
    if (!broken && !keepmoved(path, outcome, newids)) return;
    // Only the last batches keep their way back.
    trimjournals(folder);
}
