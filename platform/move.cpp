// The move policy, written once: the order of a move's checks and steps, over the steps that
// move-posix.cpp and move-win32.cpp supply.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "move-steps.h"

namespace plat {

namespace steps {

// A name beside the path for an item held aside during a move, which no item has yet unless the
// move itself gave it. It is one a user sees (no leading dot), on every system alike: an item that
// has to stay under it (its way back was taken meanwhile) is found where the user looks, and the
// name tells what it is: the program, this process, a serial number and the item's own name
// ("quillory-1234-5-report.txt"), the latter cut short, at a character's boundary, where the whole
// would pass the 255 units a name may have.
syspath asidename(const syspath& path) {
    using unit = syspath::value_type;
    static std::atomic<unsigned> serial{0};
#ifdef _WIN32
    const std::size_t k = path.find_last_of(L"\\/");
#else
    const std::size_t k = path.rfind('/');
#endif
    const std::size_t start = k == syspath::npos ? 0 : k + 1;
    const std::string prefix = "quillory-" + std::to_string(processid()) + "-" + std::to_string(serial++) + "-";
    syspath out = path.substr(0, start);
    out.append(prefix.begin(), prefix.end());
    const std::size_t room = 255 - prefix.size();
    std::size_t n = std::min(room, path.size() - start);
    // A name cut inside a character would spell another one: a UTF-8 continuation byte, or the
    // second half of a UTF-16 pair, is not where it ends.
    const auto inside = [](unit c) {
#ifdef _WIN32
        return c >= 0xDC00 && c <= 0xDFFF;
#else
        return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
#endif
    };
    while (n > 0 && n < path.size() - start && inside(path[start + n])) --n;
    out.append(path, start, n);
    return out;
}

namespace {
thread_local int undoes = 0;
}  // namespace

undoing::undoing() { ++undoes; }
undoing::~undoing() { --undoes; }

void hook(movestep step, const syspath& first, const syspath& second) {
    if (undoes == 0 && hasmovehook()) callmovehook(step, frompath(first), frompath(second));
}

}  // namespace steps

namespace {

using steps::landing;
using steps::looked;
using steps::result;
using steps::syspath;

// The path of a name of the move's own in the caller's spelling: the folder as the caller gave it.
std::u16string spelledbeside(std::u16string_view given, const syspath& name) {
    const std::u16string whole = steps::frompath(name);
    return std::u16string(dirpart(given)) + std::u16string(namepart(whole));
}

// What a move left at the path goes back to the name `to`, never replacing, and is looked at
// there, as after every step: false when it stays (the name was taken meanwhile) or another item
// went in its place. That item is not chased back again: an undo that needed an undo of its own
// could run after another program for ever, and it is another program's item at a name that was
// free, so nothing is lost or replaced.
bool putback(const syspath& path, const syspath& to) {
    const steps::undoing quiet;
    const itemid id = steps::idof(path);
    if (!id.known()) return false;
    return steps::putback(path, to) && steps::idof(to) == id;
}

// A rename that never replaces, and the look after it: the target must hold the item that was
// looked at. Where another item went instead (swapped onto the source's name in the moment between
// the look and a rename by name), it goes back to the source's name, and the move fails; where
// the rename did nothing, it is unmoved.
result renamed(const syspath& from, const syspath& to, looked& source) {
    result r;
    {
        const movetimer timer(movepart::renames);
        r = steps::rename(from, to, source);
    }
    if (r != result::done) return r;
    landing l;
    {
        const movetimer timer(movepart::looks);
        l = steps::arrived(from, to, source);
    }
    switch (l) {
    case landing::arrived:
        return result::done;
    case landing::wrong:
        putback(to, from);
        return result::changed;
    case landing::nothing:
        break;
    }
    return result::unmoved;
}

// A change of letter case alone. Where the file system takes the rename (it tells the spellings
// apart, or changes the case in place), that is all. Where the target exists as the source itself
// under its other spelling (a case-insensitive file system), or the rename was reported done with
// the old spelling kept (Wine), the item goes through a fresh name in the same folder, each step
// never replacing. Only one entry taken in both spellings takes that way: two entries (hard links,
// two files on a file system that tells case apart) are two names. If another program takes the
// name while the item is away, the item goes back; if both ways are taken, it stays under the fresh
// name, and the note says where.
result changecase(const syspath& f, const syspath& t, std::u16string_view from, std::u16string_view to, looked& source,
                  movenote* note) {
    result r = renamed(f, t, source);
    if (r == result::done && steps::spelled(t)) return r;
    if (r == result::exists ? !steps::sameentry(f, t, source) : r != result::done && r != result::unmoved) return r;
    // From here the item goes by name, as does a copy: what the look held open of it (on Windows a
    // handle that may delete it) would stand in the way of the steps by name.
    steps::letgo(source);
    syspath temp;
    if (!steps::takeaside(f, temp)) return result::failed;
    if (source.id.known() && steps::idof(temp) != source.id) {
        // Another item took the name between the look and the detour: it goes back.
        putback(temp, f);
        return result::changed;
    }
    const std::u16string spelled = spelledbeside(from, temp);
    if (hasmovehook()) callmovehook(movestep::detour, spelled, to);
    r = renamed(temp, t, source);
    if (r == result::done) return r;
    if (!putback(temp, f) && note) note->strayed = spelled;
    return result::failed;
}

// Across file systems: a file is copied into a new target, flushed and checked, and the source
// removed only when it is still the item copied, unchanged and at its name. A program that saved
// over the source meanwhile keeps what it saved: the move fails, the copy goes, and both versions
// stay. What the platform cannot copy (a folder) is refused.
result moveacross(const syspath& f, const syspath& t, std::u16string_view from, std::u16string_view to, looked& source,
                  movenote* note) {
    steps::letgo(source);
    if (!steps::copy(f, t, source, note)) return result::failed;
    if (hasmovehook()) callmovehook(movestep::taking, from, to);
    if (steps::removesource(f, source)) return result::done;
    steps::removecopy(t);
    return result::failed;
}

}  // namespace

std::u16string asidepath(std::u16string_view path) {
    syspath p;
    if (path.empty() || !steps::topath(path, p)) return {};
    return steps::frompath(steps::asidename(p));
}

bool movepath(std::u16string_view from, std::u16string_view to, const itemid& expect, movenote* note) {
    if (note) *note = {};
    // Two buffers kept from call to call: a plan of many renames converts its paths without an
    // allocation each. The core runs on one thread, but each thread gets its own all the same.
    thread_local syspath f, t;
    if (from.empty() || to.empty() || !steps::topath(from, f) || !steps::topath(to, t)) return false;
    if (hasmovehook()) callmovehook(movestep::start, from, to);
    // The one look before the move: the item must still be the one the caller knows, so another
    // item that took its name is not moved. An item is never "moved" onto its own name either: the
    // target exists.
    looked source;
    bool there;
    {
        const movetimer timer(movepart::looks);
        there = steps::look(f, source);
    }
    if (!there) return false;
    if ((expect.known() && source.id != expect) || f == t) {
        steps::letgo(source);
        return false;
    }
    if (hasmovehook()) callmovehook(movestep::looked, from, to);
    result r = steps::caseonly(f, t) ? changecase(f, t, from, to, source, note) : renamed(f, t, source);
    const bool renamed = r == result::done;
    if (r == result::across) r = moveacross(f, t, from, to, source, note);
    steps::letgo(source);
    if (r != result::done) {
        if (note) note->inuse = r == result::inuse;
        return false;
    }
    // A rename keeps the item's identity where the look could tell it; a copy is a new item.
    if (note) note->id = renamed && source.id.known() ? source.id : steps::idof(t);
    return true;
}

// ---- A batch of moves, its looks on a helper thread -------------------------------------------

namespace {

// A slot's state: what the helper and the calling thread have done with one move. Each side writes
// the slot's other fields only in its own states and hands it on with the state (release/acquire).
enum class phase : std::uint8_t {
    unseen,    // nothing done yet
    seeing,    // the helper is looking at the source
    seen,      // the look is made
    checking,  // renamed; the look after is the helper's to make
    settled,   // the outcome is known
    passed,    // not made
    handing,   // the renaming thread hands the move to the calling thread, whose steps it needs
};

// Waits, spinning briefly and then giving the processor up, until ready() holds.
template <typename test>
void waitfor(const test& ready) {
    for (int spin = 0; !ready(); ++spin)
        if (spin > 64) std::this_thread::yield();
}

// A text's units lowered, as one number: two texts that differ in letter case alone get the same.
// Four units at a time, as the four 16-bit lanes of one 64-bit number; lanes of plain ASCII
// (the most names) are lowered together.
std::uint64_t loweredhash(std::u16string_view text) {
    constexpr std::uint64_t ones = 0x0001000100010001ull;
    const auto mixed = [](std::uint64_t h, std::uint64_t v) {
        h = (h ^ v) * 0x9e3779b97f4a7c15ull;
        return h ^ (h >> 31);
    };
    const auto lowered = [&](std::size_t at, std::size_t units) {
        std::uint64_t word = 0;
        for (std::size_t k = 0; k < units; ++k) word |= std::uint64_t(lowerunit(text[at + k])) << (16 * k);
        return word;
    };
    std::uint64_t h = mixed(0xcbf29ce484222325ull, text.size());
    std::size_t i = 0;
    for (; i + 4 <= text.size(); i += 4) {
        std::uint64_t w;
        std::memcpy(&w, text.data() + i, sizeof w);
        if ((w & (0xff80 * ones)) == 0) {
            // A lane from 'A' to 'Z' has its bit 0x80 set by the first sum and not by the second.
            const std::uint64_t upper = (w + (0x80 - 'A') * ones) & ~(w + (0x80 - 'Z' - 1) * ones) & (0x80 * ones);
            w |= upper >> 2;
        } else {
            w = lowered(i, 4);
        }
        h = mixed(h, w);
    }
    return mixed(h, lowered(i, text.size() - i));
}

}  // namespace

struct movebatch::state {
    struct slot {
        syspath f, t;
        steps::heldplaces where;  // the two entries in the batch's held folders
        looked source;
        bool there = false;  // the look found an item (and both paths are ones the system takes)
        bool ok = false;
        // What the rename asks of the look, decided beside it, so that the thread that renames
        // reads no more than the slot: a rename that goes after one along a chain, and the way of
        // the move.
        bool chained = false;
        enum class way : std::uint8_t { rename, alone, fails } go = way::fails;
        movenote note;
    };
    std::vector<move> moves;
    // Of each move, its phase, and its slot, made by the thread that takes the move out of
    // `unseen` (mostly the helper, ahead of the renames): slots for every move made at once would
    // cost the calling thread the fresh pages they fill before its first rename.
    std::vector<std::atomic<phase>> at;
    std::allocator<slot> room;
    slot* slots;
    // The folders of the moves, opened by the helper at its first look into each.
    steps::heldfolders folders;
    bool helped = false;
    std::atomic<bool> eligible{true};   // decided by the helper before its first look
    std::atomic<bool> decided{false};
    // Each on a line of its own: the side that writes one writes it at every move, and a line the
    // other side's writes keep taking away would cost each write a trip between the cores.
    alignas(64) std::atomic<std::size_t> reached{0};  // the calling thread has made or passed the moves below
    alignas(64) std::atomic<std::size_t> checked{0};  // the helper has settled every renamed move below
    std::atomic<bool> quit{false};
    std::thread helper;
    // Of each move, whether source and target are alike but for letter case (the only moves that
    // may be changes of case); written by the helper before its first look.
    std::vector<char> casealike;
    // Of each move whose target is an earlier move's source (a chain in the order that works),
    // that move; and of each move, whether a later one follows it so. A chain's renames do not
    // wait for the looks after them: where a look after finds that another program swapped an
    // item in (so that the rename took it to the target), the moves made since along the chain
    // are taken back, last first, and the item goes back to its own name, as if they had waited.
    std::vector<std::size_t> follows;
    std::vector<char> leads;
    // Between the calling thread's renames along a chain and the helper's taking back: 1 + the
    // move whose rename the calling thread is making (0: none), and whether the helper is taking
    // moves back (the calling thread makes no rename along a chain meanwhile).
    alignas(64) std::atomic<std::size_t> renaming{0};
    std::atomic<bool> halted{false};

