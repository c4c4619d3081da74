// Lookups, identities and folder listings on Windows.
#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

#include "platform.h"
#include "win32.h"

#include <winternl.h>

namespace plat {

namespace win {

namespace {

// The classic calls take a path of fewer than MAX_PATH units, and a folder made by CreateDirectoryW
// must leave room for an 8.3 name: a path up to this length is given to the system as written.
constexpr std::size_t classiclength = MAX_PATH - 12 - 1;

std::atomic<const char*> lastway{"FindFirstFileW"};

// A 64-bit mix (splitmix64's finalizer): folds the parts of a fingerprint into IDs that differ
// wherever the parts do.
std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The counter behind IDs that are new at each asking, as a network drive may give them.
std::uint64_t fresh() {
    static std::atomic<std::uint64_t> n{1};
    return mix(n++);
}

// The item's identity from a file ID the system reports for it on volume v: wide for a 128-bit
// ID, else a 64-bit index. The volume's IDs are taken as it reports them, lies and all.
itemid reported(const volume& v, std::uint64_t low, std::uint64_t high, bool wide) {
    switch (v.ids) {
    case idlie::narrow:
        if (!wide) low = 0x5151;
        break;
    case idlie::all:
        low = 0x5151;
        high = 0;
        break;
    case idlie::fresh: low = fresh(); break;
    case idlie::none: break;
    }
    return {v.serial, low, high};
}

// The identity that a 128-bit file ID gives, and the one that a 64-bit file index gives.
itemid idof(const volume& v, const FILE_ID_128& id) {
    std::uint64_t low = 0, high = 0;
    std::memcpy(&low, id.Identifier, 8);
    std::memcpy(&high, id.Identifier + 8, 8);
    return reported(v, low, high, true);
}
itemid idof(const volume& v, std::uint64_t index) { return reported(v, index, 0, false); }

std::uint64_t quad(const LARGE_INTEGER& v) { return std::uint64_t(v.QuadPart); }

// What holds for an item where IDs do not: its kind, and for a file its size and the times of its
// creation and last write, which no rename changes. A folder is told by its kind alone: its write
// time changes whenever an entry inside it does, and so, on some of these file systems (a share
// served from Linux, and Wine), does what it reports as its creation time; a plan that renamed
// files in a folder must still be able to rename the folder.
itemid fingerprint(std::uint64_t serial, bool folder, std::uint64_t size, std::uint64_t created, std::uint64_t written) {
    if (folder) size = created = written = 0;
    const std::uint64_t a = mix(created ^ mix(size + (folder ? 1 : 2)));
    const std::uint64_t b = mix(written ^ mix(a + 0x9E3779B97F4A7C15ull));
    return {serial, a, b | 1};
}

bool equalsname(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// The "\\?\" form of a long path: absolute and normalized as the system normalizes a classic path
// (separators, "." and "..", trailing dots and spaces), since "\\?\" turns normalization off.
bool longform(std::wstring& path) {
    if (path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) return true;
    std::wstring full(path.size() + MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (n == 0) return false;
        if (n < full.size()) {
            full.resize(n);
            break;
        }
        full.resize(n + 1);
    }
    if (full.rfind(L"\\\\", 0) == 0)
        path = L"\\\\?\\UNC\\" + full.substr(2);
    else
        path = L"\\\\?\\" + full;
    return true;
}

}  // namespace

bool syspath(std::u16string_view path, std::wstring& out) {
    out.assign(path.begin(), path.end());
    // A NUL would cut the path short and name another item; the wildcard characters, never part
    // of a name, would make a lookup match whatever entry they fit.
    if (out.find_first_of(std::wstring_view(L"\0*?<>\"", 6)) != std::wstring::npos) return false;
    return out.size() <= classiclength || longform(out);
}

bool joinpath(std::wstring& folder, std::wstring_view name, std::wstring& out) {
    out.assign(folder).append(name);
    if (out.size() <= classiclength) return true;
    if (!longform(folder)) return false;
    out.assign(folder).append(name);
    return true;
}

bool trustsids(std::wstring_view fsname, DWORD flags, bool remote) {
    (void)flags;
    // A redirector passes on the server's file system name, while the IDs it reports are its own
    // and may be new on every open; a virtual machine's shared folders have names of their own.
    if (remote) return false;
    return equalsname(fsname, L"NTFS") || equalsname(fsname, L"ReFS");
}

volume decidevolume(std::uint64_t serial, std::wstring_view fsname, DWORD flags, bool remote) {
    volumeanswer answer{std::u16string(fsname.begin(), fsname.end()), remote};
    callvolumehook(answer);
    const std::wstring name(answer.fsname.begin(), answer.fsname.end());
    volume v;
    v.serial = serial;
    v.remote = answer.remote;
    v.trusted = trustsids(name, flags, answer.remote);
    v.wide = equalsname(name, L"ReFS");
    v.ids = answer.ids;
    return v;
}

namespace {

// The volumes met so far, by serial and whether reached over the network. A volume's file system
// does not change while the program runs, and asking for it costs more than the rest of a folder's
// listing (under Wine each question about a volume is a round trip to another process): a walk
// or a batch asks once per volume, not once per folder or item. What listings learned of a volume
// is kept with it too.
struct knownvolume {
    std::uint64_t serial;
    bool remote;
    volume v;
    bool noextd = false;     // it refused FileIdExtdDirectoryInfo
    signed char narrow = 0;  // its 64-bit indexes are its IDs: 1 yes, -1 no, 0 not asked yet
};
thread_local std::vector<knownvolume> volumes;
thread_local unsigned volumesof = 0;

// The entry stays valid until the next volume is added.
knownvolume* remembered(std::uint64_t serial, bool remote) {
    // What was decided under another hook on volumes no longer holds.
    if (volumesof != volumehookchanges()) {
        volumes.clear();
        volumesof = volumehookchanges();
    }
    for (knownvolume& k : volumes)
        if (k.serial == serial && k.remote == remote) return &k;
    return nullptr;
}

// What the volume says of itself (its serial, its file system's name and flags), and so how its
// items are told apart.
bool askvolume(HANDLE h, bool remote, volume& v) {
    wchar_t name[MAX_PATH + 1] = {};
    DWORD serial = 0, flags = 0, longest = 0;
    if (!GetVolumeInformationByHandleW(h, nullptr, 0, &serial, &longest, &flags, name, MAX_PATH + 1)) {
        // A file system that does not say what it is (Wine's tmpfs, for one) is not known to keep
        // its IDs.
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(h, &info)) return false;
        serial = info.dwVolumeSerialNumber;
        name[0] = L'\0';
    }
    v = decidevolume(serial, name, flags, remote);
    return true;
}

// What an open item says of itself in one question where the system knows FileIdInfo: its
// volume's serial and its ID.
struct selfinfo {
    bool wide = false;
    FILE_ID_INFO info;
};

// The volume of an open item: its serial (FileIdInfo's, which also carries the item's ID, where the
// system answers it), whether it is reached over the network (asked of every item: a share may
// show a serial that a local volume has too), and the rest from what is known of the volume.
bool volumeof(HANDLE h, volume& v, selfinfo& self) {
    self.wide = GetFileInformationByHandleEx(h, FileIdInfo, &self.info, sizeof self.info);
    // Only a file on a network share tells its remote protocol.
    FILE_REMOTE_PROTOCOL_INFO protocol{};
    const bool remote = GetFileInformationByHandleEx(h, FileRemoteProtocolInfo, &protocol, sizeof protocol);
    // A serial of zero tells no volume from another (Wine gives it where it cannot name the
    // volume): such a volume is asked each time.
    const std::uint64_t serial = self.wide ? self.info.VolumeSerialNumber : 0;
    if (serial != 0) {
        if (const knownvolume* k = remembered(serial, remote)) {
            v = k->v;
            return true;
        }
    }
    if (!askvolume(h, remote, v)) return false;
    if (serial != 0) {
        // The serial as FileIdInfo gives it, which is the whole of it (64 bits on NTFS), so that
        // every identity on the volume carries the same one.
        v.serial = serial;
        if (volumes.size() >= 64) volumes.clear();
        volumes.push_back({serial, remote, v});
    }
    return true;
}

// What listings learned of the volume; null for a volume that is asked each time.
knownvolume* facts(const volume& v) {
    if (v.serial == 0) return nullptr;
    for (knownvolume& k : volumes)
        if (k.v.serial == v.serial && k.v.remote == v.remote) return &k;
    return nullptr;
}

// The identity of an open item on its volume: volume serial and 128-bit (or 64-bit) file ID where
// IDs hold, otherwise the item's kind, size and times. self: its FileIdInfo, when already asked.
bool identityof(HANDLE h, const volume& v, const selfinfo* self, itemid& id) {
    id = {};
    if (v.trusted) {
        selfinfo asked;
        if (!self) {
            asked.wide = GetFileInformationByHandleEx(h, FileIdInfo, &asked.info, sizeof asked.info);
            self = &asked;
        }
        if (self->wide) {
            id = idof(v, self->info.FileId);
            return id.known();
        }
        // Before Windows 8 the 64-bit index is the only ID there is.
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(h, &info)) return false;
        id = idof(v, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow);
        return id.known();
    }
    // The item's own answers about its kind, size and times, without its volume's.
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard))
        return false;
    id = fingerprint(v.serial, standard.Directory || (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY),
                     quad(standard.EndOfFile), quad(basic.CreationTime), quad(basic.LastWriteTime));
    return true;
}

}  // namespace

