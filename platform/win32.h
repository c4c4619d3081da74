// What the Windows files of the platform layer share.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform.h"

namespace plat::win {

// The path as the system's wide text; false when it cannot name an item (a NUL or a wildcard).
// A path too long for the classic calls is given in its "\\?\" form (made absolute and
// normalized as the system would); a shorter one stays exactly as written.
bool syspath(std::u16string_view path, std::wstring& out);

// A path built by appending to a folder that syspath gave (a listing's "folder\*.*", an entry's
// path, a name beside an item), in the form the system takes: where the whole is too long for the
// classic calls, the folder's "\\?\" form (which the folder keeps, for the next name) with the
// name as it is, since the long form turns normalization off and a name must not go through it
// ("a." stays "a."). False when the folder cannot be made absolute.
bool joinpath(std::wstring& folder, std::wstring_view name, std::wstring& out);

// How the items of a volume are told apart: what was decided of it, once per volume.
struct volume {
    std::uint64_t serial = 0;
    // Its file IDs name one item each and stay with it through renames: NTFS or ReFS on this
    // machine. Elsewhere (FAT, exFAT, network and redirected drives, any file system not known to
    // keep them) an item is told by what does hold there: its kind, size and times.
    bool trusted = false;
    // Its 64-bit file indexes are not its IDs (ReFS): only the 128-bit ones tell items apart.
    bool wide = false;
    // It is reached over the network.
    bool remote = false;
    // How its file IDs behave, as a test made the volume say (plat::setvolumehook).
    idlie ids = idlie::none;
};

// Whether a volume's file IDs are to be trusted, from its file system's name and flags and
// whether it is reached over the network.
bool trustsids(std::wstring_view fsname, DWORD flags, bool remote);

// How the items of a volume are told apart, from what it says of itself: its file system's name
// and flags, and whether it is reached over the network. The one place where this is decided, for
// lookups and listings alike, and the one place where the test hook on volumes is heard.
volume decidevolume(std::uint64_t serial, std::wstring_view fsname, DWORD flags, bool remote);

// The volume of an open item, and when id is given the item's identity on it: volume serial and
// 128-bit (or 64-bit) file ID where IDs hold, otherwise the item's kind, size and times. What a
// volume's file system is, is asked once per volume. False when the system tells nothing.
bool readitem(HANDLE h, volume& v, itemid* id = nullptr);

// The volume of an open folder, for identities of the items inside it (identityon), and whether
// its 64-bit file indexes are its IDs (NTFS), so that an item there is told by its index alone.
// False where the volume cannot be told apart from others (a serial of zero).
bool foldervolume(HANDLE h, volume& v, bool& narrow);

// The identity of an open item known to lie on volume v (opened inside a folder of it), as readitem
// gives it, without asking for the volume again.
bool identityon(HANDLE h, const volume& v, bool narrow, itemid& id);

// The folder that the last moves came from, which the layer holds for the moves after them, as
// they named it; empty when none is held. It is let go by itself a moment after the last move.
// For tests.
std::wstring heldpath();

// The item's identity: the same item, whatever name reaches it. own: the item the path names
// itself (a link, not what it leads to). False when it cannot be opened.
bool fileid(const std::wstring& path, itemid& id, bool own);

// How the last folder was listed: "FileIdExtdDirectoryInfo", "FileIdBothDirectoryInfo" or
// "FindFirstFileW" (one lookup per entry for its identity).
const char* listingway();

}  // namespace plat::win