    // The looks ahead go no further than this past the renames: a look stays a look a few
    // milliseconds before its move, and a helper that the system let wait a while (another
    // program's turn on the processor) finds the renames still going on.
    static constexpr std::size_t ahead = 512;

    // The renames on a thread of their own, once the helper looks for the batch: the calling
    // thread grants each move (its journal line is on the disk, no stop was asked for) and goes
    // on with the records of the moves before, while this thread makes the granted moves in their
    // order, as make() would. A step that needs the calling thread (a copy across file systems
    // hears the window's Stop, and movepath's own way may copy) is handed back to it, and the
    // renames wait for it. The calling thread grants moves only so far ahead as the renames make
    // in `budget` at the pace they have kept (at most `window`), so that the moves granted when
    // the user stops are done within about that time, on a fast disk or a slow share alike.
    static constexpr std::size_t window = 1024;
    static constexpr double budget = 0.01;  // seconds
    std::size_t allowed = 16;  // the moves granted ahead now (the calling thread's)
    std::chrono::steady_clock::time_point began;  // the first move's time, for the pace
    std::thread renamer;
    std::size_t renamefrom = SIZE_MAX;   // the first move the renaming thread makes
    alignas(64) std::atomic<std::size_t> granted{0};
    std::atomic<bool> stopping{false};
    // The move handed back (1 + the move, 0: none), and what it needs.
    alignas(64) std::atomic<std::size_t> handed{0};
    bool acrossafter = false;  // its rename found another file system: the copy is what is left
    // The calling thread, waiting for the renames, sleeps until they reach `wakeat` (or a move
    // is handed back), or for a moment at most, so that its window goes on hearing the user;
    // SIZE_MAX while it does not sleep.
    alignas(64) std::atomic<std::size_t> wakeat{SIZE_MAX};
    std::mutex sleeping;
    std::condition_variable woken;

