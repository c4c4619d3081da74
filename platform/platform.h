// The one door to the operating system: text conversion, locale, path parts, lookups, listings and moves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// ---- Text conversion ----------------------------------------------------------------------------

// UTF-16 to UTF-8 as the Windows conversion does it without flags: an unpaired surrogate becomes
// U+FFFD, so the result is always valid UTF-8.
std::string toutf8(std::u16string_view text);

// UTF-8 to UTF-16 as the Windows conversion does it: every invalid sequence (maximal subpart)
// becomes U+FFFD.
std::u16string fromutf8(std::string_view bytes);

// Reversible conversions for file names and for plan text. A byte that is not part of valid UTF-8
// becomes the lone surrogate U+DC80 + byte, and such a lone surrogate becomes that byte again, so
// bytes -> text -> bytes is exact for any bytes. Valid text converts exactly as toutf8/fromutf8.
std::string namebytes(std::u16string_view text);
std::u16string namefrombytes(std::string_view bytes);
// The same into out, reusing its buffer: a text of tens of megabytes read again and again is not
// given fresh memory (and its pages) each time.
void namefrombytes(std::string_view bytes, std::u16string& out);
// Whether namebytes spells the text exactly: false when it holds a lone surrogate outside
// U+DC80..U+DCFF (a Windows name may), which namebytes turns into U+FFFD, the spelling of another
// name. Such a path names nothing on POSIX.
bool exactbytes(std::u16string_view text);
// namebytes appended to an existing buffer, for loops that convert many short texts.
void appendnamebytes(std::string& out, std::u16string_view text);
// The bytes of toutf8(text) when they give the text back unit for unit; npos when a surrogate
// stands alone, which UTF-8 cannot spell.
std::size_t utf8size(std::u16string_view text);
// Whether the text holds a surrogate at all, paired or not. Every part of a text without one is
// well-formed UTF-16, however it is cut.
bool anysurrogate(std::u16string_view text) noexcept;
// namebytes written at out, which has room for them; gives the end of what was written.
char* putnamebytes(char* out, std::u16string_view text);
// toutf8 appended to an existing buffer, likewise.
void appendutf8(std::string& out, std::u16string_view text);

// ---- Locale ---------------------------------------------------------------------------------------

// Takes the locale from the user's environment for every category but numeric formatting, which
// stays "C". Called once at start-up.
void startlocale();

// One UTF-16 code unit lowered as the user's locale lowers it; A-Z always become a-z, surrogates
// stay as they are.
char16_t lowerunit(char16_t unit);

// ---- Path parts -----------------------------------------------------------------------------------

// How a platform splits paths. Windows: "\" and "/" separate, the walk joins with "\", drive
// designators exist. POSIX: only "/" separates (a backslash is an ordinary character of a name),
// the walk joins with "/", and there are no drives.
struct pathrules {
    bool backslash;   // "\" separates
    bool drives;      // "C:" and "C:\" are drive designators
    char16_t join;    // separator that the walk puts between a folder and an entry
};
extern const pathrules windowsrules;
extern const pathrules posixrules;
extern const pathrules nativerules;

// Inline: every path part, name and plan line is scanned with it, unit by unit.
inline bool isseparator(char16_t c, const pathrules& rules = nativerules) { return c == u'/' || (rules.backslash && c == u'\\'); }

// Every character up to and including the last separator; empty when there is none.
std::u16string_view dirpart(std::u16string_view path, const pathrules& rules = nativerules);
// The characters after the last separator; the whole text when there is none.
std::u16string_view namepart(std::u16string_view path, const pathrules& rules = nativerules);
// Scanning back from the end, stop at the first dot, separator or space; a dot that is neither the
// first character nor directly after a separator starts the extension (which may be empty).
std::u16string_view extpart(std::u16string_view path, const pathrules& rules = nativerules);
// The path without the separators at its end (a folder's "d/" is "d"). Its first character always
// stays, so the root "/" stays whole and a path of separators alone never becomes empty.
std::u16string_view withoutseparators(std::u16string_view path, const pathrules& rules = nativerules);

