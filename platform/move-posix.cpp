// Moves that never replace, directory creation, path queries and the executable's path on POSIX.
#include "platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace plat {
namespace {

// A path as the bytes the system takes. A NUL inside would cut the path short and name another
// item, so such a path names nothing.
bool tobytes(std::u16string_view path, std::string& out) {
    out = namebytes(path);
    return out.find('\0') == std::string::npos;
}

std::string folderof(const std::string& path) {
    const std::size_t k = path.rfind('/');
    return k == std::string::npos ? std::string(".") : k == 0 ? std::string("/") : path.substr(0, k);
}

int norename(const std::string& from, const std::string& to) {
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

// A rename that never replaces, as an error number (0 on success). File systems without the
// no-replace flag get a hard link and an unlink, which is just as atomic about the target; a
// folder cannot be linked and is refused there. Never a look-then-rename: that races.
int renamenoreplace(const std::string& from, const std::string& to) {
    const int e = norename(from, to);
    if (e != EINVAL && e != ENOSYS && e != EOPNOTSUPP) return e;
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return e;
    if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) return errno;
    if (unlink(from.c_str()) != 0) {
        const int u = errno;
        unlink(to.c_str());
        return u;
    }
    return 0;
}

// The target exists. On a case-insensitive mount it may be the source itself under another letter
// case: then the rename goes through a fresh name in the same folder, so the new case is taken.
// A hard link of the source under another name is refused by the second step, which never
// replaces, and the first step is undone.
bool renamecase(const std::string& from, const std::string& to) {
    struct stat a, b;
    if (lstat(from.c_str(), &a) != 0 || lstat(to.c_str(), &b) != 0) return false;
    if (a.st_dev != b.st_dev || a.st_ino != b.st_ino || from == to) return false;
    static std::atomic<unsigned> serial{0};
    const std::string folder = folderof(from) + "/";
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temp = folder + ".quillory-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        const int e = renamenoreplace(from, temp);
        if (e == EEXIST) continue;
        if (e != 0) return false;
        if (renamenoreplace(temp, to) == 0) return true;
        renamenoreplace(temp, from);
        return false;
    }
    return false;
}

bool writeall(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies the open source into the new, exclusively created target and makes it durable; the
// target carries the source's permission bits and times. False on any shortfall.
bool copyinto(int in, int out, const struct stat& st) {
    std::vector<char> buffer(1 << 20);
    std::int64_t copied = 0;
    for (;;) {
        const ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        if (!writeall(out, buffer.data(), static_cast<std::size_t>(n))) return false;
        copied += n;
    }
    // Keep the owner where we may (as root); where we may not, a set-id bit must not pass to a
    // copy that now belongs to someone else.
    mode_t mode = st.st_mode & 07777;
    if (fchown(out, st.st_uid, st.st_gid) != 0) mode &= ~mode_t(S_ISUID | S_ISGID);
    if (fchmod(out, mode) != 0) return false;
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(out, times) != 0) return false;
    if (fsync(out) != 0) return false;
    struct stat now, then;
    if (fstat(out, &now) != 0 || fstat(in, &then) != 0) return false;
    // Both sizes must match what was read: a source that grew or shrank meanwhile is not taken.
    return now.st_size == copied && then.st_size == copied && st.st_size == copied;
}

// Across file systems: a regular file is copied and verified, and only then is the source
// removed; anything else (a folder, a link, a device) is refused. On failure the copy goes and
// the source stays.
bool moveacross(const std::string& from, const std::string& to) {
    struct stat st;
    if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    struct stat opened;
    if (fstat(in, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino) {
        close(in);
        return false;
    }
    const int out = open(to.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = copyinto(in, out, opened);
    if (close(out) != 0) ok = false;
    close(in);
    if (ok) {
        // The new name must be on disk before the old one goes.
        const int dir = open(folderof(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            if (fsync(dir) != 0 && errno != EINVAL) ok = false;
            close(dir);
        }
    }
    if (ok && unlink(from.c_str()) == 0) return true;
    unlink(to.c_str());
    return false;
}

}  // namespace

std::int64_t querypath(std::u16string_view path) {
    std::string p;
    if (!tobytes(path, p)) return -1;
    struct stat st;
    // A link counts as something there even when it dangles; a link to a folder is a folder.
    if (lstat(p.c_str(), &st) != 0) return -1;
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        if (stat(p.c_str(), &target) == 0) st = target;
    }
    if (S_ISDIR(st.st_mode)) return -2;
    return static_cast<std::int64_t>(st.st_size);
}

bool makedir(std::u16string_view path) {
    std::string p;
    return tobytes(path, p) && mkdir(p.c_str(), 0777) == 0;
}

bool movepath(std::u16string_view from, std::u16string_view to) {
    // Two buffers kept from call to call: a plan of many renames converts its paths without an
    // allocation each. The core runs on one thread, but each thread gets its own all the same.
    thread_local std::string f, t;
    f.clear();
    t.clear();
    appendnamebytes(f, from);
    appendnamebytes(t, to);
    if (f.empty() || t.empty() || f.find('\0') != std::string::npos || t.find('\0') != std::string::npos) return false;
    switch (renamenoreplace(f, t)) {
    case 0:
        return true;
    case EEXIST:
        return renamecase(f, t);
    case EXDEV:
        return moveacross(f, t);
    default:
        return false;
    }
}

std::u16string exepath() {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return namefrombytes(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace plat