    explicit state(std::vector<move> given) : moves(std::move(given)), at(moves.size()), slots(room.allocate(moves.size())) {}
    ~state() {
        for (std::size_t k = 0; k < moves.size(); ++k)
            if (at[k].load(std::memory_order_acquire) != phase::unseen) std::destroy_at(slots + k);
        room.deallocate(slots, moves.size());
    }
    state(const state&) = delete;
    state& operator=(const state&) = delete;

    // The slot of a move just taken out of `unseen` by the calling thread.
    slot& take(std::size_t k) { return *std::construct_at(slots + k); }

    // Whether the batch may be helped at all: only files, no source twice, no target that is a
    // later move's source, letter case aside (a move to its own name in another case is one move's
    // business). A target that is an earlier move's source is a chain carried out in an order that
    // works: its move follows that one's look after. Texts that share a number count as the same,
    // which can only refuse help or make a move wait.
    bool unchained() {
        // The sources in a table of their numbers, by their place in the batch: slots hold
        // 1 + the move, 0 when free.
        const std::size_t n = moves.size();
        std::vector<std::uint64_t> hashes(n);
        std::size_t size = 16;
        while (size < 2 * n) size <<= 1;
        std::vector<std::uint32_t> table(size, 0);
        const auto slotof = [&](std::uint64_t h) {
            std::size_t i = h & (size - 1);
            while (table[i] != 0 && hashes[table[i] - 1] != h) i = (i + 1) & (size - 1);
            return i;
        };
        // Each text is asked for a few moves ahead: the records' urls and the targets lie apart
        // from one another, out of the cache, and waiting for each in turn would cost more than
        // the hashing.
        for (std::size_t k = 0; k < n; ++k) {
            if (k + 8 < n) __builtin_prefetch(moves[k + 8].from.data());
            if (moves[k].folder) return false;
            hashes[k] = loweredhash(moves[k].from);
            const std::size_t i = slotof(hashes[k]);
            if (table[i] != 0) return false;
            table[i] = std::uint32_t(k + 1);
        }
        casealike.resize(n);
        follows.assign(n, SIZE_MAX);
        leads.assign(n, 0);
        for (std::size_t k = 0; k < n; ++k) {
            if (k + 8 < n) __builtin_prefetch(moves[k + 8].to.data());
            const std::uint32_t at = table[slotof(loweredhash(moves[k].to))];
            if (at == 0) continue;
            const std::size_t source = at - 1;
            if (source > k) return false;
            if (source < k) {
                follows[k] = source;
                leads[source] = 1;
            }
            casealike[k] = source == k;
        }
        return true;
    }

