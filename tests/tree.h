// A temporary folder tree for tests: made in the temporary folder, removed with everything in it
// when the guard goes out of scope, also after a failed assertion. On Windows a relative path's
// "/" becomes "\", so paths made here are the ones the program's own walk builds.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform.h"

#ifdef _WIN32
// The system's wide text of a path given as UTF-8 bytes.
inline std::wstring widepath(const std::string& bytes) {
    const std::u16string u = plat::namefrombytes(bytes);
    return std::wstring(u.begin(), u.end());
}

// Wine shows itself by an export of its ntdll that Windows does not have.
inline bool onwine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}
#endif

// The names of a folder in the order the file system yields them.
inline std::vector<std::string> listing(const std::string& path) {
    std::vector<std::string> names;
#ifdef _WIN32
    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileW((widepath(path) + L"\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = data.cFileName;
        if (name != L"." && name != L"..") names.push_back(plat::namebytes(std::u16string(name.begin(), name.end())));
    } while (FindNextFileW(h, &data));
    FindClose(h);
#else
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.emplace_back(e->d_name);
        closedir(d);
    }
#endif
    return names;
}

class tree {
public:
    tree() {
#ifdef _WIN32
        const std::u16string folder = tempfolder();
        for (unsigned attempt = GetTickCount() ^ GetCurrentProcessId();; ++attempt) {
            const std::string p = plat::toutf8(folder) + "quillory-" + std::to_string(attempt % 1000000);
            if (CreateDirectoryW(widepath(p).c_str(), nullptr)) {
                root = p;
                break;
            }
            if (GetLastError() != ERROR_ALREADY_EXISTS) fail("CreateDirectoryW", p);
        }
#else
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/quillory-XXXXXX";
        if (!mkdtemp(pattern.data())) fail("mkdtemp", pattern);
        root = pattern;
#endif
    }
    ~tree() { wipe(root); }
    tree(const tree&) = delete;
    tree& operator=(const tree&) = delete;

    // The root's path as bytes, or the path of rel below it ("a/b"); rel is bytes, so a name may
    // hold any byte but "/" and NUL.
    std::string at(const std::string& rel = {}) const {
        if (rel.empty()) return root;
#ifdef _WIN32
        std::string native = rel;
        for (char& c : native)
            if (c == '/') c = '\\';
        return root + "\\" + native;
#else
        return root + "/" + rel;
#endif
    }
    // The same path as the program's text (reversibly converted, so invalid bytes survive).
    std::u16string u(const std::string& rel = {}) const { return plat::namefrombytes(at(rel)); }

    // Makes the folder and every missing folder above it.
    void folder(const std::string& rel) const {
        for (std::size_t k = rel.find('/'); ; k = rel.find('/', k + 1)) {
            const std::string p = at(rel.substr(0, k));
#ifdef _WIN32
            if (!CreateDirectoryW(widepath(p).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) fail("CreateDirectoryW", p);
#else
            if (mkdir(p.c_str(), 0755) != 0 && errno != EEXIST) fail("mkdir", p);
#endif
            if (k == std::string::npos) break;
        }
    }
    // Makes a file with the given contents, and the folders above it.
    void file(const std::string& rel, const std::string& contents = {}) const {
        const std::size_t k = rel.rfind('/');
        if (k != std::string::npos) folder(rel.substr(0, k));
        const std::string p = at(rel);
#ifdef _WIN32
        const HANDLE h = CreateFileW(widepath(p).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) fail("CreateFileW", p);
        DWORD written = 0;
        const bool ok = contents.empty() || WriteFile(h, contents.data(), DWORD(contents.size()), &written, nullptr);
        CloseHandle(h);
        if (!ok || written != contents.size()) fail("WriteFile", p);
#else
        FILE* f = std::fopen(p.c_str(), "wb");
        if (!f) fail("fopen", p);
        const bool written = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
        if (std::fclose(f) != 0 || !written) fail("write", p);
#endif
    }
    // Makes a symbolic link at rel whose target is the text given (relative or absolute). Only
    // where canlink() (fixture.h) says so.
    void link(const std::string& target, const std::string& rel) const {
        const std::string p = at(rel);
#ifdef _WIN32
        (void)target;
        fail("symbolic link", p);
#else
        if (symlink(target.c_str(), p.c_str()) != 0) fail("symlink", p);
#endif
    }

    // Removes a path and everything below it; folders are opened up first, so a folder a test
    // made unreadable goes too. Links are removed, never followed.
    static void wipe(const std::string& p) {
#ifdef _WIN32
        const std::wstring w = widepath(p);
        const DWORD attributes = GetFileAttributesW(w.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return;
        SetFileAttributesW(w.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            if (!DeleteFileW(w.c_str())) RemoveDirectoryW(w.c_str());
            return;
        }
        std::vector<std::string> names;
        WIN32_FIND_DATAW data;
        const HANDLE h = FindFirstFileW((w + L"\\*").c_str(), &data);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = data.cFileName;
                if (name != L"." && name != L"..") names.push_back(plat::namebytes(std::u16string(name.begin(), name.end())));
            } while (FindNextFileW(h, &data));
            FindClose(h);
        }
        for (const std::string& name : names) wipe(p + "\\" + name);
        RemoveDirectoryW(w.c_str());
#else
        struct stat st;
        if (lstat(p.c_str(), &st) != 0) return;
        if (!S_ISDIR(st.st_mode)) {
            unlink(p.c_str());
            return;
        }
        chmod(p.c_str(), 0700);
        std::vector<std::string> names;
        if (DIR* d = opendir(p.c_str())) {
            while (dirent* e = readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
            closedir(d);
        }
        for (const std::string& name : names) wipe(p + "/" + name);
        rmdir(p.c_str());
#endif
    }

private:
#ifdef _WIN32
    // The temporary folder, ending in "\\". Under Wine, the Linux one reached through drive Z:, so
    // that the trees are the ones a user's drives show, not folders inside Wine's own prefix.
    static std::u16string tempfolder() {
        using dosname = WCHAR*(CDECL*)(const char*);
        const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        const auto todos = onwine() && kernel ? reinterpret_cast<dosname>(reinterpret_cast<void (*)()>(GetProcAddress(kernel, "wine_get_dos_file_name"))) : nullptr;
        if (todos) {
            const char* base = std::getenv("TMPDIR");
            if (WCHAR* dos = todos(base && *base == '/' ? base : "/tmp")) {
                std::u16string folder(reinterpret_cast<const char16_t*>(dos));
                HeapFree(GetProcessHeap(), 0, dos);
                if (!folder.empty() && folder.back() != u'\\') folder += u'\\';
                return folder;
            }
        }
        wchar_t base[MAX_PATH + 1];
        const DWORD n = GetTempPathW(MAX_PATH + 1, base);
        if (n == 0 || n > MAX_PATH) fail("GetTempPathW", "");
        return std::u16string(reinterpret_cast<const char16_t*>(base), n);
    }
#endif
    [[noreturn]] static void fail(const char* what, const std::string& p) {
        throw std::runtime_error(std::string(what) + " " + p + ": " + std::strerror(errno));
    }

    std::string root;
};
