// Moves that never replace, directory creation, path queries and the executable's path on Windows.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <string>

#include "platform.h"
#include "win32.h"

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
bool renamecase(const std::wstring& from, const std::wstring& to, movenote* note) {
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
        if (hasmovehook()) callmovehook(movestep::detour, text(temp), text(to));
        if (MoveFileW(temp.c_str(), to.c_str()) && diskname(to, now) && now == lastpart(to)) return true;
        // The way back; when another program took the old name meanwhile, the item stays under
        // the temporary name, and the caller learns where.
        if (!MoveFileW(temp.c_str(), from.c_str()) && note) note->strayed = text(temp);
        return false;
    }
    return false;
}

}  // namespace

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
    // A record moves only the item it was collected with, not one that took its name since.
    itemid now;
    if (expect.known() && (!win::fileid(f, now, true) || !(now == expect))) return false;
    // An item is never "moved" onto its own name: the target exists.
    if (f == t) return false;
    // No flags: an existing target is never replaced, a file on another volume is copied by the
    // system and removed at its source, a folder is refused there.
    const bool moved = caseonly(f, t) ? renamecase(f, t, note)
                                : MoveFileW(f.c_str(), t.c_str()) &&
                                      // Wine renames on Linux, where a rename onto another hard link
                                      // of the same file succeeds and does nothing: a source still
                                      // there was not moved.
                                      GetFileAttributesW(f.c_str()) == INVALID_FILE_ATTRIBUTES;
    if (moved && note && !win::fileid(t, note->id, true)) note->id = {};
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
