// The steps of a move on Windows (renames through the item's own handle, copies across volumes),
// directory creation, path queries and the executable's path.
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "move-steps.h"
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
    const std::wstring& from;
    const std::wstring& to;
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
    if (!context.hooked && done.QuadPart > 0) {
        context.hooked = true;
        steps::hook(movestep::copying, context.from, context.to);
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

// Whether the item is a folder, by its open handle where it has one.
bool isfolder(const std::wstring& path, const steps::looked& source) {
    if (source.h != INVALID_HANDLE_VALUE) {
        FILE_BASIC_INFO basic;
        if (GetFileInformationByHandleEx(source.h, FileBasicInfo, &basic, sizeof basic))
            return (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Whether the target is another name of the source file (a hard link), which NTFS takes away in
// the rename even when told not to replace anything: such a target exists, as on POSIX. Asked only
// of a file with more than one name, so a rename costs one question more.
bool otherlink(const std::wstring& to, const steps::looked& source) {
    FILE_STANDARD_INFO standard;
    if (source.h == INVALID_HANDLE_VALUE || !source.id.known() ||
        !GetFileInformationByHandleEx(source.h, FileStandardInfo, &standard, sizeof standard) || standard.Directory ||
        standard.NumberOfLinks < 2)
        return false;
    itemid target;
    return win::fileid(to, target, true) && target == source.id;
}

}  // namespace

namespace steps {

bool topath(std::u16string_view path, syspath& out) { return win::syspath(path, out); }

std::u16string frompath(const syspath& path) { return text(path); }

unsigned long processid() { return GetCurrentProcessId(); }

// The source is opened once, to be checked and moved through the same handle: the item checked is
// the item moved, and it is asked nothing twice. Inside the folder the last moves came from, the
// item's volume is the folder's. Where it cannot be opened for the move (another program holds it
// without sharing its deletion), it is looked at by name, and the move by name fails as the system
// decides.
bool look(const syspath& from, looked& source) {
    bool found = false;
    if (!openinside(from, source.h, source.v, source.id, found)) {
        source.h = CreateFileW(from.c_str(), DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        found = source.h != INVALID_HANDLE_VALUE ? win::readitem(source.h, source.v, &source.id)
                                                 : win::fileid(from, source.id, true);
    }
    if (!found) source.id = {};
    return true;
}

void letgo(looked& source) {
    if (source.h != INVALID_HANDLE_VALUE) CloseHandle(source.h);
    source.h = INVALID_HANDLE_VALUE;
}

// Batches are not helped here (movebatch): the question is never asked.
bool plainrename(const looked&) { return true; }

bool caseonly(const syspath& from, const syspath& to) { return plat::caseonly(from, to); }

// The target "exists" as the source itself, unless a case-sensitive folder holds both names: then
// it is another item.
bool sameentry(const syspath&, const syspath& to, const looked& source) {
    itemid target;
    return source.id.known() && win::fileid(to, target, true) && target == source.id;
}

// Some file systems (and Wine) report a rename that changes only letter case done and keep the old
// name: the folder's listing tells.
bool spelled(const syspath& path) {
    std::wstring now;
    return diskname(path, now) && now == lastpart(path);
}

// Windows refuses a move to another volume without MOVEFILE_COPY_ALLOWED, but Wine copies all the
// same: asked first, the copy is always the layer's own, so that it can be checked and taken back.
// A folder that Windows will not move while anything below it is open (Explorer making thumbnails
// of photos just renamed, the search indexer, an open document: "access denied", whatever their
// sharing), or an item another program holds for a moment, is tried again a few times within
// about a second before the move counts failed.
result rename(const syspath& from, const syspath& to, looked& source) {
    if (source.id.known() && apart(source.id.dev, to)) return result::across;
    if (otherlink(to, source)) return result::exists;
    static constexpr DWORD waits[] = {50, 100, 200, 300, 350};
    int folder = -1;  // not asked yet
    for (std::size_t attempt = 0;; ++attempt) {
        const bool ok = source.h != INVALID_HANDLE_VALUE ? renameopen(source.h, to) : MoveFileExW(from.c_str(), to.c_str(), 0);
        if (ok) return result::done;
        const DWORD error = GetLastError();
        switch (error) {
        case ERROR_NOT_SAME_DEVICE:
            return result::across;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS:
            return result::exists;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            break;
        case ERROR_ACCESS_DENIED:
            // A file's access denied is its own or its folder's permissions, which waiting does not
            // change.
            if (folder < 0) folder = isfolder(from, source) ? 1 : 0;
            if (folder) break;
            return result::failed;
        default:
            return result::failed;
        }
        // The command hears from the wait, and a Stop ends it.
        if (attempt == std::size(waits) || checkin()) return result::inuse;
        Sleep(waits[attempt]);
        hook(movestep::waiting, from, to);
    }
}

// A rename through the item's own handle moved that item: what is left to tell is whether it did
// anything (see landed). A rename by name is told done by the old name being gone.
landing arrived(const syspath& from, const syspath& to, const looked& source) {
    const bool moved = source.h != INVALID_HANDLE_VALUE ? landed(source.h, from, to)
                                                        : GetFileAttributesW(from.c_str()) == INVALID_FILE_ATTRIBUTES;
    return moved ? landing::arrived : landing::nothing;
}

bool putback(const syspath& path, const syspath& to) { return MoveFileW(path.c_str(), to.c_str()); }

// A Windows batch holds no folder: its moves go by path, each as movepath makes it.
heldfolders::~heldfolders() = default;
void hold(heldfolders&, const syspath&, const syspath&, heldplaces&) {}
bool look(const syspath& from, const heldplaces&, looked& source) { return look(from, source); }
result rename(const syspath& from, const syspath& to, const heldplaces&, looked& source) { return rename(from, to, source); }
landing arrived(const syspath& from, const syspath& to, const heldplaces&, const looked& source) {
    return arrived(from, to, source);
}

// The name beside the item is longer than the item's own: a path just under the classic length
// gets the long form with it.
bool takeaside(const syspath& path, syspath& aside) {
    syspath folder, name;
    for (int attempt = 0; attempt < 16; ++attempt) {
        name = asidename(path);
        const std::size_t k = name.find_last_of(L"\\/");
        folder = name.substr(0, k == syspath::npos ? 0 : k + 1);
        if (!win::joinpath(folder, std::wstring_view(name).substr(folder.size()), aside)) return false;
        if (MoveFileW(path.c_str(), aside.c_str())) return true;
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) return false;
    }
    return false;
}

itemid idof(const syspath& path) {
    itemid id;
    return win::fileid(path, id, true) ? id : itemid{};
}

// A file copied to another volume as on POSIX: to a target that must not exist yet, the copy
// flushed and checked by size. A link is copied as the link, as a move would carry it; a folder
// is refused, as the system refuses it.
bool copy(const syspath& from, const syspath& to, looked& source, movenote* note) {
    constexpr DWORD shareall = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    filestate before;
    {
        const HANDLE h = CreateFileW(from.c_str(), FILE_READ_ATTRIBUTES, shareall, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        win::volume v;
        const bool ok = readstate(h, before) && win::readitem(h, v, &source.copied);
        CloseHandle(h);
        if (!ok || before.folder) return false;
    }
    source.attributes = before.attributes;
    source.size = before.size;
    source.written = before.written;
    // The command hears from a copy as it starts, from the system's calls after each chunk, and
    // once it is done: a system that never calls back (Wine) still lets a stop asked meanwhile take
    // the copy back before the source goes.
    if (checkin()) {
        if (note) note->stopped = true;
        return false;
    }
    copycontext context{from, to};
    if (!CopyFileExW(from.c_str(), to.c_str(), copied, &context, nullptr, COPY_FILE_FAIL_IF_EXISTS | COPY_FILE_COPY_SYMLINK)) {
        if (context.stopped && note) note->stopped = true;
        return false;
    }
    if (!context.hooked) steps::hook(movestep::copying, from, to);
    // A read-only copy is opened for its flush without that attribute, which it gets back once
    // the copy holds.
    const bool locked = (before.attributes & FILE_ATTRIBUTE_READONLY) != 0;
    if (locked) SetFileAttributesW(to.c_str(), before.attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    const HANDLE out = CreateFileW(to.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        DeleteFileW(to.c_str());
        return false;
    }
    filestate made;
    const bool stopped = checkin();
    if (stopped && note) note->stopped = true;
    const bool ok = !stopped && FlushFileBuffers(out) && readstate(out, made) && made.size == before.size;
    if (!ok) removeopen(out, 0);
    else if (locked) setattributes(out, before.attributes);
    CloseHandle(out);
    return ok;
}

// The source is held so that no other program may write to it or remove it while it is checked
// and marked for removal: it goes only while it is what was copied.
bool removesource(const syspath& from, looked& source) {
    const HANDLE h = CreateFileW(from.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    filestate before, now;
    before.size = source.size;
    before.written = source.written;
    itemid still;
    win::volume v;
    const bool ok = readstate(h, now) && samestate(before, now) && win::readitem(h, v, &still) && still == source.copied &&
                    removeopen(h, now.attributes);
    CloseHandle(h);
    return ok;
}

// The copy goes, whatever its attributes.
void removecopy(const syspath& to) {
    const DWORD attributes = GetFileAttributesW(to.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(to.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    DeleteFileW(to.c_str());
}

}  // namespace steps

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