    void look(std::size_t k) {
        phase expected = phase::unseen;
        if (!at[k].compare_exchange_strong(expected, phase::seeing, std::memory_order_acquire)) return;  // passed over
        slot& s = take(k);
        const move& m = moves[k];
        {
            const movetimer timer(movepart::aside);
            s.there = !m.from.empty() && !m.to.empty() && steps::topath(m.from, s.f) && steps::topath(m.to, s.t);
            if (s.there) {
                steps::hold(folders, s.f, s.t, s.where);
                s.there = steps::look(s.f, s.where, s.source);
            }
        }
        // What movepath does after its look: no item, another than the one known, or the move
        // onto its own name, fails; FUSE's no-replace rename is not trusted, and a change of
        // letter case may go through a name of the move's own: movepath's way.
        if (!s.there || (m.expect.known() && s.source.id != m.expect) || s.f == s.t) s.go = slot::way::fails;
        else if (!steps::plainrename(s.source) || (casealike[k] && steps::caseonly(s.f, s.t))) s.go = slot::way::alone;
        else s.go = slot::way::rename;
        s.chained = follows[k] != SIZE_MAX;
        at[k].store(phase::seen, std::memory_order_release);
    }

    // The look after a rename, and the item put back where another one went in its place.
    void after(std::size_t k) {
        slot& s = slots[k];
        landing l;
        {
            const movetimer timer(movepart::aside);
            l = steps::arrived(s.f, s.t, s.where, s.source);
        }
        s.ok = l == landing::arrived;
        if (s.ok) {
            s.note.id = s.source.id.known() ? s.source.id : steps::idof(s.t);
        } else if (l == landing::wrong) {
            if (leads[k]) takeback(k);
            else putback(s.t, s.f);
        }
        steps::letgo(s.source);
        // Nothing reads a settled move's paths: their memory goes back here, beside the renames,
        // rather than all at the batch's end.
        syspath().swap(s.f);
        syspath().swap(s.t);
        at[k].store(phase::settled, std::memory_order_release);
    }