bool readitem(HANDLE h, volume& v, itemid* id) {
    selfinfo self;
    if (!volumeof(h, v, self)) return false;
    return !id || identityof(h, v, &self, *id);
}

namespace {

// The item's 64-bit file index, asked of the item alone: unlike FileIdInfo it carries no volume
// serial, which under Wine is a round trip to another process.
bool fileindex(HANDLE h, std::uint64_t& index) {
    FILE_INTERNAL_INFORMATION info;
    IO_STATUS_BLOCK status;
    if (NtQueryInformationFile(h, &status, &info, sizeof info, FileInternalInformation) != 0) return false;
    index = quad(info.IndexNumber);
    return true;
}

// Whether the volume's 64-bit file indexes are its IDs, so that an item there is told by its index
// alone: the folder's 128-bit ID is its 64-bit index and nothing more (so on NTFS), or there is no
// 128-bit ID (before Windows 8). Asked of the first folder of the volume that needs it, for moves
// and listings alike, and kept with the volume.
bool narrowids(HANDLE h, const volume& v, const selfinfo& self) {
    if (!v.trusted || v.wide) return false;
    if (!self.wide) return true;
    knownvolume* known = facts(v);
    if (known && known->narrow != 0) return known->narrow > 0;
    std::uint64_t index = 0;
    if (!fileindex(h, index)) return false;
    const bool narrow = idof(v, self.info.FileId) == idof(v, index);
    if (known) known->narrow = narrow ? 1 : -1;
    return narrow;
}

}  // namespace

