// What the tests themselves do to the disk and the process, beside the program's own layer: item
// identities, renames with and without replacing, hard and symbolic links, whole-file reads and
// writes, permissions, limits of open files and a child process under another user. Written once
// for POSIX and once for Win32, so that the same test text runs on both; where a system has no
// such thing, the call says so and the test skips with the reason given here.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform.h"
#include "tree.h"

// Whether the program runs with the Windows rules (drive designators, "\" separates).
inline bool windowsrules() { return plat::nativerules.drives; }

// A path written with the system's own separator turned into "/", so that one expectation serves
// both systems. On POSIX a backslash is part of a name and stays.
inline std::string slashed(std::string path) {
    if (windowsrules())
        for (char& c : path)
            if (c == '\\') c = '/';
    return path;
}

#ifdef _WIN32

inline HANDLE openitem(const std::string& path) {
    return CreateFileW(widepath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// The item at the path itself (a link, not what it leads to), by its volume serial and its 128-bit
// file ID (the 64-bit index where the system knows no wider one); unknown when nothing is there.
inline plat::itemid idat(const std::string& path) {
    const HANDLE h = openitem(path);
    if (h == INVALID_HANDLE_VALUE) return {};
    BY_HANDLE_FILE_INFORMATION info;
    FILE_ID_INFO wide;
    const bool ok = GetFileInformationByHandle(h, &info);
    const bool haswide = ok && GetFileInformationByHandleEx(h, FileIdInfo, &wide, sizeof wide);
    CloseHandle(h);
    if (!ok) return {};
    if (!haswide) return {info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow, 0};
    std::uint64_t low = 0, high = 0;
    std::memcpy(&low, wide.FileId.Identifier, 8);
    std::memcpy(&high, wide.FileId.Identifier + 8, 8);
    // FileIdInfo's serial is the volume's whole serial (64 bits on NTFS).
    return {wide.VolumeSerialNumber, low, high};
}
inline bool there(const std::string& path) { return GetFileAttributesW(widepath(path).c_str()) != INVALID_FILE_ATTRIBUTES; }
inline bool isfolder(const std::string& path) {
    const DWORD a = GetFileAttributesW(widepath(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}
inline bool removefile(const std::string& path) { return DeleteFileW(widepath(path).c_str()); }
// A folder at a path given as the program's text, which may hold what no bytes spell.
inline bool makefolderu(const std::u16string& path) {
    return CreateDirectoryW(std::wstring(path.begin(), path.end()).c_str(), nullptr);
}
// A rename that replaces an existing file, as a program saving a new version does.
inline bool renameover(const std::string& from, const std::string& to) {
    return MoveFileExW(widepath(from).c_str(), widepath(to).c_str(), MOVEFILE_REPLACE_EXISTING);
}
// A rename that never replaces.
inline bool renamenew(const std::string& from, const std::string& to) {
    return MoveFileW(widepath(from).c_str(), widepath(to).c_str());
}
// Two items swapping names in one step: Windows has no such call.
inline bool exchange(const std::string&, const std::string&) { return false; }
inline bool hardlink(const std::string& existing, const std::string& name) {
    return CreateHardLinkW(widepath(name).c_str(), widepath(existing).c_str(), nullptr);
}
// A new file with the given contents; false when the name is taken.
inline bool createnew(const std::string& path, const std::string& contents) {
    const HANDLE h = CreateFileW(widepath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = contents.empty() || WriteFile(h, contents.data(), DWORD(contents.size()), &written, nullptr);
    CloseHandle(h);
    return ok && written == contents.size();
}
inline std::string readall(const std::string& path) {
    std::string out;
    const HANDLE h = CreateFileW(widepath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return out;
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) out.append(buffer, n);
    CloseHandle(h);
    return out;
}
// Writes the whole file in place (made when missing, cut to the new contents).
inline void writefile(const std::string& path, const std::string& contents) {
    const HANDLE h = CreateFileW(widepath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    if (!contents.empty()) WriteFile(h, contents.data(), DWORD(contents.size()), &written, nullptr);
    SetEndOfFile(h);
    CloseHandle(h);
}
// Overwrites the first bytes of a file, keeping its size.
inline bool writeat(const std::string& path, const std::string& bytes) {
    const HANDLE h = CreateFileW(widepath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(h);
    return ok;
}
inline bool cutto(const std::string& path, std::int64_t size) {
    const HANDLE h = CreateFileW(widepath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER at;
    at.QuadPart = size;
    const bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    CloseHandle(h);
    return ok;
}

// Sets an environment variable, or removes it (nullopt).
inline void setenvvar(const char* name, const std::optional<std::string>& value) {
    _wputenv_s(widepath(name).c_str(), value ? widepath(*value).c_str() : L"");
}
inline std::optional<std::string> envvar(const char* name) {
    wchar_t buffer[32768];
    const DWORD n = GetEnvironmentVariableW(widepath(name).c_str(), buffer, 32768);
    if (n == 0 || n >= 32768) return std::nullopt;
    return plat::namebytes(std::u16string(reinterpret_cast<const char16_t*>(buffer), n));
}
inline std::string workingfolder() {
    wchar_t buffer[32768];
    const DWORD n = GetCurrentDirectoryW(32768, buffer);
    return n == 0 || n >= 32768 ? std::string() : plat::namebytes(std::u16string(reinterpret_cast<const char16_t*>(buffer), n));
}

// Symbolic links: Windows makes them only with a privilege or in developer mode, and Wine 8
// makes none at all; the tests of links run on POSIX.
constexpr const char* nolinks = "no symbolic links here (Windows needs a privilege for them, and Wine 8 makes none)";
inline bool canlink() { return false; }

// Permission bits exist on POSIX only; Wine keeps no Windows access rights on the Linux files
// it shows.
constexpr const char* nomodes = "no POSIX permissions on Windows, and Wine keeps no access rights of its own";
inline bool setmode(const std::string&, unsigned) { return false; }
inline unsigned modeof(const std::string&) { return 0; }

// The soft limit of open files for one scope: Windows has none to lower.
class fdlimit {
public:
    explicit fdlimit(std::size_t) {}
    bool ok = false;
    static constexpr const char* why = "Windows has no limit of open files a process may lower (RLIMIT_NOFILE)";
    static std::size_t open() { return 0; }
    static std::uint64_t soft() { return 0; }
};

// A chain of folders deeper than POSIX's PATH_MAX; Windows has no relative calls to make it with.
class deepchain {
public:
    deepchain(const std::string&, const std::string&, int) {}
    bool made = false;
};

// Runs work in a child process as the user nobody, so that folder permissions hold also for
// root, and hands back what it returned. Windows forks nothing.
constexpr const char* nochild = "no fork and no user nobody on Windows";
inline std::optional<std::string> asnobody(const std::function<std::string()>&) { return std::nullopt; }

#else

inline plat::itemid idat(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return {};
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), 0};
}
inline bool there(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}
inline bool isfolder(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
inline bool removefile(const std::string& path) { return unlink(path.c_str()) == 0; }
inline bool makefolderu(const std::u16string& path) { return mkdir(plat::namebytes(path).c_str(), 0755) == 0; }
inline bool renameover(const std::string& from, const std::string& to) { return rename(from.c_str(), to.c_str()) == 0; }
inline bool renamenew(const std::string& from, const std::string& to) {
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}
// Two items swapping names in one step, as a program may do to replace one with the other.
inline bool exchange(const std::string& a, const std::string& b) {
    return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}
inline bool hardlink(const std::string& existing, const std::string& name) { return link(existing.c_str(), name.c_str()) == 0; }
inline bool createnew(const std::string& path, const std::string& contents) {
    const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd < 0) return false;
    const bool ok = write(fd, contents.data(), contents.size()) == ssize_t(contents.size());
    close(fd);
    return ok;
}
inline std::string readall(const std::string& path) {
    std::string out;
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return out;
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, std::size_t(n));
    close(fd);
    return out;
}
inline void writefile(const std::string& path, const std::string& contents) {
    const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd < 0) return;
    if (write(fd, contents.data(), contents.size()) < 0) {
        // the caller compares what the file holds afterwards
    }
    close(fd);
}
inline bool writeat(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY);
    if (fd < 0) return false;
    const bool ok = pwrite(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size());
    close(fd);
    return ok;
}
inline bool cutto(const std::string& path, std::int64_t size) { return truncate(path.c_str(), size) == 0; }

inline void setenvvar(const char* name, const std::optional<std::string>& value) {
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
}
inline std::optional<std::string> envvar(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}
inline std::string workingfolder() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

constexpr const char* nolinks = "";
inline bool canlink() { return true; }

constexpr const char* nomodes = "";
inline bool setmode(const std::string& path, unsigned mode) { return chmod(path.c_str(), mode) == 0; }
inline unsigned modeof(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? unsigned(st.st_mode & 07777) : 0;
}

class fdlimit {
public:
    explicit fdlimit(std::size_t soft) {
        ok = getrlimit(RLIMIT_NOFILE, &before) == 0;
        rlimit now = before;
        now.rlim_cur = std::min<rlim_t>(soft, before.rlim_max);
        ok = ok && setrlimit(RLIMIT_NOFILE, &now) == 0;
    }
    ~fdlimit() { setrlimit(RLIMIT_NOFILE, &before); }
    fdlimit(const fdlimit&) = delete;
    fdlimit& operator=(const fdlimit&) = delete;
    bool ok = false;
    static constexpr const char* why = "the limit of open files could not be lowered";
    // How many files the process has open now.
    static std::size_t open() { return listing("/proc/self/fd").size(); }
    // The soft limit as it stands.
    static std::uint64_t soft() {
        rlimit now{};
        return getrlimit(RLIMIT_NOFILE, &now) == 0 ? std::uint64_t(now.rlim_cur) : 0;
    }

private:
    rlimit before{};
};

// A chain of folders below root, each named by the given name, made and removed with relative
// steps (mkdirat, openat, unlinkat) so that no call ever sees a path longer than PATH_MAX.
class deepchain {
public:
    deepchain(const std::string& root, const std::string& name, int levels) : root(root), name(name), levels(levels) {
        int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
        for (int k = 0; k < levels && fd >= 0; ++k) {
            mkdirat(fd, name.c_str(), 0755);
            const int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
            if (k == levels - 1 && next >= 0) close(openat(next, "leaf", O_CREAT | O_WRONLY, 0644));
            close(fd);
            fd = next;
        }
        made = fd >= 0;
        if (fd >= 0) close(fd);
    }
    ~deepchain() {
        // Down to the deepest folder, keeping each level open, then back up removing as we go.
        std::vector<int> fds{open(root.c_str(), O_RDONLY | O_DIRECTORY)};
        while (fds.back() >= 0) fds.push_back(openat(fds.back(), name.c_str(), O_RDONLY | O_DIRECTORY));
        fds.pop_back();
        unlinkat(fds.back(), "leaf", 0);
        for (std::size_t k = fds.size(); k-- > 1;) {
            close(fds[k]);
            unlinkat(fds[k - 1], name.c_str(), AT_REMOVEDIR);
        }
        close(fds[0]);
    }
    deepchain(const deepchain&) = delete;
    deepchain& operator=(const deepchain&) = delete;
    bool made = false;

private:
    std::string root, name;
    int levels;
};

constexpr const char* nochild = "the child process failed";
inline std::optional<std::string> asnobody(const std::function<std::string()>& work) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        int code = 0;
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) code = 2;
        const std::string out = code == 0 ? work() : std::string();
        for (std::size_t k = 0; k < out.size();) {
            const ssize_t n = write(fds[1], out.data() + k, out.size() - k);
            if (n <= 0) break;
            k += std::size_t(n);
        }
        _exit(code);
    }
    close(fds[1]);
    std::string in;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) in.append(buffer, std::size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return in;
}

#endif

// An environment variable set (or removed, for nullopt) for one scope.
class envguard {
public:
    envguard(const char* name, std::optional<std::string> value) : name(name), before(envvar(name)) { setenvvar(name, value); }
    ~envguard() { setenvvar(name, before); }
    envguard(const envguard&) = delete;
    envguard& operator=(const envguard&) = delete;

private:
    const char* name;
    std::optional<std::string> before;
};