    // The moves made along the chain that follows move k, taken back last first, so that the
    // source of k is free again, and the item that went from there by mistake put back. The
    // calling thread makes no rename along a chain meanwhile, until that item is back: a rename
    // of the chain made sooner would take its place. A move that cannot go back (another program
    // took its source) stays made, and so do the moves before it along the chain: their looks
    // after come at their turn.
    void takeback(std::size_t k) {
        halted.store(true, std::memory_order_seq_cst);
        waitfor([&] { return renaming.load(std::memory_order_seq_cst) == 0; });
        // Only a move looked at can have been renamed: those below the next look.
        std::vector<std::size_t> chain{k};
        std::vector<char> along(1, 1);
        for (std::size_t j = k + 1; j < moves.size() && at[j].load(std::memory_order_acquire) != phase::unseen; ++j) {
            const bool made = at[j].load(std::memory_order_acquire) == phase::checking;
            along.push_back(made && follows[j] != SIZE_MAX && follows[j] >= k && along[follows[j] - k]);
            if (along.back()) chain.push_back(j);
        }
        for (std::size_t i = chain.size() - 1; i > 0; --i) {
            slot& s = slots[chain[i]];
            const itemid there = steps::idof(s.t);
            // Still at the target, its source taken meanwhile: it stays, and so does the rest.
            if (there.known() && !putback(s.t, s.f) && steps::idof(s.t) == there) break;
            // Nothing at the target: another program moved it on at once, and the move was made,
            // as a look after would say.
            s.ok = !there.known();
            if (s.ok) s.note.id = s.source.id;
            steps::letgo(s.source);
            at[chain[i]].store(phase::settled, std::memory_order_release);
        }
        putback(slots[k].t, slots[k].f);
        halted.store(false, std::memory_order_release);
    }

    // The moves past the first, made in their order on the renaming thread.
    void renames();
    // Makes move k, on the calling thread or the renaming one; see movebatch::make.
    bool makehere(std::size_t k, bool onrenamer);
    // The renaming thread's last step of a move. Its progress is told every few moves, and
    // whenever it has made every move granted: a count that every move wrote would cost each move
    // a trip of its line between the cores, and nothing waits for one move's rename (the look
    // after is what ends a move).
    std::size_t grantseen = 0;  // the grants the renaming thread has seen
    void reachedpast(std::size_t k) {
        if ((k + 1) % 64 == 0 || k + 1 >= grantseen) publish(k + 1);
    }
    void publish(std::size_t upto) {
        reached.store(upto, std::memory_order_seq_cst);
        std::atomic_thread_fence(std::memory_order_seq_cst);
        if (upto >= wakeat.load(std::memory_order_seq_cst)) ring();
    }
    void ring() {
        { const std::lock_guard<std::mutex> hold(sleeping); }
        woken.notify_one();
    }
    // On the calling thread: the move handed back, made here.
    void serve();
    // Move k made by movepath, whole, on the calling thread.
    void bymovepath(std::size_t k, slot& s) {
        const move& m = moves[k];
        s.ok = movepath(m.from, m.to, m.expect, &s.note);
        at[k].store(phase::settled, std::memory_order_release);
    }
    // Move k, whose rename found another file system, copied across on the calling thread.
    void copyacross(std::size_t k) {
        slot& s = slots[k];
        const move& m = moves[k];
        const result r = moveacross(s.f, s.t, m.from, m.to, s.source, &s.note);
        if (r == result::done) s.note.id = steps::idof(s.t);
        steps::letgo(s.source);
        s.ok = r == result::done;
        at[k].store(phase::settled, std::memory_order_release);
    }
    // On the calling thread: waits until the moves below `upto` are made or passed; false when
    // the user asked to stop meanwhile.
    bool drain(std::size_t upto);
    // On the calling thread: lets the renaming thread make move k, once few enough wait before
    // it; false when the user asked to stop meanwhile (k is not granted).
    bool grant(std::size_t k);
    // On the calling thread: how far ahead moves are granted, from the pace of the renames.
    void pace();
    // On the calling thread: move k is not made (nothing looked at is kept).
    void forgo(std::size_t k);
    // On the calling thread: the renaming thread started at move k; false where none can be.
    bool startrenames(std::size_t k);
    // On the renaming thread: move k is the calling thread's to make; waits until it is made.
    void handback(std::size_t k, bool across);