// ---- Lookups and listings -------------------------------------------------------------------------

enum class kind { missing, file, folder };

// What makes an item the one it is, whatever its name: device and inode number on POSIX; on
// Windows the volume serial number and the file ID, whose upper 64 bits (ReFS has 128-bit IDs) are
// high, or, on file systems whose IDs do not hold, the item's kind, size and times. All zero: not
// known.
struct itemid {
    std::uint64_t dev = 0;
    std::uint64_t ino = 0;
    std::uint64_t high = 0;  // zero on POSIX
    bool known() const { return dev != 0 || ino != 0 || high != 0; }
    bool operator==(const itemid&) const = default;
};
using folderid = itemid;

// What a given path is. Trailing separators are ignored (the root "/" stays the root); a link to a
// folder is a folder, a dangling link a file. When id is given and something is there, it receives
// the identity of the item the path names itself (a link, not what the link leads to); otherwise
// it is left unknown.
kind classify(std::u16string_view path, itemid* id = nullptr);

struct direntry {
    std::u16string name;  // the entry's own name, reversibly converted
    bool folder = false;  // a folder, or a link to one
    itemid id;            // the entry itself (a link, not what it leads to); unknown where a listing
                          // cannot tell it without a lookup of its own
};

// Opens the folder, reads all its entries (without "." and "..") in the order the file system
// yields them, closes it, and tells which real folder it was. False when it cannot be listed.
bool readfolder(std::u16string_view path, std::vector<direntry>& entries, folderid& id);

// How the file system that holds a folder treats names: whether names that differ in letter case
// only are one name, whether it refuses what Windows refuses (the characters < > : " | ? * and
// control characters, a trailing space or dot, device names such as CON), and how long one name
// may be. Asked once per volume: the answer is kept by the volume, not by the folder.
struct namerules {
    bool foldscase = false;
    bool windowsnames = false;
    bool unitlimit = false;          // the limit counts UTF-16 units, otherwise the bytes of UTF-8
    std::uint32_t longestname = 255;
};
// The rules of the folder's volume; a folder that cannot be reached gets the platform's own
// (POSIX: case kept, any name but "/" and NUL; Windows: case folded, Windows' names).
namerules volumerules(std::u16string_view folder);

// ---- File operations ------------------------------------------------------------------------------

// -1 when nothing exists at the path, -2 for a folder, otherwise the file's size in bytes.
std::int64_t querypath(std::u16string_view path);

// Creates the last level of the path only; true on success.
bool makedir(std::u16string_view path);
// Makes the folders above a path that are missing, top down, with makedir; whether the path
// itself can then be made is for its caller to find out.
void makeparents(std::u16string_view path, const pathrules& rules = nativerules);

// What a move tells besides success.
struct movenote {
    // Where the move succeeded: the identity of the item at its new place (a copy across file
    // systems is a new item with an identity of its own).
    itemid id;
    // Where it failed but left the item under another name than its own (a change of letter case
    // whose way back was taken by another program meanwhile): that path. Empty otherwise.
    std::u16string strayed;
    // Where it failed because the listener asked it to stop partway (a long copy given up): the
    // item is as it was, at its own name, and nothing is left at the target.
    bool stopped = false;
    // Where it failed because the item, or on Windows anything below a folder, was in use by
    // another program all through the tries (Windows will not move a folder with an open file
    // inside): the item is as it was, and the same move may go through later.
    bool inuse = false;
};

// Moves or renames a file or folder. Never replaces an existing target, also on file systems
// without an atomic no-replace rename; a target that is the source itself under another letter
// case only (a case-insensitive mount) is the same item and the rename goes ahead, while the same
// item under another name (a hard link) is an existing target. When expect is known, the move
// goes ahead only if from still leads to that item, so a record never moves an item that took
// another's name. Across file systems a file (its data, holes, times, permissions and extended
// attributes) is copied, and the source removed only when it is unchanged and still at its name;
// a folder is refused. True on success; on failure nothing has changed, but for note->strayed.
bool movepath(std::u16string_view from, std::u16string_view to, const itemid& expect = {}, movenote* note = nullptr);

