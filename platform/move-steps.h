// The steps a move is made of, which each platform's move file supplies; move.cpp orders them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform.h"

#ifdef _WIN32
#include "win32.h"
#else
#include <sys/stat.h>
#endif

namespace plat::steps {

// A path as the system takes it.
#ifdef _WIN32
using syspath = std::wstring;
#else
using syspath = std::string;
#endif

// What the one look at the source found, and what the platform's steps keep of it.
struct looked {
    itemid id;  // unknown where the look could not tell
#ifdef _WIN32
    // The source opened for its move, so that the item checked is the item moved; none where
    // another program holds it without sharing its deletion (it is then moved by name).
    HANDLE h = INVALID_HANDLE_VALUE;
    win::volume v;
    // What a copy across volumes found of the source, for the check before it is removed.
    itemid copied;
    DWORD attributes = 0;
    std::uint64_t size = 0;
    FILETIME written{};
#else
    struct stat st {};
    bool fuse = false;  // on a FUSE file system, whose no-replace flag is not trusted
#endif
};

// What a step did.
enum class result {
    done,     // the step was made
    exists,   // the target's name is taken
    across,   // the target lies on another file system or volume: the step cannot be a rename
    changed,  // another item than the one looked at was found, and the step was taken back
    unmoved,  // the system reported a rename done that did nothing (the look after tells)
    inuse,    // another program kept the item (or something below the folder) in use through every try
    failed,   // anything else; nothing changed
};

// The path as the system takes it; false when it names nothing there.
bool topath(std::u16string_view path, syspath& out);
// The path in the program's own spelling, for the hook and the note.
std::u16string frompath(const syspath& path);

// The one look at the source before its move (on Windows, through the handle that moves it);
// false when nothing is there. letgo closes what the look opened (the steps then go by name; it
// may be called more than once).
bool look(const syspath& from, looked& source);
void letgo(looked& source);

// Whether the two paths name one folder's entry in two letter cases, as the platform folds case.
bool caseonly(const syspath& from, const syspath& to);
// Whether the existing target is the source itself under another letter case: one entry that the
// file system takes in both spellings.
bool sameentry(const syspath& from, const syspath& to, const looked& source);
// Whether the folder lists the entry in exactly the spelling of the path's last part.
bool spelled(const syspath& path);

// Whether the rename step is the system's own no-replace rename alone, which a helper's looks may
// go with (not on FUSE, whose no-replace flag is not trusted and whose fallbacks have points of
// their own).
bool plainrename(const looked& source);
// Renames without ever replacing an existing target, with whatever the file system needs for that
// (on POSIX the FUSE fallbacks: a hard link, or a placeholder under a lease). The item renamed is
// the one looked at where the system renames by handle; elsewhere see arrived.
result rename(const syspath& from, const syspath& to, looked& source);
// The look after a rename: whether the target holds the item looked at. wrong: another item took
// its place (another program swapped it in between the look and a rename by name); nothing: the
// rename did nothing (Wine "renames" onto another name of the same file without doing it).
enum class landing { arrived, wrong, nothing };
landing arrived(const syspath& from, const syspath& to, const looked& source);
// The folders of one batch's moves, each opened once, at the first look into it, and held to the
// batch's end: the look, the rename and the look after of each of its moves then name an entry of
// the folder, so that no call walks the whole path again and all of them reach the same folder
// (one that another program renames meanwhile is followed; one put in its place is not another
// batch's). On Windows nothing is held: the steps go by path.
class heldfolders {
public:
    heldfolders() = default;
    ~heldfolders();
    heldfolders(const heldfolders&) = delete;
    heldfolders& operator=(const heldfolders&) = delete;
#ifndef _WIN32
    // The folder of the path held open, and where the entry's name begins in the path; -1 where
    // it cannot be, or a batch over many folders already holds enough: the path is used whole.
    int of(const syspath& path, std::size_t& name);

private:
    std::vector<std::pair<std::string, int>> open;  // the folder's path, and its handle
#endif
};

// Where one move of a batch finds its two entries: in folders held open, or by path.
struct heldplaces {
#ifndef _WIN32
    int fromdir = -1, todir = -1;
    std::size_t fromname = 0, toname = 0;  // where the entries' names begin in the paths
#endif
};
void hold(heldfolders& folders, const syspath& from, const syspath& to, heldplaces& places);
// The look, the no-replace rename and the look after of a batch's move, as look, rename and
// arrived make them, in the held folders.
bool look(const syspath& from, const heldplaces& places, looked& source);
result rename(const syspath& from, const syspath& to, const heldplaces& places, looked& source);
landing arrived(const syspath& from, const syspath& to, const heldplaces& places, const looked& source);

// What a move left at the path goes back to the name `to`, never replacing; false when it stays.
bool putback(const syspath& path, const syspath& to);

// A fresh name for the item at the path, in its folder, that no item has yet: taken with the item
// in one step, never replacing; false when none could be taken.
bool takeaside(const syspath& path, syspath& aside);
// A fresh name beside the path, of the move's own, for an item held aside (see move.cpp).
syspath asidename(const syspath& path);
// The identity of the item at the path (not what a link leads to); unknown when nothing is there.
itemid idof(const syspath& path);

// Copies the file looked at into a new target, created exclusively, flushed and checked by size,
// and calls the hook at movestep::copying; what the platform cannot copy (a folder) is refused; on failure nothing is left at the target (note->stopped
// where the listener asked to stop).
bool copy(const syspath& from, const syspath& to, looked& source, movenote* note);
// Removes the source after its copy, only while it is still the item copied, unchanged and at
// its name; false, with the source as it was, otherwise.
bool removesource(const syspath& from, looked& source);
// Removes the copy that a move made and cannot keep.
void removecopy(const syspath& to);

// Calls the test hook at one of the move's points, with the paths in the program's spelling; not
// while a step is being undone (an undoing lives), so that another program a test plays acts at
// the move's own points, once, and never inside the undo of what it did.
void hook(movestep step, const syspath& first, const syspath& second);
struct undoing {
    undoing();
    ~undoing();
    undoing(const undoing&) = delete;
    undoing& operator=(const undoing&) = delete;
};

// The calling process's number, for names of the move's own.
unsigned long processid();

}  // namespace plat::steps
