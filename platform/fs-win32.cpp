// Lookups and folder listings on Windows.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>

#include "platform.h"
#include "win32.h"

namespace plat {

namespace win {

bool syspath(std::u16string_view path, std::wstring& out) {
    out.assign(path.begin(), path.end());
    // A NUL would cut the path short and name another item; the wildcard characters, never part
    // of a name, would make a lookup match whatever entry they fit.
    return out.find_first_of(std::wstring_view(L"\0*?<>\"", 6)) == std::wstring::npos;
}

}  // namespace win

namespace {

bool isdrive(std::u16string_view path) {
    return (path.size() == 2 || path.size() == 3) && path[1] == u':';
}

bool driveexists(std::wstring root) {
    if (root.empty() || root.back() != L'\\') root.push_back(L'\\');
    return GetDriveTypeW(root.c_str()) > DRIVE_NO_ROOT_DIR;
}

}  // namespace

namespace {

kind lookup(std::u16string_view path, std::wstring& p) {
    // The lookup is made with at most a classic path's length; a longer path is not looked up
    // in part, which would find some other item.
    if (path.empty() || path.size() > MAX_PATH) return kind::missing;
    if (!win::syspath(path, p)) return kind::missing;
    if (isdrive(path)) {
        p.resize(2);
        p.push_back(L'\\');
        return driveexists(p) ? kind::folder : kind::missing;
    }
    while (!p.empty() && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
    if (p.empty()) return kind::missing;
    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileW(p.c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
        FindClose(h);
        return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? kind::folder : kind::file;
    }
    // A share (\\server\share), a device path or a path climbing with ".." has no entry that a
    // listing could find.
    const bool special = p.size() >= 2 && ((p[0] == L'\\' && p[1] == L'\\') || (p[0] == L'/' && p[1] == L'/') ||
                                           (p[0] == L'.' && p[1] == L'.'));
    if (!special) return kind::missing;
    const DWORD attributes = GetFileAttributesW(p.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? kind::folder : kind::missing;
    return driveexists(p) ? kind::folder : kind::missing;
}

}  // namespace

kind classify(std::u16string_view path, itemid* id) {
    if (id) *id = {};
    std::wstring p;
    const kind k = lookup(path, p);
    if (id && k != kind::missing && !win::fileid(p, *id, true)) *id = {};
    return k;
}

namespace win {

bool fileid(const std::wstring& path, itemid& id, bool own) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (own ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!ok) return false;
    id.dev = info.dwVolumeSerialNumber;
    id.ino = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return id.known();
}

}  // namespace win

namespace {

// The folder's identity for the walk's guard against links that lead back into the tree. A folder
// that cannot be opened for it gets an identity of its own, so it is still walked.
folderid identify(const std::wstring& path) {
    folderid id;
    if (!win::fileid(path, id, false)) {
        static std::atomic<std::uint64_t> unique{0};
        id.dev = ~std::uint64_t(0);
        id.ino = unique++;
    }
    return id;
}

}  // namespace

bool readfolder(std::u16string_view path, std::vector<direntry>& entries, folderid& id) {
    std::wstring p;
    if (path.empty() || !win::syspath(path, p)) {
        entries.clear();
        return false;
    }
    std::wstring pattern = p;
    if (pattern.back() != L'\\' && pattern.back() != L'/') pattern.push_back(L'\\');
    pattern += L"*.*";
    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileW(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
        entries.clear();
        // A folder without a single entry (not even "." on some file systems) is listed, empty.
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
        id = identify(p);
        return true;
    }
    // The whole listing is read now and closed at once, so a walk holds one listing open at a
    // time however wide the tree is; the entries' buffers are written over, as the walk lists
    // folder after folder into the same vector.
    std::wstring folder = p;
    if (folder.back() != L'\\' && folder.back() != L'/') folder.push_back(L'\\');
    std::wstring entrypath;
    std::size_t count = 0;
    do {
        // Every entry is looked up, which on a network share takes long: the command hears from
        // the listing as it goes.
        if ((count & 63) == 63 && checkin()) {
            FindClose(h);
            entries.clear();
            return false;
        }
        const wchar_t* name = data.cFileName;
        if (name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) continue;
        if (count == entries.size()) entries.emplace_back();
        direntry& d = entries[count++];
        d.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        d.name.assign(reinterpret_cast<const char16_t*>(name));
        // The listing tells no file index, so each entry is looked up for it: a record must know
        // its item, or a plan could move an item that took its name since. (A reused entry must
        // never keep the identity of the item that stood at its place in an earlier listing.)
        entrypath.assign(folder).append(name);
        if (!win::fileid(entrypath, d.id, true)) d.id = {};
    } while (FindNextFileW(h, &data));
    FindClose(h);
    entries.resize(count);
    id = identify(p);
    return true;
}

}  // namespace plat