// A fresh name beside the item, for an item that stands aside for a moment (a cycle of renames is
// broken so): in the item's folder, naming the program, this process, a serial number and the
// item's own name, so a user who finds it knows what it is. Nothing is looked up: a move there
// never replaces, so a name another program took fails the move. Empty when the path cannot name
// an item.
std::u16string asidepath(std::u16string_view path);

// The moves of one batch, made one after another in their order as movepath makes each, with the
// same checks: the look at the item before its rename, the rename that never replaces, the look
// after it. Where it can, a helper thread makes the looks (those of the next items ahead, and each
// look after as soon as its rename is made), so that the calling thread only renames. It can where
// every move is a file's, on a file system whose no-replace rename is trusted (not FUSE), and no
// move's target is a later move's source (in any letter case): then no look ahead can meet a name
// that an earlier move of the batch gives or leaves. A move whose target is an earlier move's
// source (a chain in an order that works) renames without waiting for that move's look after;
// where that look finds another item in place (swapped in between the look and the rename), the
// moves made since along the chain are taken back, last first, and the item goes back to its own
// name, so the chain ends as if each rename had waited: from that move on, every move of the chain
// fails, its item at its own name. Every other batch, and every move of a FUSE mount, goes by
// movepath at its turn; so does a batch while the tests' move hook is set, which acts at the
// points of one move on one thread.
// Once the helper looks for the batch, the renames run on a thread of their own too: make()
// grants the move and returns, and the calling thread goes on (with the records of the moves
// before) while the renames follow in their order. It grants only so far ahead as the renames
// make in about ten milliseconds at their pace, waiting for them otherwise; while it waits it
// calls checkin() every few milliseconds, and where that asks to stop, the move in hand is not
// granted (make gives its outcome at once: not made, note->stopped) and every move granted before
// it is made. A step that hears the listener or may copy (a move across file systems, movepath's
// own way) is made on the calling thread, in its turn, when it next waits or asks an outcome.
class movebatch {
public:
    struct move {
        std::u16string_view from, to;  // valid until the move's outcome is taken
        itemid expect;
        bool folder = false;
    };
    // mayhelp: false where the caller makes moves of its own between the batch's (a cycle broken
    // through a name aside): every move of the batch is then movepath's.
    explicit movebatch(std::vector<move> moves, bool mayhelp = true);
    ~movebatch();
    movebatch(const movebatch&) = delete;
    movebatch& operator=(const movebatch&) = delete;

    // Makes move k; the moves are made, or passed over, in their order. True when its outcome is
    // known at once (see outcome); false when its rename or its look after is still to come.
    bool make(std::size_t k);
    // Passes over move k, which is not made (nothing is looked at or renamed).
    void pass(std::size_t k);
    // Whether move k's outcome is known.
    bool ready(std::size_t k) const;
    // Move k's outcome, waiting for it: whether it was made, and what movepath's note would say.
    bool outcome(std::size_t k, movenote* note);
    // The moves as given; the batch never changes them, so any thread may read them while it runs.
    const std::vector<move>& moves() const;
    // Whether the helper is known to make the looks: the batch holds files only, each source
    // once, and no target is a source (false until the helper has decided, unless asked to wait
    // for its decision). The moves made before it decided were movepath's own.
    bool helped(bool wait = false) const;

private:
    struct state;
    std::unique_ptr<state> self;
};

// ---- The tests' seam -----------------------------------------------------------------------------

// The one way tests reach inside the layer (platform/seam.cpp): a hook at named points of a move,
// and a hook on what a volume says of itself. Production code only calls them; they are never set
// outside the tests, and no lookup or move consults anything else that a test could set.

