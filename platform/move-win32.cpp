// Moves that never replace, directory creation, path queries and the executable's path on Windows.
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform.h"
#include "win32.h"

#include <winternl.h>

namespace plat {
namespace {

// Both paths name the same item apart from letter case.
bool caseonly(const std::wstring& from, const std::wstring& to) {
    return from != to && from.size() == to.size() &&
           CompareStringOrdinal(from.data(), int(from.size()), to.data(), int(to.size()), TRUE) == CSTR_EQUAL;
}

// The item's name as the file system holds it.
bool diskname(const std::wstring& path, std::wstring& name) {
    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileW(path.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    name = data.cFileName;
    return true;
}

std::u16string text(const std::wstring& path) { return std::u16string(path.begin(), path.end()); }

std::wstring lastpart(const std::wstring& path) {
    const std::size_t k = path.find_last_of(L"\\/");
    return k == std::wstring::npos ? path : path.substr(k + 1);
}

// A rename that changes only letter case. The target "exists" as the source itself, unless a
// case-sensitive folder holds both names: then it is another item and is never replaced. Some file
// systems (and Wine) report success and keep the old name; the name then goes through a fresh
// temporary name in the same folder, each step never replacing, and when the second step fails
// the first is undone.
// given: the source and the target as the caller spelled them, for what the hook and the note say.
bool renamecase(const std::wstring& from, const std::wstring& to, std::u16string_view given, std::u16string_view givento,
                movenote* note) {
    itemid source, target;
    if (!win::fileid(from, source, true)) return false;
    if (win::fileid(to, target, true) && !(target == source)) return false;
    if (!MoveFileW(from.c_str(), to.c_str())) return false;
    std::wstring now;
    if (!diskname(to, now)) return false;
    if (now == lastpart(to)) return true;
    static std::atomic<unsigned> serial{0};
    const std::size_t k = from.find_last_of(L"\\/");
    const std::wstring folder = k == std::wstring::npos ? std::wstring() : from.substr(0, k + 1);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::wstring temp = folder + L".quillory-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(serial++);
        if (!MoveFileW(from.c_str(), temp.c_str())) {
            if (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS) continue;
            return false;
        }
        // In the caller's spelling, not the system's long form.
        const std::u16string spelled = std::u16string(dirpart(given, windowsrules)) + text(lastpart(temp));
        if (hasmovehook()) callmovehook(movestep::detour, spelled, givento);
        if (MoveFileW(temp.c_str(), to.c_str()) && diskname(to, now) && now == lastpart(to)) return true;
        // The way back; when another program took the old name meanwhile, the item stays under
        // the temporary name, and the caller learns where.
        if (!MoveFileW(temp.c_str(), from.c_str()) && note) note->strayed = spelled;
        return false;
    }
    return false;
}

// Whether the folder that is to hold the target lies on another volume than the source's. Windows
// refuses such a move without MOVEFILE_COPY_ALLOWED, but Wine copies all the same; asked first,
// the copy is always the layer's own. The last folder asked about is remembered, as a batch moves
// many items into one folder.
bool apart(std::uint64_t serial, const std::wstring& target) {
    static thread_local std::wstring lastfolder;
    static thread_local std::uint64_t lastserial = 0;
    const std::size_t k = target.find_last_of(L"\\/");
    if (k == std::wstring::npos) return false;
    const std::wstring folder = target.substr(0, k + 1);
    if (folder != lastfolder) {
        const HANDLE h = CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        win::volume v;
        const bool ok = win::readitem(h, v);
        CloseHandle(h);
        if (!ok) return false;
        lastfolder = folder;
        lastserial = v.serial;
    }
    return lastserial != serial;
}

// What a copy across volumes checks of its source before it removes it.
struct filestate {
    DWORD attributes = 0;
    bool folder = false;
    std::uint64_t size = 0;
    FILETIME written{};
};

bool readstate(HANDLE h, filestate& state) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return false;
    state.attributes = info.dwFileAttributes;
    state.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    state.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    state.written = info.ftLastWriteTime;
    return true;
}

bool samestate(const filestate& a, const filestate& b) {
    return a.folder == b.folder && a.size == b.size && CompareFileTime(&a.written, &b.written) == 0;
}

struct copycontext {
    std::u16string_view from, to;
    bool hooked = false;
    bool stopped = false;
};

// Called by the system after every chunk of a copy: the command hears from a long copy as it
// goes, and may stop it, which the system answers by removing the partial copy.
DWORD CALLBACK copied(LARGE_INTEGER, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER, DWORD, DWORD, HANDLE, HANDLE,
                      LPVOID data) {
    auto& context = *static_cast<copycontext*>(data);
    if (checkin()) {
        context.stopped = true;
        return PROGRESS_CANCEL;
    }
    if (!context.hooked && done.QuadPart > 0 && hasmovehook()) {
        context.hooked = true;
        callmovehook(movestep::copying, context.from, context.to);
    }
    return PROGRESS_CONTINUE;
}

bool setattributes(HANDLE h, DWORD attributes) {
    FILE_BASIC_INFO basic{};  // times of zero stay as they are
    basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic);
}

