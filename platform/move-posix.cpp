// Moves that never replace, directory creation, path queries and the executable's path on POSIX.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform.h"

namespace plat {
namespace {

// A path as the bytes the system takes. A NUL inside would cut the path short and name another
// item, and a lone surrogate that stands for no byte would be spelt as another name: such a path
// names nothing.
bool tobytes(std::u16string_view path, std::string& out) {
    out = namebytes(path);
    return out.find('\0') == std::string::npos && exactbytes(path);
}

std::string folderof(const std::string& path) {
    const std::size_t k = path.rfind('/');
    return k == std::string::npos ? std::string(".") : k == 0 ? std::string("/") : path.substr(0, k);
}

itemid idof(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool sametime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the item is as it was: the same item, the same size, not written to, not changed.
bool unchanged(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && sametime(a.st_mtim, b.st_mtim) &&
           sametime(a.st_ctim, b.st_ctim);
}

// The paths are converted for the hook only when one is set.
void hook(movestep step, const std::string& first, const std::string& second) {
    if (hasmovehook()) callmovehook(step, namefrombytes(first), namefrombytes(second));
}

// Whether the folder holding the path is on a FUSE file system. Such a file system's own program
// receives the no-replace flag, and not every one honours it: exfat-fuse 1.4 on Debian 13 accepts
// it and replaces the target all the same. Its answer is not trusted, so the ways that rely on
// nothing but the kernel are taken there. A batch moves many items in one folder: the last
// folder's answer is kept.
bool onfuse(const std::string& path) {
    constexpr long fusemagic = 0x65735546;
    thread_local std::string lastfolder;
    thread_local bool lastanswer = false;
    const std::size_t k = path.rfind('/');
    const std::size_t n = k == std::string::npos ? 0 : k + 1;
    if (!lastfolder.empty() && lastfolder.size() == n && path.compare(0, n, lastfolder) == 0) return lastanswer;
    lastfolder = n ? path.substr(0, n) : std::string();
    struct statfs fs;
    lastanswer = statfs(n ? lastfolder.c_str() : ".", &fs) == 0 && static_cast<long>(fs.f_type) == fusemagic;
    return lastanswer;
}

int norename(const std::string& from, const std::string& to) {
    if (onfuse(from)) return ENOSYS;
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

// The error numbers by which a file system says it has no no-replace rename (NFS, FUSE).
bool noflag(int e) { return e == EINVAL || e == ENOSYS || e == EOPNOTSUPP; }

// The error numbers by which a file system says it has no hard links (exFAT and FAT over FUSE).
bool nolinks(int e) { return e == EPERM || e == ENOSYS || e == EOPNOTSUPP || e == EMLINK; }

// Without a no-replace rename, the target's name is first claimed by an empty item of our own,
// created exclusively (a folder for a folder, a file for a file), and the source is then renamed
// onto it: a plain rename replaces nothing but that placeholder. A folder placeholder that got
// contents meanwhile makes the rename fail (the system refuses to replace a folder that is not
// empty). What remains open is the moment between the last look at the placeholder and the rename:
// an empty folder put in its place, or data written into a file placeholder, would be replaced.
// When the rename fails, the placeholder is removed only while it is still ours and empty.
int claimrename(const std::string& from, const std::string& to, bool folder) {
    if (folder) {
        if (mkdir(to.c_str(), 0700) != 0) return errno;
    } else {
        const int fd = open(to.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return errno;
        close(fd);
    }
    struct stat claimed;
    if (lstat(to.c_str(), &claimed) != 0) return EEXIST;
    hook(movestep::claimed, from, to);
    const auto ours = [&] {
        struct stat now;
        return lstat(to.c_str(), &now) == 0 && now.st_dev == claimed.st_dev && now.st_ino == claimed.st_ino &&
               (folder ? S_ISDIR(now.st_mode) : S_ISREG(now.st_mode) && now.st_size == 0);
    };
    int e = EEXIST;
    if (ours()) {
        if (rename(from.c_str(), to.c_str()) == 0) return 0;
        e = errno == ENOTEMPTY ? EEXIST : errno;
    }
    if (!ours()) return e;
    folder ? rmdir(to.c_str()) : unlink(to.c_str());
    // Some file systems (FAT over FUSE) refuse to rename a folder onto an empty one, and fusefat 0.3
    // (Debian 13) refuses to rename a file onto any existing name. Where even our own empty
    // placeholder could not be replaced, a plain rename can replace nothing: a folder never replaces
    // a file or a folder with contents, and the one thing left, an empty folder, is what the file
    // system just refused; a file system that answers "exists" for our own empty file gives the
    // same answer for anything another program puts there meanwhile.
    if ((folder && e == EPERM) || e == EEXIST) return rename(from.c_str(), to.c_str()) == 0 ? 0 : errno == ENOTEMPTY ? EEXIST : errno;
    return e;
}

// The type of the file system on the device as the mount table names it ("ext4", "fuse.fusefat");
// empty when it is not found.
std::string fstypeof(dev_t dev) {
    FILE* table = std::fopen("/proc/self/mountinfo", "re");
    if (!table) return {};
    std::string type;
    char* line = nullptr;
    std::size_t size = 0;
    const std::string device = std::to_string(major(dev)) + ":" + std::to_string(minor(dev)) + " ";
    while (type.empty() && getline(&line, &size, table) > 0) {
        const std::string text(line);
        // id parent major:minor root mountpoint options [optional fields] - type source options
        std::size_t k = text.find(' ');
        k = k == std::string::npos ? k : text.find(' ', k + 1);
        if (k == std::string::npos || text.compare(k + 1, device.size(), device) != 0) continue;
        const std::size_t dash = text.find(" - ");
        if (dash == std::string::npos) continue;
        const std::size_t end = text.find(' ', dash + 3);
        type = text.substr(dash + 3, end == std::string::npos ? end : end - dash - 3);
    }
    std::free(line);
    std::fclose(table);
    return type;
}

// A rename that never replaces, as an error number (0 on success). Never a look-then-rename: that
// races. File systems without the no-replace flag get a hard link and an unlink for a file, which
// is just as atomic about the target, or, where hard links are refused too, and for a folder, a
// placeholder claimed first.
int renamenoreplace(const std::string& from, const std::string& to) {
    const int e = norename(from, to);
    if (!noflag(e)) return e;
    struct stat st;
    if (lstat(from.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0) {
            // The source's name goes only while it still holds the item just linked: a program
            // that saved over it meanwhile keeps its new version, and the move fails.
            struct stat still;
            if (lstat(from.c_str(), &still) != 0 || still.st_dev != st.st_dev || still.st_ino != st.st_ino) {
                unlink(to.c_str());
                return ENOENT;
            }
            if (unlink(from.c_str()) != 0) {
                const int u = errno;
                unlink(to.c_str());
                return u;
            }
            return 0;
        }
        if (!nolinks(errno)) return errno;
    }
    // FAT through fusefat loses a folder's contents when the folder is renamed or moved (seen with
    // fusefat 0.1a): a folder there is refused, as a folder across file systems is.
    if (S_ISDIR(st.st_mode) && fstypeof(st.st_dev) == "fuse.fusefat") return EPERM;
    return claimrename(from, to, S_ISDIR(st.st_mode));
}

// Whether the two paths name one folder's entry in two letter cases: the same folder, and names
// that differ but are equal once lowered.
bool caseonly(const std::string& from, const std::string& to) {
    const std::size_t k = from.rfind('/');
    const std::size_t start = k == std::string::npos ? 0 : k + 1;
    if (to.size() < start || to.compare(0, start, from, 0, start) != 0 || to.find('/', start) != std::string::npos)
        return false;
    const std::u16string a = namefrombytes(std::string_view(from).substr(start));
    const std::u16string b = namefrombytes(std::string_view(to).substr(start));
    if (a == b || a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerunit(a[i]) != lowerunit(b[i])) return false;
    return true;
}

// The target exists. On a case-insensitive mount it may be the source itself under another letter
// case: then the rename goes through a fresh name in the same folder, so the new case is taken.
// Only a change of letter case takes that way: the same item under another name (a hard link) is
// an existing target. If another program takes the name while the item is away, the item goes
// back; if both ways are taken, it stays under the fresh name, and the note says so.
bool renamecase(const std::string& from, const std::string& to, movenote* note) {
    if (!caseonly(from, to)) return false;
    struct stat a, b;
    if (lstat(from.c_str(), &a) != 0 || lstat(to.c_str(), &b) != 0) return false;
    if (a.st_dev != b.st_dev || a.st_ino != b.st_ino) return false;
    static std::atomic<unsigned> serial{0};
    const std::string folder = from.substr(0, from.rfind('/') + 1);
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::string temp = folder + ".quillory-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
        const int e = renamenoreplace(from, temp);
        if (e == EEXIST) continue;
        if (e != 0) return false;
        hook(movestep::detour, temp, to);
        if (renamenoreplace(temp, to) == 0) return true;
        if (renamenoreplace(temp, from) != 0 && note) note->strayed = namefrombytes(temp);
        return false;
    }
    return false;
}

// File times come from a clock that moves in ticks of a few milliseconds, so a change within the
// tick of the file's last change leaves its times as they were. A file changed in the current tick
// is therefore copied only once the clock has passed its change time; any later change then shows.
// (Where the file system keeps coarser times, as FAT's two seconds, a change in place of the same
// size within that span stays unseen.)
bool settle(int fd, struct stat& st) {
    for (int wait = 0; wait < 1000; ++wait) {
        struct timespec now;
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        if (now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec))
            return true;
        const struct timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
        if (fstat(fd, &st) != 0) return false;
    }
    return true;
}

bool writeall(int fd, const char* data, std::size_t size, off_t at) {
    while (size > 0) {
        const ssize_t n = pwrite(fd, data, size, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        at += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The bytes [from, to) of the source, at the same places in the target. False on any shortfall,
// and with errno ECANCELED when the command that runs the move asked it to stop.
bool copyrange(int in, int out, off_t from, off_t to, std::vector<char>& buffer, bool& hooked,
               const std::string& source, const std::string& target) {
    off_t last = -1, lastsize = 0;
    while (from < to) {
        const std::size_t want = static_cast<std::size_t>(std::min<off_t>(to - from, off_t(buffer.size())));
        const ssize_t n = pread(in, buffer.data(), want, from);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (!writeall(out, buffer.data(), static_cast<std::size_t>(n), from)) return false;
        // Each chunk is sent on its way to the disk and the one before waited for, so the flush at
        // the end has little left to do: on a slow stick it would otherwise write the whole file in
        // one silent wait after the copy seemed done. (The flush still decides whether the copy
        // holds; a file system that cannot do this simply does it then.)
        sync_file_range(out, from, n, SYNC_FILE_RANGE_WRITE);
        if (last >= 0)
            sync_file_range(out, last, lastsize,
                            SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        last = from;
        lastsize = n;
        from += n;
        if (checkin()) {
            errno = ECANCELED;
            return false;
        }
        if (!hooked) {
            hooked = true;
            hook(movestep::copying, source, target);
        }
    }
    return true;
}

// Extended attributes (ACLs among them) go along where the target can hold them; one that it
// refuses is left behind, as mv does.
void copyattributes(int in, int out) {
    std::vector<char> names(4096);
    ssize_t n;
    while ((n = flistxattr(in, names.data(), names.size())) < 0 && errno == ERANGE) {
        const ssize_t need = flistxattr(in, nullptr, 0);
        if (need < 0) return;
        names.resize(static_cast<std::size_t>(need) + 1);
    }
    if (n <= 0) return;
    std::vector<char> value;
    for (ssize_t at = 0; at < n; at += static_cast<ssize_t>(std::strlen(names.data() + at)) + 1) {
        const char* name = names.data() + at;
        const ssize_t size = fgetxattr(in, name, nullptr, 0);
        if (size < 0) continue;
        value.resize(static_cast<std::size_t>(size) + 1);
        const ssize_t got = fgetxattr(in, name, value.data(), value.size());
        if (got >= 0) fsetxattr(out, name, value.data(), static_cast<std::size_t>(got), 0);
    }
}

// Copies the open source into the new, exclusively created target and makes it durable: its data
// with its holes kept, its owner where we may, permission bits, extended attributes and times.
// False on any shortfall.
bool copyinto(int in, int out, const struct stat& st, const std::string& source, const std::string& target) {
    std::vector<char> buffer(1 << 20);
    bool hooked = false;
    // Only the parts that hold data are copied: a sparse file stays sparse. A file system that
    // cannot tell its holes gives the whole file as data.
    for (off_t at = 0; at < st.st_size;) {
        off_t data = lseek(in, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // the rest is a hole
        if (data < 0) data = at;
        off_t hole = lseek(in, data, SEEK_HOLE);
        if (hole < 0 || hole > st.st_size) hole = st.st_size;
        if (hole <= data) break;
        if (!copyrange(in, out, data, hole, buffer, hooked, source, target)) return false;
        at = hole;
    }
    if (ftruncate(out, st.st_size) != 0) return false;
    if (!hooked) hook(movestep::copying, source, target);
    // Keep the owner where we may (as root); where we may not, a set-id bit must not pass to a
    // copy that now belongs to someone else.
    mode_t mode = st.st_mode & 07777;
    if (fchown(out, st.st_uid, st.st_gid) != 0) mode &= ~mode_t(S_ISUID | S_ISGID);
    if (fchmod(out, mode) != 0) return false;
    copyattributes(in, out);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(out, times) != 0) return false;
    if (fsync(out) != 0) return false;
    struct stat now;
    return fstat(out, &now) == 0 && now.st_size == st.st_size;
}

// Across file systems: a regular file is copied, and the source removed only when it is still the
// item that was copied, unchanged, and still at its name; anything else (a folder, a link, a
// device) is refused. A program that saved over the source meanwhile, by writing in place or by
// renaming a new version onto its name, keeps what it saved: the move fails, the copy goes, and
// both versions stay. What remains open is the moment between the last look at the source's name
// and its removal: a new version renamed onto the name just then would be removed with it.
bool moveacross(const std::string& from, const std::string& to, const itemid& expect, movenote* note) {
    struct stat st;
    if (lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    struct stat opened;
    if (fstat(in, &opened) != 0 || opened.st_dev != st.st_dev || opened.st_ino != st.st_ino ||
        (expect.known() && idof(opened) != expect) || !settle(in, opened)) {
        close(in);
        return false;
    }
    const int out = open(to.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = copyinto(in, out, opened, from, to);
    if (!ok && errno == ECANCELED && note) note->stopped = true;
    struct stat copy;
    if (fstat(out, &copy) != 0) ok = false;
    if (close(out) != 0) ok = false;
    if (ok) {
        // The new name must be on disk before the old one goes.
        const int dir = open(folderof(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            if (fsync(dir) != 0 && errno != EINVAL) ok = false;
            close(dir);
        }
    }
    struct stat then, still;
    ok = ok && fstat(in, &then) == 0 && unchanged(opened, then) && lstat(from.c_str(), &still) == 0 &&
         unchanged(opened, still);
    close(in);
    if (ok && unlink(from.c_str()) == 0) {
        if (note) note->id = idof(copy);
        return true;
    }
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

bool movepath(std::u16string_view from, std::u16string_view to, const itemid& expect, movenote* note) {
    if (note) *note = {};
    // Two buffers kept from call to call: a plan of many renames converts its paths without an
    // allocation each. The core runs on one thread, but each thread gets its own all the same.
    thread_local std::string f, t;
    f.clear();
    t.clear();
    appendnamebytes(f, from);
    appendnamebytes(t, to);
    if (f.empty() || t.empty() || f.find('\0') != std::string::npos || t.find('\0') != std::string::npos) return false;
    if (!exactbytes(from) || !exactbytes(to)) return false;
    hook(movestep::start, f, t);
    // The one lookup of a move: the item must still be the one the caller knows, so another item
    // that took its name is not moved. Nothing on POSIX renames by identity: another program that
    // swaps the item in the moment between this look and the rename still has its own moved.
    struct stat st;
    if (expect.known() || note) {
        if (lstat(f.c_str(), &st) != 0) return false;
        if (expect.known() && idof(st) != expect) return false;
        if (note) note->id = idof(st);
    }
    switch (renamenoreplace(f, t)) {
    case 0:
        return true;
    case EEXIST:
        return renamecase(f, t, note);
    case EXDEV:
        return moveacross(f, t, expect, note);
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