// Points inside a move at which a test may act as another program would, between two system
// calls. The two paths are, by step:
//   start    source and target, before anything of the move is done
//   detour   the temporary name and the target, while a change of letter case holds the item
//            under the temporary name
//   copying  source and target, in the middle of a copy across file systems
//   claimed  source and target, once the target's name is held by an empty placeholder of the
//            move's own, on file systems without a no-replace rename
//   looked   source and target, after the one look at the source and before the step that moves
//            it (where a system renames by name, another program may swap in another item here)
//   taking   the source's name and the target, once the target holds the item (a hard link, or a
//            copy across file systems) and before the source's name is removed
//   replacing source and target, once the placeholder was found still empty and the rename onto
//            it is next
//   waiting  source and target, after a wait that followed a refusal because the item (on Windows
//            a folder with something below it open) is in use, before the rename is tried again
// Every platform calls the hook at each of these points that its moves pass through.
enum class movestep { start, detour, copying, claimed, looked, taking, replacing, waiting };
using movehook = std::function<void(movestep step, std::u16string_view first, std::u16string_view second)>;
// Sets the hook (an empty one removes it); for tests only, not thread-safe against running moves.
void setmovehook(movehook hook);
// Calls the hook if one is set; the platform's moves call this.
void callmovehook(movestep step, std::u16string_view first, std::u16string_view second);
bool hasmovehook();

// What a volume says of itself when the layer first meets it, where how its items are told apart
// depends on it (on Windows: its file IDs are trusted on NTFS and ReFS only, and never over the
// network; on POSIX an item is its device and inode on any volume, and no volume is asked). A test
// may change the answer to meet a file system, or file IDs that lie, that this machine does not
// have (no drive under Wine is ReFS, FAT or a network drive).
enum class idlie : std::uint8_t {
    none,    // the file IDs as the system reports them: the only answer a real volume gives
    narrow,  // every 64-bit file index is one and the same; the 128-bit IDs hold (as on ReFS)
    all,     // every file ID, 64- or 128-bit, is one and the same (as on FAT)
    fresh,   // every file ID is new each time it is asked for (as a network drive may give them)
};
struct volumeanswer {
    std::u16string fsname;  // its file system's name ("NTFS", "ReFS", "FAT32"); empty when it does not say
    bool remote = false;    // it is reached over the network
    idlie ids = idlie::none;
};
using volumehook = std::function<void(volumeanswer& answer)>;
// Sets the hook (an empty one removes it); for tests only, not thread-safe against running lookups.
// What was decided of the volumes met before is decided again.
void setvolumehook(volumehook hook);
// Lets the hook change a volume's answer, if one is set; the platform calls this at the one place
// where it decides, once per volume, how the volume's items are told apart.
void callvolumehook(volumeanswer& answer);
// How many times the hook was set: what a platform decided of a volume under another count is
// decided again.
unsigned volumehookchanges();

// ---- Where a batch's time goes --------------------------------------------------------------------

// What this process's moves spent, by kind, for the benchmark that shows a batch's parts. Counted
// only while switched on, with a clock reading around each call; nanoseconds.
struct movetimes {
    std::int64_t looks = 0;    // the looks at items, before and after their renames, on the thread that renames
    std::int64_t renames = 0;  // the renames themselves
    std::int64_t waiting = 0;  // waiting: for the disk (a journal's flush), or for outcomes made elsewhere
    std::int64_t aside = 0;    // the looks made on a helper thread while the renames went on
    std::int64_t stalled = 0;  // the thread that renames waiting: for a look, or for moves to make
    std::int64_t first = 0, last = 0;  // the clock when the first rename began and when the last ended
};
enum class movepart { looks, renames, waiting, aside, stalled };
// Switches counting on (from zero) or off.
void countmovetimes(bool on);
movetimes countedmovetimes();
// Whether counting is on; what adds to a part while it is.
bool countingmoves();
void addmovetime(movepart part, std::int64_t nanoseconds);
// The clock around one call while counting is on; nothing otherwise.
class movetimer {
public:
    explicit movetimer(movepart part);
    ~movetimer();
    movetimer(const movetimer&) = delete;
    movetimer& operator=(const movetimer&) = delete;

private:
    movepart part;
    std::int64_t started;
};

