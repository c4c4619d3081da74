// Files of the program's own data on Windows: written, appended to, flushed, read back, replaced.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform.h"
#include "win32.h"

namespace plat {

namespace {

HANDLE handleof(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

bool outfile::create(std::u16string_view path) {
    close();
    std::wstring p;
    if (path.empty() || !win::syspath(path, p)) return false;
    const HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    handle = reinterpret_cast<std::intptr_t>(h);
    return true;
}

bool outfile::write(std::string_view bytes) {
    if (handle == -1) return false;
    // Always at the end, as the cut may have moved it.
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(handleof(handle), zero, nullptr, FILE_END)) return false;
    while (!bytes.empty()) {
        DWORD n = 0;
        const DWORD want = bytes.size() > 1u << 30 ? 1u << 30 : DWORD(bytes.size());
        if (!WriteFile(handleof(handle), bytes.data(), want, &n, nullptr) || n == 0) return false;
        bytes.remove_prefix(n);
    }
    return true;
}

bool outfile::sync() {
    const movetimer timer(movepart::waiting);
    return handle != -1 && FlushFileBuffers(handleof(handle));
}

std::int64_t outfile::size() const {
    LARGE_INTEGER n;
    if (handle == -1 || !GetFileSizeEx(handleof(handle), &n)) return -1;
    return n.QuadPart;
}

bool outfile::cut(std::int64_t size) {
    LARGE_INTEGER at;
    at.QuadPart = size;
    return handle != -1 && SetFilePointerEx(handleof(handle), at, nullptr, FILE_BEGIN) && SetEndOfFile(handleof(handle));
}

void outfile::close() {
    if (handle != -1) CloseHandle(handleof(handle));
    handle = -1;
}

bool readfile(std::u16string_view path, std::string& bytes) {
    bytes.clear();
    std::wstring p;
    if (path.empty() || !win::syspath(path, p)) return false;
    const HANDLE h = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    char buffer[65536];
    DWORD n = 0;
    bool ok = true;
    while ((ok = ReadFile(h, buffer, sizeof buffer, &n, nullptr)) && n > 0) bytes.append(buffer, n);
    CloseHandle(h);
    return ok;
}

bool removefile(std::u16string_view path) {
    std::wstring p;
    return !path.empty() && win::syspath(path, p) && DeleteFileW(p.c_str());
}

bool replacefile(std::u16string_view from, std::u16string_view to) {
    std::wstring a, b;
    return !from.empty() && !to.empty() && win::syspath(from, a) && win::syspath(to, b) &&
           MoveFileExW(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

}  // namespace plat