    void run() {
        eligible = unchained();
        decided = true;
        if (!eligible) return;
        std::size_t next = 0;  // the next move to look at
        std::size_t done = 0;  // the next move whose look after may be due
        while (done < moves.size()) {
            bool did = false;
            // Looks after first: they end moves.
            while (done < moves.size()) {
                const phase now = at[done].load(std::memory_order_acquire);
                if (now == phase::checking) {
                    after(done);
                } else if (now != phase::settled && now != phase::passed) {
                    break;
                }
                checked.store(++done, std::memory_order_release);
                did = true;
            }
            if (next < moves.size() && next < reached.load(std::memory_order_acquire) + ahead) {
                look(next++);
                did = true;
            }
            if (!did) {
                if (quit.load(std::memory_order_acquire)) return;
                std::this_thread::yield();
            }
        }
    }
};

movebatch::movebatch(std::vector<move> moves, bool mayhelp) : self(std::make_unique<state>(std::move(moves))) {
#ifndef _WIN32
    // A test's move hook acts at the points of one move on one thread: then every move is
    // movepath's own.
    self->helped = mayhelp && !self->moves.empty() && !hasmovehook();
#else
    (void)mayhelp;
#endif
    if (self->helped) self->helper = std::thread([s = self.get()] { s->run(); });
}

movebatch::~movebatch() {
    if (!self->helped) return;
    if (self->renamer.joinable()) {
        // The renaming thread makes no move after this: at a batch's end every move granted has
        // been made and told; a caller that leaves early (an exception) has told none of the rest.
        self->stopping = true;
        self->renamer.join();
    }
    self->quit = true;
    self->helper.join();
}

const std::vector<movebatch::move>& movebatch::moves() const { return self->moves; }

bool movebatch::helped(bool wait) const {
    if (!self->helped) return false;
    if (wait) waitfor([&] { return self->decided.load(std::memory_order_acquire); });
    return self->decided && self->eligible;
}

void movebatch::state::renames() {
    for (std::size_t k = renamefrom; k < moves.size(); ++k) {
        // A calling thread that grants nothing for a while (a question of the journal's, the
        // batch's end) finds this one asleep, looking again every tenth of a millisecond.
        if (stopping.load(std::memory_order_acquire)) return;
        if (grantseen <= k) {
            const movetimer timer(movepart::stalled);
            for (int spin = 0; grantseen <= k; ++spin) {
                grantseen = granted.load(std::memory_order_acquire);
                if (grantseen > k) break;
                if (stopping.load(std::memory_order_acquire)) return;
                if (spin > 4096) std::this_thread::sleep_for(std::chrono::microseconds(100));
                else if (spin > 64) std::this_thread::yield();
            }
        }
        if (at[k].load(std::memory_order_acquire) == phase::passed) {
            reachedpast(k);  // passed over by the calling thread itself, before its grant
            continue;
        }
        try {
            makehere(k, true);
        } catch (...) {
            // Nothing was renamed (a step that can fail so comes before the rename): the move fails.
            const phase now = at[k].load(std::memory_order_acquire);
            if (now != phase::checking && now != phase::settled) {
                slots[k].ok = false;
                at[k].store(phase::settled, std::memory_order_release);
            }
            reachedpast(k);
        }
    }
}

void movebatch::state::serve() {
    const std::size_t h = handed.load(std::memory_order_acquire);
    if (h == 0) return;
    handed.store(0, std::memory_order_relaxed);
    const std::size_t k = h - 1;
    if (acrossafter) copyacross(k);
    else bymovepath(k, slots[k]);
}

bool movebatch::state::drain(std::size_t upto) {
    for (int spin = 0; reached.load(std::memory_order_acquire) < upto; ++spin) {
        serve();
        if (spin < 64) continue;
        {
            std::unique_lock<std::mutex> hold(sleeping);
            wakeat.store(upto, std::memory_order_seq_cst);
            std::atomic_thread_fence(std::memory_order_seq_cst);
            if (reached.load(std::memory_order_seq_cst) < upto && handed.load(std::memory_order_seq_cst) == 0)
                woken.wait_for(hold, std::chrono::milliseconds(10));
            wakeat.store(SIZE_MAX, std::memory_order_relaxed);
        }
        // The window hears from the batch while it waits, and a Stop is taken here.
        if (checkin()) return false;
        pace();
    }
    return true;
}

void movebatch::state::pace() {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // A pace from the first millisecond or so would be a guess.
    if (seconds < 0.002) return;
    const double made = double(reached.load(std::memory_order_acquire));
    allowed = std::clamp<std::size_t>(std::size_t(made * budget / seconds), 1, window);
}

void movebatch::state::forgo(std::size_t k) {
    phase expected = phase::unseen;
    if (at[k].compare_exchange_strong(expected, phase::passed, std::memory_order_acq_rel)) {
        take(k);
    } else {
        // The helper is looking at it, or has: let it finish, then let go of what it holds.
        waitfor([&] { return at[k].load(std::memory_order_acquire) == phase::seen || !eligible.load(); });
        steps::letgo(slots[k].source);
        at[k].store(phase::passed, std::memory_order_release);
    }
    slots[k].ok = false;
}

bool movebatch::state::makehere(std::size_t k, bool onrenamer) {
    std::atomic<phase>& now = at[k];
    const auto made = [&] {
        if (onrenamer) reachedpast(k);
        else reached.store(k + 1, std::memory_order_release);
    };
    // Movepath's own way for the whole move; on the renaming thread, the calling thread's, as a
    // copy across file systems may be part of it.
    const auto alone = [&](slot& s) {
        if (onrenamer) handback(k, false);
        else bymovepath(k, s);
        made();
        return true;
    };
    {
        const movetimer timer(onrenamer ? movepart::stalled : movepart::waiting);
        waitfor([&] { return now.load(std::memory_order_acquire) == phase::seen || !eligible.load(std::memory_order_acquire); });
    }
    if (!eligible) {
        // Not a batch the helper may look for (it looks at nothing then): each move is movepath's.
        now.store(phase::passed, std::memory_order_release);
        return alone(take(k));
    }
    slot& s = slots[k];
    // The slot after the next, which the helper filled a while ago on the other core, is asked
    // for now, and so are the paths of the next (its slot asked for so one move ago), so that
    // they are at hand when the renames before them have returned.
    if (k + 2 < moves.size()) {
        const char* const next = reinterpret_cast<const char*>(slots + k + 2);
        for (std::size_t at = 0; at < sizeof(slot); at += 64) __builtin_prefetch(next + at);
    }
    if (k + 1 < moves.size() && at[k + 1].load(std::memory_order_acquire) == phase::seen) {
        __builtin_prefetch(slots[k + 1].f.data());
        __builtin_prefetch(slots[k + 1].t.data());
        __builtin_prefetch(&moves[k + 1]);
    }
    // What movepath does after its look, over the look the helper made.
    if (s.go == slot::way::fails) {
        steps::letgo(s.source);
        s.ok = false;
        now.store(phase::settled, std::memory_order_release);
        made();
        return true;
    }
    if (s.go == slot::way::alone) {
        // Movepath's way, once the moves before it are all checked.
        steps::letgo(s.source);
        waitfor([&] { return checked.load(std::memory_order_acquire) >= k; });
        return alone(s);
    }
    // A rename along a chain is made while the helper takes none back; the helper, about to take
    // moves back, waits for the rename in hand (each side announces itself, then looks at the
    // other's announcement).
    const bool chained = s.chained;
    while (chained) {
        renaming.store(k + 1, std::memory_order_seq_cst);
        if (!halted.load(std::memory_order_seq_cst)) break;
        renaming.store(0, std::memory_order_seq_cst);
        const movetimer timer(onrenamer ? movepart::stalled : movepart::waiting);
        waitfor([&] { return !halted.load(std::memory_order_acquire); });
    }
    result r;
    {
        const movetimer timer(movepart::renames);
        r = steps::rename(s.f, s.t, s.where, s.source);
    }
    if (r == result::done) {
        now.store(phase::checking, std::memory_order_release);
        if (chained) renaming.store(0, std::memory_order_release);
        made();
        return false;
    }
    if (chained) renaming.store(0, std::memory_order_release);
    if (r == result::across) {
        // A copy is not taken back: along a chain it waits for the look after of the move whose
        // source it takes, as the rename tried just now changed nothing.
        if (chained) waitfor([&] { return checked.load(std::memory_order_acquire) > follows[k]; });
        if (onrenamer) handback(k, true);
        else copyacross(k);
        made();
        return true;
    }
    steps::letgo(s.source);
    s.ok = r == result::done;
    now.store(phase::settled, std::memory_order_release);
    made();
    return true;
}

void movebatch::state::handback(std::size_t k, bool across) {
    acrossafter = across;
    at[k].store(phase::handing, std::memory_order_release);
    handed.store(k + 1, std::memory_order_seq_cst);
    std::atomic_thread_fence(std::memory_order_seq_cst);
    if (wakeat.load(std::memory_order_seq_cst) != SIZE_MAX) ring();
    // A calling thread that is gone (the batch ends early) makes nothing more: the move is left.
    waitfor([&] { return at[k].load(std::memory_order_acquire) == phase::settled || stopping.load(std::memory_order_acquire); });
}

bool movebatch::state::grant(std::size_t k) {
    if (k % 256 == 0) pace();
    // Once `allowed` wait, the calling thread waits until a sixteenth of them are made.
    if (k >= reached.load(std::memory_order_acquire) + allowed && !drain(k + 1 - allowed + allowed / 16)) return false;
    granted.store(k + 1, std::memory_order_release);
    return true;
}

bool movebatch::state::startrenames(std::size_t k) {
    renamefrom = k;
    try {
        renamer = std::thread([this] { renames(); });
    } catch (const std::system_error&) {
        renamefrom = SIZE_MAX;  // no thread: the calling thread renames, as before the decision
        return false;
    }
    return true;
}

bool movebatch::make(std::size_t k) {
    state& b = *self;
    if (k < b.renamefrom) {
        if (k == 0) b.began = std::chrono::steady_clock::now();
        const auto alone = [&](state::slot& s) {
            b.bymovepath(k, s);
            b.reached.store(k + 1, std::memory_order_release);
            return true;
        };
        if (!b.helped) return alone(b.take(k));
        // Until the helper has decided whether it may look for the batch, the moves are movepath's
        // own, and nothing waits: the helper never looks at a move taken so (it looks only once it
        // has decided, and then at no move taken before).
        phase unseen = phase::unseen;
        if (!b.decided.load(std::memory_order_acquire) &&
            b.at[k].compare_exchange_strong(unseen, phase::passed, std::memory_order_acq_rel))
            return alone(b.take(k));
        // From here the renames are the renaming thread's; without a thread, this one's.
        if (!b.eligible.load(std::memory_order_acquire) || !b.startrenames(k)) return b.makehere(k, false);
    }
    if (b.grant(k)) return false;
    // The user asked to stop while the batch waited for its renames: this move is not made, as a
    // copy given up is not.
    b.forgo(k);
    b.slots[k].note.stopped = true;
    return true;
}

void movebatch::pass(std::size_t k) {
    state& b = *self;
    b.forgo(k);
    if (k >= b.renamefrom) {
        // The renaming thread goes past it at its turn (or, after a stop, never comes to it).
        b.grant(k);
    } else {
        b.reached.store(k + 1, std::memory_order_release);
    }
}

bool movebatch::ready(std::size_t k) const {
    const phase at = self->at[k].load(std::memory_order_acquire);
    return at == phase::settled || at == phase::passed;
}

bool movebatch::outcome(std::size_t k, movenote* note) {
    state::slot& s = self->slots[k];
    if (!ready(k)) {
        const movetimer timer(movepart::waiting);
        waitfor([&] {
            self->serve();
            return ready(k);
        });
    }
    if (note) *note = std::move(s.note);
    return s.ok;
}

}  // namespace plat