// ---- Long work ------------------------------------------------------------------------------------

// A single operation of the platform can take long: a copy across file systems (a large file to a
// slow stick), the listing of a huge folder on a network share, a batch of moves waiting for its
// renames. While one runs it calls checkin() as it goes (a copy after every chunk, a listing every
// few hundred entries, a batch every few milliseconds of its wait), so that the command
// that started it can keep its window alive and take a Stop. The listener is set by the command for
// as long as it runs (listening), on the one thread that runs commands; it should cost no more than
// a clock reading when nothing is due. Its answer true asks the operation to give up: a copy then
// removes what it copied and leaves the source as it was, and the move fails with note->stopped;
// a listing gives up and the folder counts as not read.
using listener = std::function<bool()>;

// Sets the listener for its own lifetime and puts back the one before.
class listening {
public:
    explicit listening(listener heard);
    ~listening();
    listening(const listening&) = delete;
    listening& operator=(const listening&) = delete;

private:
    listener before;
};

// What the platform's long operations call: the listener's answer, false when none is set.
bool checkin();

// ---- Memory ---------------------------------------------------------------------------------------

// A block of memory for the large arrays of the core: the records of a million items, the keys
// of their sort, the buffers of their texts. From the threshold up it is taken from the system as
// whole pages, in huge pages where it has them (touching a few hundred megabytes page by page for
// the first time costs more than the work done in them); below it, from the ordinary heap, so that
// a list of a few items holds little. Its source follows from its size by that one rule, so no
// holder keeps or guesses it: a block given up (release) is freed later (discard) by its size.
//
// Its contents are bytes: growing moves them as they are (on Linux their pages move, so a growing
// array of a million records is not copied again and again), so a block holds only values that
// may be moved by copying their bytes.
class bigblock {
public:
    static constexpr std::size_t threshold = std::size_t(1) << 20;