bool foldervolume(HANDLE h, volume& v, bool& narrow) {
    selfinfo self;
    narrow = false;
    if (!volumeof(h, v, self) || v.serial == 0) return false;
    narrow = narrowids(h, v, self);
    return true;
}

bool identityon(HANDLE h, const volume& v, bool narrow, itemid& id) {
    std::uint64_t index = 0;
    if (!v.trusted || !narrow || !fileindex(h, index)) return identityof(h, v, nullptr, id);
    id = idof(v, index);
    return id.known();
}

bool fileid(const std::wstring& path, itemid& id, bool own) {
    id = {};
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (own ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    volume v;
    const bool ok = readitem(h, v, &id);
    CloseHandle(h);
    if (!ok) id = {};
    return ok;
}

const char* listingway() { return lastway.load(); }

}  // namespace win

namespace {

bool isdrive(std::u16string_view path) {
    return (path.size() == 2 || path.size() == 3) && path[1] == u':';
}

bool driveexists(std::wstring root) {
    if (root.empty() || root.back() != L'\\') root.push_back(L'\\');
    return GetDriveTypeW(root.c_str()) > DRIVE_NO_ROOT_DIR;
}

kind lookup(std::u16string_view path, std::wstring& p) {
    if (path.empty() || !win::syspath(path, p)) return kind::missing;
    if (isdrive(path)) {
        p.resize(2);
        p.push_back(L'\\');
        return driveexists(p) ? kind::folder : kind::missing;
    }
    // A root in the long form ("\\?\C:\") keeps its separator: without it the path names the
    // volume's device.
    const std::size_t keep = p.rfind(L"\\\\?\\", 0) == 0 ? 7 : 0;
    while (p.size() > keep && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
    if (p.empty()) return kind::missing;
    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileW(p.c_str(), &data);
    if (h != INVALID_HANDLE_VALUE) {
        FindClose(h);
        return (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? kind::folder : kind::file;
    }
    // A share (\\server\share), a device path or a path climbing with ".." has no entry that a
    // listing could find.
    const std::u16string_view given = path.substr(0, path.find_last_not_of(u"\\/") + 1);
    const bool special = given.size() >= 2 && ((given[0] == u'\\' && given[1] == u'\\') || (given[0] == u'/' && given[1] == u'/') ||
                                               (given[0] == u'.' && given[1] == u'.'));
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

namespace {

// An identity of its own for a folder whose identity cannot be told, so that it is still walked.
folderid unique() {
    static std::atomic<std::uint64_t> next{0};
    return {~std::uint64_t(0), next++, 0};
}

// The folder's identity for the walk's guard against links that lead back into the tree. Where IDs
// hold, its ID. Elsewhere two folders may share an ID, and an ID may change: a tree there loops
// only through a reparse point (a junction or a link), which the folder's final path resolves, so
// the final path tells the folder.
folderid identify(HANDLE h, const win::volume& v, const win::selfinfo& self) {
    folderid id;
    if (v.trusted) return win::identityof(h, v, &self, id) ? id : unique();
    std::wstring final(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(h, final.data(), DWORD(final.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return unique();
        if (n < final.size()) {
            final.resize(n);
            break;
        }
        final.resize(n + 1);
    }
    std::uint64_t a = 0x243F6A8885A308D3ull, b = 0x13198A2E03707344ull;
    for (const wchar_t c : final) {
        a = (a ^ std::uint64_t(c)) * 0x100000001B3ull;
        b = (b + std::uint64_t(c)) * 0x9E3779B97F4A7C15ull;
    }
    b ^= final.size();
    return {~std::uint64_t(0) - 1, a, b};
}

bool dotname(const wchar_t* name, std::size_t length) {
    return (length == 1 && name[0] == L'.') || (length == 2 && name[0] == L'.' && name[1] == L'.');
}

// Today's way, for file systems that list no IDs: the entries by FindFirstFileW, each opened for
// its identity. A record must know its item, or a plan could move an item that took its name since.
bool findlisting(std::wstring& folder, std::vector<direntry>& entries) {
    std::wstring pattern;
    if (!win::joinpath(folder, L"*.*", pattern)) {
        entries.clear();
        return false;
    }
    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileW(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) {
        entries.clear();
        // A folder without a single entry (not even "." on some file systems) is listed, empty.
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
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
        if (dotname(name, std::wcslen(name))) continue;
        if (count == entries.size()) entries.emplace_back();
        direntry& d = entries[count++];
        d.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        d.name.assign(reinterpret_cast<const char16_t*>(name));
        // A reused entry must never keep the identity of the item that stood at its place in an
        // earlier listing.
        if (!win::joinpath(folder, name, entrypath) || !win::fileid(entrypath, d.id, true)) d.id = {};
    } while (FindNextFileW(h, &data));
    FindClose(h);
    entries.resize(count);
    win::lastway = "FindFirstFileW";
    return true;
}

// One entry of a bulk listing, of either class.
struct rawentry {
    const wchar_t* name;
    std::size_t length;
    DWORD attributes;
    std::uint64_t size, created, written;
    itemid id;  // as its file ID gives it
};

enum class bulk { done, unsupported, failed, stopped };

// The entries with their IDs from the open folder, many to a call, in the order FindFirstFileW
// gives them: FileIdExtdDirectoryInfo (128-bit IDs) where the file system answers it, else
// FileIdBothDirectoryInfo (64-bit). narrow: whether the volume's 64-bit IDs are its IDs, asked
// only when the 64-bit class is to be used. A volume that refused the wider class once is not asked
// for it again.
bulk bulklisting(HANDLE h, std::wstring& folder, const win::volume& v, win::knownvolume* known,
                 const std::function<bool()>& narrow, std::vector<direntry>& entries) {
    // 64 KiB a call: the most one network round trip carries.
    static thread_local std::vector<std::uint64_t> buffer(65536 / 8);
    const auto bytes = static_cast<DWORD>(buffer.size() * 8);
    // The 64-bit class cannot tell items apart on a volume whose IDs are wider.
    const auto narrowway = [&] { return !v.trusted || narrow(); };
    const bool noextd = known && known->noextd;
    if (noextd && !narrowway()) return bulk::unsupported;
    FILE_INFO_BY_HANDLE_CLASS way = noextd ? FileIdBothDirectoryInfo : FileIdExtdDirectoryInfo;
    bool first = true;
    std::size_t count = 0;
    std::wstring entrypath;
    for (;;) {
        if (!GetFileInformationByHandleEx(h, way, buffer.data(), bytes)) {
            const DWORD error = GetLastError();
            if (error == ERROR_NO_MORE_FILES) break;
            if (first && way == FileIdExtdDirectoryInfo &&
                (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
                 error == ERROR_CALL_NOT_IMPLEMENTED)) {
                if (known) known->noextd = true;
                if (!narrowway()) return bulk::unsupported;
                way = FileIdBothDirectoryInfo;
                continue;
            }
            if (first) return error == ERROR_FILE_NOT_FOUND ? (entries.clear(), bulk::done) : bulk::failed;
            // An error partway keeps what was read.
            break;
        }
        // A huge folder on a network share takes long: the command hears from the listing at every
        // batch of entries after the first (a folder read in one batch is one item's work, as on
        // POSIX, where a listing calls in every 256 entries).
        if (!first && checkin()) {
            entries.clear();
            return bulk::stopped;
        }
        first = false;
        const char* at = reinterpret_cast<const char*>(buffer.data());
        for (;;) {
            rawentry e{};
            ULONG next = 0;
            if (way == FileIdExtdDirectoryInfo) {
                const auto* x = reinterpret_cast<const FILE_ID_EXTD_DIR_INFO*>(at);
                e = {x->FileName, x->FileNameLength / sizeof(wchar_t), x->FileAttributes, win::quad(x->EndOfFile),
                     win::quad(x->CreationTime), win::quad(x->LastWriteTime), win::idof(v, x->FileId)};
                next = x->NextEntryOffset;
            } else {
                const auto* x = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
                e = {x->FileName, x->FileNameLength / sizeof(wchar_t), x->FileAttributes, win::quad(x->EndOfFile),
                     win::quad(x->CreationTime), win::quad(x->LastWriteTime), win::idof(v, win::quad(x->FileId))};
                next = x->NextEntryOffset;
            }
            if (!dotname(e.name, e.length)) {
                if (count == entries.size()) entries.emplace_back();
                direntry& d = entries[count++];
                d.folder = (e.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                d.name.assign(reinterpret_cast<const char16_t*>(e.name), e.length);
                if (!v.trusted) {
                    d.id = win::fingerprint(v.serial, d.folder, e.size, e.created, e.written);
                } else if (e.id.ino != 0 || e.id.high != 0) {
                    d.id = e.id;
                } else {
                    // A file system that lists no ID for this entry: it is looked up.
                    if (!win::joinpath(folder, std::wstring_view(e.name, e.length), entrypath) ||
                        !win::fileid(entrypath, d.id, true))
                        d.id = {};
                }
            }
            if (next == 0) break;
            at += next;
        }
    }
    entries.resize(count);
    win::lastway = way == FileIdExtdDirectoryInfo ? "FileIdExtdDirectoryInfo" : "FileIdBothDirectoryInfo";
    return bulk::done;
}

}  // namespace

bool readfolder(std::u16string_view path, std::vector<direntry>& entries, folderid& id) {
    std::wstring folder;
    if (path.empty() || !win::syspath(path, folder)) {
        entries.clear();
        return false;
    }
    // The folder as a path ending in its separator: so a bare drive ("C:") names its root, not the
    // drive's current folder.
    if (folder.back() != L'\\' && folder.back() != L'/') folder.push_back(L'\\');
    // The whole listing is read now and the folder closed at once, so a walk holds one folder open
    // at a time however wide the tree is; the entries' buffers are written over, as the walk lists
    // folder after folder into the same vector.
    const HANDLE h = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (!findlisting(folder, entries)) return false;
        id = unique();
        return true;
    }
    win::volume v;
    win::selfinfo self;
    bulk got = bulk::unsupported;
    if (win::volumeof(h, v, self)) {
        id = identify(h, v, self);
        // What is known of the volume is read and learned before the first entry: an entry listed
        // with a zero ID is looked up on its own, which may add another volume.
        const auto narrow = [&] { return win::narrowids(h, v, self); };
        got = bulklisting(h, folder, v, win::facts(v), narrow, entries);
    } else {
        id = unique();
    }
    CloseHandle(h);
    if (got == bulk::done) return true;
    if (got == bulk::stopped) return false;
    return findlisting(folder, entries);
}

}  // namespace plat
