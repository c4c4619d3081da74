// The move policy, written once: the order of a move's checks and steps, over the steps that
// move-posix.cpp and move-win32.cpp supply.
#include <algorithm>
#include <atomic>
#include <string>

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
    const result r = steps::rename(from, to, source);
    if (r != result::done) return r;
    switch (steps::arrived(from, to, source)) {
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
    if (!steps::look(f, source)) return false;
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

}  // namespace plat