    bigblock() = default;
    // At least bytes (none: no memory). Throws std::bad_alloc when there is no memory.
    explicit bigblock(std::size_t bytes);
    bigblock(bigblock&& other) noexcept { swap(other); }
    bigblock& operator=(bigblock&& other) noexcept {
        bigblock moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~bigblock() { discard(start, length); }

    char* data() const noexcept { return start; }
    // Bytes the block holds: what was asked for, from the threshold up rounded to whole pages,
    // which are the block's to use.
    std::size_t size() const noexcept { return length; }

    // Makes the block hold at least bytes, its first kept bytes as they were and the rest unknown.
    // Throws std::bad_alloc when there is no memory; the block then stands as it was.
    void grow(std::size_t bytes, std::size_t kept);
    // The writes into the block have reached at and go on from there: the pages they will fill
    // next are asked for on another core, a window at a time, so that the first writes into them
    // find them there rather than wait while the system provides them, zero-filled, one by one.
    // It changes no byte; where the system has no such request, the writes make the pages ready
    // themselves, as they always did.
    void writing(std::size_t at) {
        if (at >= readyat) prepareahead(at);
    }
    // The writes ended at written: the pages past it, made ready for writes that did not come, go
    // back to the system. What they held is unknown from then on, but they stay the block's.
    void trim(std::size_t written);

    // Gives the memory up to a holder that frees it with discard and the size it had: the buffers
    // of the texts, freed by their last text.
    char* release() noexcept;
    static void discard(char* at, std::size_t size) noexcept;

    void swap(bigblock& other) noexcept;

private:
    bool pages() const noexcept { return length >= threshold; }
    void prepareahead(std::size_t at);

    // The system's steps, one file per platform. mappages gives whole pages, at least bytes of
    // them, and sets bytes to what it gave; null when there is no memory.
    static char* mappages(std::size_t& bytes);
    // A block of mappages made newbytes long (set as mappages sets it), its first kept bytes kept,
    // at the address returned; null when there is no memory, and the block stands as it was.
    static char* movepages(char* at, std::size_t bytes, std::size_t& newbytes, std::size_t kept);
    static void unmappages(char* at, std::size_t bytes);
    static void preparepages(char* at, std::size_t bytes);
    // Gives back whole pages of [keep, bytes); a request for them still in hand is dropped first.
    static void trimpages(char* at, std::size_t bytes, std::size_t keep);

    char* start = nullptr;
    std::size_t length = 0;
    std::size_t readyat = SIZE_MAX;  // the write position at which the next pages are asked for
    std::size_t asked = 0;           // bytes from the start whose pages have been asked for
};

// Full path of the program's own executable.
std::u16string exepath();

// ---- Places ---------------------------------------------------------------------------------------

// Where items marked for deletion go, for a program at exepath: "deletefiles" beside it when its
// folder may be written and is no system folder (a portable copy); otherwise "deletefiles" in the
// program's folder of the user's data (on POSIX $XDG_DATA_HOME/quillory, by default
// ~/.local/share/quillory). The folder itself, and the ones above it, may not exist yet.
std::u16string deletefolder(std::u16string_view exepath);

// The process's current folder; empty when it cannot be told.
std::u16string currentfolder();
// Makes the folder the process's current folder; false when it cannot be.
bool setcurrentfolder(std::u16string_view folder);

// Where the journals of past batches are kept: on POSIX $XDG_DATA_HOME/quillory/journal (by default
// ~/.local/share/quillory/journal), on Windows %LOCALAPPDATA%\quillory\journal. The folder, and
// the ones above it, may not exist yet; empty when there is no such place.
std::u16string journalfolder();

// ---- Files of the program's own -------------------------------------------------------------------

// A file of the program's own data (a journal), written from its start and appended to. Each
// write hands its bytes to the system at once, so they outlive the program; sync waits until they
// are on the disk itself, so they outlive the machine.
class outfile {
public:
    outfile() = default;
    ~outfile() { close(); }
    outfile(const outfile&) = delete;
    outfile& operator=(const outfile&) = delete;

    // Makes a new file; false when the name is taken or the file cannot be made.
    bool create(std::u16string_view path);
    bool write(std::string_view bytes);
    bool sync();
    // Where the file ends now; -1 when not open.
    std::int64_t size() const;
    // Cuts the file back to the given size.
    bool cut(std::int64_t size);
    void close();
    bool isopen() const { return handle != -1; }

private:
    std::intptr_t handle = -1;
};

// The whole file; false when it cannot be read.
bool readfile(std::u16string_view path, std::string& bytes);
// Removes a file (never a folder); true on success.
bool removefile(std::u16string_view path);
// Renames a file of the program's own over another one of its own, which it replaces: the one
// place where a move may replace, so that a new version of a journal takes the old one's place in
// one step. True on success.
bool replacefile(std::u16string_view from, std::u16string_view to);

}  // namespace plat

// ---- Item times and letter case -------------------------------------------------------------------

namespace plat {

// A moment as the user's clock shows it.
struct datetime {
    int year = 0, month = 0, day = 0;  // month and day from 1
    int hour = 0, minute = 0, second = 0;
};

// When the item at the path was last modified, in the user's local time; for a link, the item it
// leads to (what a file manager shows), or the link itself when it leads nowhere. False when
// nothing can be told.
bool modifiedtime(std::u16string_view path, datetime& when);

// Units [from, to) of the text made upper case (or lower case) character by character, by
// Unicode's own mapping whatever the user's locale, so that a rename gives the same names on every
// machine. A lone surrogate (a byte of a name that is not UTF-8) and a character whose other case
// would take another number of units stay as they are: the text keeps its length.
void changecase(std::u16string& text, std::size_t from, std::size_t to, bool upper);

}  // namespace plat