// Removes an open file once its handle closes; true when it is marked. A read-only file is
// removed too (a move takes it whatever its attributes), and keeps them when it cannot be.
bool removeopen(HANDLE h, DWORD attributes) {
    FILE_DISPOSITION_INFO disposition{TRUE};
    const bool locked = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (locked && !setattributes(h, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY))) return false;
    if (SetFileInformationByHandle(h, FileDispositionInfo, &disposition, sizeof disposition)) return true;
    if (locked) setattributes(h, attributes);
    return false;
}

// A file moved to another volume as on POSIX: copied to a target that must not exist yet, the copy
// flushed and checked, and the source removed only while it is held still and is what was copied.
// When the source cannot be removed (another program holds it open without sharing its deletion,
// or it changed), the copy goes and the move fails: there is never a second whole item. A folder
// is refused, as the system refuses it.
bool copyacross(const std::wstring& f, const std::wstring& t, std::u16string_view from, std::u16string_view to, movenote* note) {
    constexpr DWORD shareall = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    filestate before;
    itemid id;
    {
        const HANDLE h = CreateFileW(f.c_str(), FILE_READ_ATTRIBUTES, shareall, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        win::volume v;
        const bool ok = readstate(h, before) && win::readitem(h, v, &id);
        CloseHandle(h);
        if (!ok || before.folder) return false;
    }
    // The command hears from a copy as it starts, from the system's calls after each chunk, and
    // once it is done: a system that never calls back (Wine) still lets a stop asked meanwhile take
    // the copy back before the source goes.
    if (checkin()) {
        if (note) note->stopped = true;
        return false;
    }
    copycontext context{from, to};
    // A link is copied as the link, as a move would carry it.
    if (!CopyFileExW(f.c_str(), t.c_str(), copied, &context, nullptr, COPY_FILE_FAIL_IF_EXISTS | COPY_FILE_COPY_SYMLINK)) {
        if (context.stopped && note) note->stopped = true;
        return false;
    }
    if (!context.hooked && hasmovehook()) callmovehook(movestep::copying, from, to);
    // A read-only copy is opened for its flush, and removed when it must go, without that
    // attribute, which it gets back once the move holds.
    const bool locked = (before.attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (locked) SetFileAttributesW(t.c_str(), before.attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    const HANDLE copy = CreateFileW(t.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (copy == INVALID_HANDLE_VALUE) {
        DeleteFileW(t.c_str());
        return false;
    }
    if (checkin()) {
        removeopen(copy, 0);
        CloseHandle(copy);
        if (note) note->stopped = true;
        return false;
    }
    // No other program may write to the source or remove it while it is checked and marked.
    const HANDLE source = CreateFileW(f.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    filestate now, made;
    itemid still;
    win::volume v;
    const bool ok = source != INVALID_HANDLE_VALUE && readstate(source, now) && samestate(before, now) &&
                    win::readitem(source, v, &still) && still == id &&
                    FlushFileBuffers(copy) && readstate(copy, made) && made.size == before.size && removeopen(source, now.attributes);
    if (source != INVALID_HANDLE_VALUE) CloseHandle(source);
    if (!ok) removeopen(copy, 0);
    else if (locked) setattributes(copy, before.attributes);
    CloseHandle(copy);
    return ok;
}

// Renames the open item, never replacing an existing target.
bool renameopen(HANDLE h, const std::wstring& to) {
    const std::size_t bytes = offsetof(FILE_RENAME_INFO, FileName) + (to.size() + 1) * sizeof(wchar_t);
    std::vector<std::uint64_t> buffer((bytes + 7) / 8, 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = DWORD(to.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, to.c_str(), (to.size() + 1) * sizeof(wchar_t));
    return SetFileInformationByHandle(h, FileRenameInfo, info, DWORD(buffer.size() * 8));
}

// The open item's path on its volume, as the system holds it now.
bool ownname(HANDLE h, std::wstring& name) {
    static thread_local std::vector<std::uint64_t> buffer((sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t)) / 8 + 1);
    if (!GetFileInformationByHandleEx(h, FileNameInfo, buffer.data(), DWORD(buffer.size() * 8))) return false;
    const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
    name.assign(info->FileName, info->FileNameLength / sizeof(wchar_t));
    return true;
}

// Whether the renamed item took its new name. Wine renames on Linux, where a rename onto another
// name of the same file (a hard link) succeeds and does nothing. The open item's own name tells,
// where its last part changes; a lookup of the old name is the way left, and under Wine it costs
// as much as the rename itself in a large folder (a name that is not there is searched for in
// every letter case).
bool landed(HANDLE h, const std::wstring& from, const std::wstring& to) {
    const std::wstring want = lastpart(to), was = lastpart(from);
    static thread_local std::wstring now;
    if (want != was && ownname(h, now)) {
        std::wstring_view name = now;
        const std::size_t k = name.find_last_of(L"\\/");
        if (k != std::wstring_view::npos) name.remove_prefix(k + 1);
        if (name == want) return true;
        if (name == was) return false;
    }
    return GetFileAttributesW(from.c_str()) == INVALID_FILE_ATTRIBUTES;
}

// The folder that the last moves came from, held open for the moves after them. A batch moves a
// folder's items one after another; an item opened inside the held folder lies on the folder's
// volume, asked once, where asking each item for its volume would cost a round trip to another
// process under Wine. The folder is held without sharing its deletion, so no other program can
// rename it away (and put another folder or a junction in its place) while its items move. It is
// let go before any move whose source lies elsewhere (the batch's own rename of the folder, or of
// one above it, among them), and a moment after the last move, so that it stands in no one's way
// after a batch.
struct heldfolder {
    std::mutex lock;
    HANDLE h = INVALID_HANDLE_VALUE;
    std::wstring path;  // as the moves name it, with its last separator
    std::wstring name;  // its path on its volume when taken
    win::volume v;
    bool narrow = false;
    ULONGLONG used = 0;
    HANDLE timer = nullptr;
};

// How long the folder is held after the last move, in milliseconds.
constexpr DWORD idletime = 100;

heldfolder& held() {
    // Never destroyed: the timer may still call in while the program ends.
    static heldfolder* const f = new heldfolder;
    return *f;
}

void release(heldfolder& f) {
    if (f.h != INVALID_HANDLE_VALUE) CloseHandle(f.h);
    f.h = INVALID_HANDLE_VALUE;
    f.path.clear();
}

VOID CALLBACK idle(PVOID, BOOLEAN) {
    heldfolder& f = held();
    const std::unique_lock<std::mutex> guard(f.lock, std::try_to_lock);
    if (!guard.owns_lock() || (f.h != INVALID_HANDLE_VALUE && GetTickCount64() - f.used < idletime)) return;
    release(f);
    // From the timer's own call: the system lets it finish and asks nothing more of it.
    if (f.timer) DeleteTimerQueueTimer(nullptr, f.timer, nullptr);
    f.timer = nullptr;
}

// Takes the folder; false where it cannot be held, or its volume cannot be told apart from others.
bool take(heldfolder& f, const std::wstring& folder) {
    release(f);
    // Opened to list it, as an open for its attributes alone would deny nothing. Entries are still
    // added and renamed in it: the system opens a rename's target folder to add an entry, sharing
    // reading and writing.
    const HANDLE h = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                 nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    f.h = h;
    f.path = folder;
    // Without the timer nothing would let it go.
    if (!f.timer && !CreateTimerQueueTimer(&f.timer, nullptr, idle, nullptr, idletime, idletime, WT_EXECUTEDEFAULT))
        f.timer = nullptr;
    if (!f.timer || !win::foldervolume(h, f.v, f.narrow) || !ownname(h, f.name)) {
        release(f);
        return false;
    }
    return true;
}

// Whether the last part of a path names the same entry opened inside its folder as by the whole
// path: the system's path rules strip trailing dots and spaces from a name and turn the old device
// names into devices, and "." and ".." climb.
bool plainname(std::wstring_view name) {
    if (name.empty() || name.back() == L'.' || name.back() == L' ') return false;
    std::wstring_view stem = name.substr(0, name.find_first_of(L".:"));
    while (!stem.empty() && stem.back() == L' ') stem.remove_suffix(1);
    const auto is = [&](std::wstring_view device) {
        return CompareStringOrdinal(stem.data(), int(stem.size()), device.data(), int(device.size()), TRUE) == CSTR_EQUAL;
    };
    if (is(L"CON") || is(L"PRN") || is(L"AUX") || is(L"NUL") || is(L"CONIN$") || is(L"CONOUT$")) return false;
    if (stem.size() == 4 && (is(std::wstring(L"COM") + stem[3]) || is(std::wstring(L"LPT") + stem[3])) &&
        ((stem[3] >= L'0' && stem[3] <= L'9') || stem[3] == L'\u00B9' || stem[3] == L'\u00B2' || stem[3] == L'\u00B3'))
        return false;
    return true;
}

// The source opened for its move inside the held folder (taken first where another one is held),
// with its identity on the folder's volume. False where this way does not hold (a relative path, a
// name the system's path rules would change, a folder that cannot be held or was renamed, an item
// that cannot be opened so): the caller then goes the way that asks the item for its volume, and the
// folder is let go, so that it never stands in the way of a move that does not go through it (of
// the folder itself, named as "folder\.", say).
bool openinside(const std::wstring& f, HANDLE& h, win::volume& v, itemid& id, bool& found) {
    heldfolder& folder = held();
    const std::lock_guard<std::mutex> guard(folder.lock);
    const auto otherway = [&] {
        release(folder);
        return false;
    };
    const std::size_t k = f.find_last_of(L"\\/");
    const bool absolute = f.size() > 2 && ((f[1] == L':' && (f[2] == L'\\' || f[2] == L'/')) || (f[0] == L'\\' && f[1] == L'\\'));
    if (k == std::wstring::npos || !absolute) return otherway();
    const std::wstring_view path(f.data(), k + 1), name(f.data() + k + 1, f.size() - k - 1);
    if (!plainname(name) || name.size() * sizeof(wchar_t) > 0xFFFE) return otherway();
    if (path != folder.path && !take(folder, std::wstring(path))) return false;
    // The folder holds the item only while it still has the name it had when taken: where a folder
    // above it was renamed (the file system may let that happen), the path leads elsewhere, and the
    // folder there is taken.
    static thread_local std::wstring now;
    if ((!ownname(folder.h, now) || now != folder.name) && !take(folder, std::wstring(path))) return false;
    folder.used = GetTickCount64();
    UNICODE_STRING text;
    text.Buffer = const_cast<wchar_t*>(name.data());
    text.Length = text.MaximumLength = USHORT(name.size() * sizeof(wchar_t));
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder.h, nullptr);
    IO_STATUS_BLOCK status;
    // As the open by path: for its move, never through a link, a folder as well as a file.
    if (NtCreateFile(&h, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, &attributes, &status, nullptr, 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                     FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0) != 0) {
        h = INVALID_HANDLE_VALUE;
        return otherway();
    }
    v = folder.v;
    found = win::identityon(h, v, folder.narrow, id);
    return true;
}

}  // namespace

namespace win {

std::wstring heldpath() {
    heldfolder& f = held();
    const std::lock_guard<std::mutex> guard(f.lock);
    return f.path;
}

}  // namespace win

std::int64_t querypath(std::u16string_view path) {
    std::wstring p;
    if (path.empty() || !win::syspath(path, p)) return -1;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(p.c_str(), GetFileExInfoStandard, &data)) return -1;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return -2;
    return static_cast<std::int64_t>((std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
}

bool makedir(std::u16string_view path) {
    std::wstring p;
    return !path.empty() && win::syspath(path, p) && CreateDirectoryW(p.c_str(), nullptr);
}

bool movepath(std::u16string_view from, std::u16string_view to, const itemid& expect, movenote* note) {
    if (note) *note = {};
    std::wstring f, t;
    if (from.empty() || to.empty() || !win::syspath(from, f) || !win::syspath(to, t)) return false;
    if (hasmovehook()) callmovehook(movestep::start, from, to);
    // The source is opened once, to be checked and moved through the same handle: the item checked
    // is the item moved, and it is asked nothing twice. Where it cannot be opened for the move
    // (another program holds it without sharing its deletion), it is looked at by name, and the
    // move by name fails as the system decides.
    // Inside the folder the last moves came from, the item's volume is the folder's.
    HANDLE h = INVALID_HANDLE_VALUE;
    itemid now;
    win::volume v;
    bool found = false;
    if (!openinside(f, h, v, now, found)) {
        h = CreateFileW(f.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        found = h != INVALID_HANDLE_VALUE ? win::readitem(h, v, &now) : win::fileid(f, now, true);
    }
    const auto close = [&] {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        h = INVALID_HANDLE_VALUE;
    };
    // A record moves only the item it was collected with, not one that took its name since.
    if ((expect.known() && (!found || !(now == expect))) || f == t) {
        // An item is never "moved" onto its own name either: the target exists.
        close();
        return false;
    }
    bool moved = false, stays = false;
    if (caseonly(f, t)) {
        close();
        moved = renamecase(f, t, from, to, note);
    } else if (found && apart(now.dev, t)) {
        close();
        moved = copyacross(f, t, from, to, note);
    } else if (h != INVALID_HANDLE_VALUE) {
        if (renameopen(h, t)) {
            moved = landed(h, f, t);
            // What tells the item stays with it through a rename on its volume: its ID where IDs
            // hold, else its kind, size and times.
            stays = found;
        } else if (GetLastError() == ERROR_NOT_SAME_DEVICE) {
            // Without a copy the system moves nothing across volumes: the copy is the layer's own,
            // so that it can be checked and taken back.
            close();
            moved = copyacross(f, t, from, to, note);
        }
    } else if (MoveFileExW(f.c_str(), t.c_str(), 0)) {
        moved = GetFileAttributesW(f.c_str()) == INVALID_FILE_ATTRIBUTES;
    } else if (GetLastError() == ERROR_NOT_SAME_DEVICE) {
        moved = copyacross(f, t, from, to, note);
    }
    if (moved && note) {
        if (stays) note->id = now;
        else if (!win::fileid(t, note->id, true)) note->id = {};
    }
    close();
    return moved;
}

std::u16string exepath() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()), n);
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace plat
