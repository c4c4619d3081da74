// The steps of a move on POSIX (renames that never replace, with their FUSE fallbacks, copies across
// file systems), directory creation, path queries and the executable's path.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "move-steps.h"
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

void hook(movestep step, const std::string& first, const std::string& second) { steps::hook(step, first, second); }

#ifndef STATX_MNT_ID_UNIQUE
#define STATX_MNT_ID_UNIQUE 0x00004000U  // Linux 6.8: a mount's identity that is never given again
#endif

bool same(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// One look at an item (a link itself, not what it leads to), by its name in the folder (AT_FDCWD:
// the name is the whole path), and the mount it is on where the system tells a mount identity
// that is never reused (0 otherwise).
bool lookin(int folder, const char* name, struct stat& st, std::uint64_t& mount) {
    struct statx sx;
    if (statx(folder, name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_MNT_ID_UNIQUE, &sx) != 0) {
        mount = 0;
        return fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
    st = {};
    st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    st.st_ino = sx.stx_ino;
    st.st_mode = sx.stx_mode;
    st.st_nlink = sx.stx_nlink;
    st.st_uid = sx.stx_uid;
    st.st_gid = sx.stx_gid;
    st.st_size = static_cast<off_t>(sx.stx_size);
    st.st_blocks = static_cast<blkcnt_t>(sx.stx_blocks);
    st.st_atim = {sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec};
    st.st_mtim = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec};
    st.st_ctim = {sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec};
    mount = (sx.stx_mask & STATX_MNT_ID_UNIQUE) ? sx.stx_mnt_id : 0;
    return true;
}

bool look(const std::string& path, struct stat& st, std::uint64_t& mount) { return lookin(AT_FDCWD, path.c_str(), st, mount); }

// Whether the item at the path is on a FUSE file system. Such a file system's own program receives
// the no-replace flag, and not every one honours it: exfat-fuse 1.4 on Debian 13 accepts it and
// replaces the target all the same. Its answer is not trusted, so the ways that rely on nothing but
// the kernel are taken there. The answer is kept per mount, by the identity the system never gives
// to another mount; where the system has no such identity, the file system is asked every time (a
// path, or a device number, may belong to another file system later).
bool onfuse(const std::string& path, std::uint64_t mount) {
    constexpr long fusemagic = 0x65735546;
    thread_local std::vector<std::pair<std::uint64_t, bool>> known;
    if (mount)
        for (const auto& [m, answer] : known)
            if (m == mount) return answer;
    struct statfs fs;
    const bool answer = statfs(folderof(path).c_str(), &fs) == 0 && static_cast<long>(fs.f_type) == fusemagic;
    if (mount) {
        if (known.size() >= 64) known.clear();
        known.emplace_back(mount, answer);
    }
    return answer;
}

// The error numbers by which a file system says it has no no-replace rename (NFS, FUSE).
bool noflag(int e) { return e == EINVAL || e == ENOSYS || e == EOPNOTSUPP; }

// The error numbers by which a file system says it has no hard links (exFAT and FAT over FUSE).
bool nolinks(int e) { return e == EPERM || e == ENOSYS || e == EOPNOTSUPP || e == EMLINK; }

// The move's failure when the item it found was not the one it looked at (another program swapped
// or saved over it meanwhile).
constexpr int changed = ESTALE;

int renamenoreplace(const std::string& from, const std::string& to, const struct stat& st, bool fuse);
bool back(const std::string& aside, const std::string& path);

// The bytes of an open file into a new file of the given name, created exclusively. False when
// the name is taken or anything falls short (the new file then goes again).
bool savedata(int in, const std::string& path) {
    const int out = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) return false;
    std::vector<char> buffer(1 << 16);
    bool ok = true;
    for (off_t at = 0;;) {
        const ssize_t n = pread(in, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = pwrite(out, buffer.data() + done, static_cast<std::size_t>(n - done), at + done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) ok = false;
            else done += w;
        }
        if (!ok) break;
        at += n;
    }
    if (fsync(out) != 0) ok = false;
    if (close(out) != 0) ok = false;
    if (!ok) unlink(path.c_str());
    return ok;
}

// The hidden name under which FUSE keeps the open file, replaced while open, in its folder
// (".fuse_hidden..."); empty when there is none. Looked up, not opened: an open would break the
// move's own lease on the file.
std::string hiddenname(int fd, const std::string& folder) {
    struct stat own;
    if (fstat(fd, &own) != 0) return {};
    DIR* d = opendir(folder.c_str());
    if (!d) return {};
    std::string found;
    while (const dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, ".fuse_hidden", 12) != 0) continue;
        const std::string path = folder + "/" + e->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && same(st, own)) {
            found = path;
            break;
        }
    }
    closedir(d);
    return found;
}

// A handle from which the bytes of the open file can be read: the handle itself where it reads.
// fusefat 0.1a reads through no handle that was open while the file was written, but FUSE keeps a
// file replaced while open under a hidden name in its folder (".fuse_hidden..."), and a handle
// opened there afresh reads it. -1 when there is none; a fresh handle is the caller's to close.
int readable(int fd, const std::string& folder, bool& fresh) {
    fresh = false;
    char byte;
    if (pread(fd, &byte, 1, 0) >= 0) return fd;
    struct stat own;
    if (fstat(fd, &own) != 0) return -1;
    DIR* d = opendir(folder.c_str());
    if (!d) return -1;
    int found = -1;
    while (const dirent* e = readdir(d)) {
        if (std::strncmp(e->d_name, ".fuse_hidden", 12) != 0) continue;
        const std::string path = folder + "/" + e->d_name;
        const int in = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (in >= 0 && fstat(in, &st) == 0 && same(st, own) && st.st_size == own.st_size) {
            found = in;
            fresh = true;
            break;
        }
        if (in >= 0) close(in);
    }
    closedir(d);
    return found;
}

// The data written into a replaced placeholder, held open by the handle, into a new file of the
// given name; false when it cannot be read or the name is taken.
bool savewritten(int fd, const std::string& to, const std::string& path) {
    bool fresh;
    const int in = readable(fd, folderof(to), fresh);
    if (in < 0) return false;
    const bool ok = savedata(in, path);
    if (fresh) close(in);
    return ok;
}

// A write lease on our placeholder: any other program's open of it then waits until the move lets
// go, and the move sees that it came. The system tells the holder of a broken lease by a signal,
// SIGIO unless told otherwise, which would end the program: it is told SIGURG, which the program
// ignores, and once the lease is held, no one at all. False where the file system or the system
// gives no lease; EAGAIN then means another program holds the file open already.
bool takelease(int fd) {
    if (fcntl(fd, F_SETSIG, SIGURG) != 0 || fcntl(fd, F_SETLEASE, F_WRLCK) != 0) return false;
    fcntl(fd, F_SETOWN, 0);
    return true;
}

// Whether no other program may write into the leased placeholder: nobody opened it, or only
// readers did, who are let in (the lease turns into a read lease) since they cannot put data there.
// A program that opened it to write (an editor saving a new file under the name) waits for the
// lease: the name is theirs.
bool stillsole(int fd) {
    int lease = fcntl(fd, F_GETLEASE);
    if (lease == F_RDLCK && fcntl(fd, F_SETLEASE, F_RDLCK) == 0) lease = fcntl(fd, F_GETLEASE);
    return lease == F_WRLCK || lease == F_RDLCK;
}

// Data another program wrote into a placeholder without a lease just before the rename replaced
// it: the move is undone as if that program had taken the name first. The item goes back to its
// own name and their data takes the target's name (or, where that was taken once more, a name
// beside it). The error number of the move: 0 where the item could not go back and keeps the name.
int givewritten(int fd, const std::string& from, const std::string& to, const struct stat& st) {
    struct stat moved;
    const bool undone = lstat(to.c_str(), &moved) == 0 && same(moved, st) && back(to, from);
    if (!undone || !savewritten(fd, to, to)) savewritten(fd, to, steps::asidename(to));
    return undone ? changed : 0;
}

// A program whose open came while the rename ran waits for the lease on the placeholder that the
// rename replaced, which FUSE keeps under a hidden name while the move holds it open: the move is
// undone as if that program had taken the name first. The item goes back to its own name, and the
// placeholder to the target's name (never replacing), before the program is let in, so that what
// it writes there keeps a name. The error number of the move: 0 where the item could not go back.
int givename(int fd, const std::string& from, const std::string& to, const struct stat& st) {
    struct stat moved;
    if (lstat(to.c_str(), &moved) != 0 || !same(moved, st) || !back(to, from)) return 0;
    const std::string hidden = hiddenname(fd, folderof(to));
    if (!hidden.empty()) back(hidden, to);
    return changed;
}

// The target's name claimed by an empty item of our own, created exclusively: a folder, or a file
// held open read-only (a lease that readers break turns into a read lease only on a handle that
// does not write). The error number; fd is -1 for a folder.
int claim(const std::string& to, bool folder, int& fd, struct stat& claimed) {
    fd = -1;
    if (folder ? mkdir(to.c_str(), 0700) != 0 : (fd = open(to.c_str(), O_CREAT | O_EXCL | O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0600)) < 0)
        return errno;
    if (lstat(to.c_str(), &claimed) == 0) return 0;
    if (fd >= 0) close(fd);
    return EEXIST;
}

// Without a no-replace rename, the target's name is first claimed by an empty item of our own,
// created exclusively (a folder for a folder, a file for a file), and the source is then renamed
// onto it: a plain rename replaces nothing but that placeholder. A folder placeholder that got
// contents meanwhile makes the rename fail (the system refuses to replace a folder that is not
// empty), and an empty folder replaced holds nothing to lose. A file placeholder is held under a
// write lease (see takelease): a program that opens it to write, as one that creates every name
// the moment it appears does, waits, and the move leaves the name to it and fails as if it had
// taken the name first; its open then goes on into the placeholder, which is now its file. An
// open that comes while the rename itself runs waits on the placeholder that the rename replaced,
// and the move gives the name back (see givename). What is left is an open that found the
// placeholder by its name before the rename and reaches the lease only after the move's last look
// at it. Where the file system gives no lease, the placeholder stays open unleased: data another
// program wrote into it just before the rename is still there once the rename has replaced it
// (see givewritten). When the rename fails, the placeholder is removed only while it is still
// ours, empty and opened by no one else.
int claimrename(const std::string& from, const std::string& to, const struct stat& st) {
    const bool folder = S_ISDIR(st.st_mode);
    int fd;
    struct stat claimed;
    if (const int e = claim(to, folder, fd, claimed)) return e;
    hook(movestep::claimed, from, to);
    const bool leased = fd >= 0 && takelease(fd);
    // Another program opened the placeholder before the lease could be taken: it is theirs.
    if (fd >= 0 && !leased && errno == EAGAIN) {
        close(fd);
        return EEXIST;
    }
    // Written to: another size, or (where the file system keeps fine times) another time.
    const auto written = [&] {
        struct stat now;
        return fd >= 0 && fstat(fd, &now) == 0 && (now.st_size != 0 || !sametime(now.st_mtim, claimed.st_mtim));
    };
    const auto ours = [&] {
        struct stat now;
        return lstat(to.c_str(), &now) == 0 && same(now, claimed) &&
               (folder ? S_ISDIR(now.st_mode) : S_ISREG(now.st_mode) && now.st_size == 0) && !written() &&
               (!leased || stillsole(fd));
    };
    int e = EEXIST;
    if (ours()) {
        hook(movestep::replacing, from, to);
        // The last look at the lease, as near to the rename as it can be.
        const bool sole = !leased || stillsole(fd);
        if (sole && rename(from.c_str(), to.c_str()) == 0) {
            // A lease broken now was broken by an open that came during the rename.
            const int moved = leased ? (fcntl(fd, F_GETLEASE) == F_UNLCK ? givename(fd, from, to, st) : 0)
                              : written() ? givewritten(fd, from, to, st)
                                          : 0;
            if (fd >= 0) close(fd);
            return moved;
        }
        e = !sole || errno == ENOTEMPTY ? EEXIST : errno;
    }
    const bool mine = ours();
    // Closing lets go of the lease: a program waiting for it opens the placeholder, which stays.
    if (fd >= 0) close(fd);
    if (!mine) return e;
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

// Takes the item at the path aside to a fresh name of the move's own, in one atomic step, so that
// what was taken can be looked at before anything is removed: a name is never removed on the
// strength of an earlier look. The fresh name is empty unless something was taken.
std::string takeaside(const std::string& path, bool fuse) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string aside = steps::asidename(path);
        struct stat st;
        if (fuse) {
            // No no-replace rename there: the fresh name, the program's own, is looked at first.
            if (lstat(aside.c_str(), &st) == 0) continue;
            if (rename(path.c_str(), aside.c_str()) == 0) return aside;
        } else {
            if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) return aside;
            if (errno == EEXIST) continue;
            if (noflag(errno)) return takeaside(path, true);
        }
        return {};
    }
    return {};
}

// What was taken aside goes back to its name, never replacing, and is looked at there: false
// when it stays under the fresh name (that name was taken once more).
bool back(const std::string& aside, const std::string& path) {
    const steps::undoing quiet;
    struct stat st, now;
    std::uint64_t mount;
    if (!look(aside, st, mount)) return false;
    return renamenoreplace(aside, path, st, onfuse(aside, mount)) == 0 && lstat(path.c_str(), &now) == 0 && same(now, st);
}

// ntfs-3g has no no-replace rename but has hard links: the item gets the target's name by a link,
// which never replaces, and the source's name goes. That name is not simply unlinked: a program
// that saved a new version onto it meanwhile (a new file renamed onto the name) would lose it. The
// name is first taken aside; only the item just linked is removed there, and anything else goes
// back to the name. What the link made is checked too: an item another program swapped onto the
// source's name before the link loses its extra name again.
int linkmove(const std::string& from, const std::string& to, const struct stat& st) {
    if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) != 0) return errno;
    struct stat now;
    if (lstat(to.c_str(), &now) != 0) return changed;
    if (!same(now, st)) {
        if (now.st_nlink > 1) unlink(to.c_str());
        return changed;
    }
    hook(movestep::taking, from, to);
    const std::string aside = takeaside(from, true);
    if (aside.empty()) {
        // The source's name is gone: another program moved it away meanwhile; the item keeps the
        // name it has there, and the target's name goes again.
        if (lstat(to.c_str(), &now) == 0 && same(now, st) && now.st_nlink > 1) unlink(to.c_str());
        return changed;
    }
    struct stat taken;
    if (lstat(aside.c_str(), &taken) == 0 && same(taken, st) && taken.st_nlink > 1) {
        unlink(aside.c_str());
        return 0;
    }
    // A new version took the source's name: it goes back there. The old one, which that program
    // replaced, leaves the target's name again, as a copy across file systems does.
    back(aside, from);
    if (lstat(to.c_str(), &now) == 0 && same(now, st)) unlink(to.c_str());
    return changed;
}

// A rename that never replaces, as an error number (0 on success). Never a look-then-rename: that
// races. File systems without the no-replace flag get a hard link for a file, which is just as
// atomic about the target, or, where hard links are refused too, and for a folder, a placeholder
// claimed first. The policy looks at what arrived afterwards.
int renamenoreplace(const std::string& from, const std::string& to, const struct stat& st, bool fuse) {
    if (!fuse) {
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
        if (!noflag(errno)) return errno;
    }
    if (!S_ISDIR(st.st_mode)) {
        const int e = linkmove(from, to, st);
        if (!nolinks(e)) return e;
    }
    // FAT through fusefat loses a folder's contents when the folder is renamed or moved (seen with
    // fusefat 0.1a): a folder there is refused, as a folder across file systems is.
    if (S_ISDIR(st.st_mode) && fstypeof(st.st_dev) == "fuse.fusefat") return EPERM;
    return claimrename(from, to, st);
}

// Whether the two paths name one folder's entry in two letter cases: the same folder, and names
// that differ but are equal once lowered.
bool caseonly(const std::string& from, const std::string& to) {
    const std::size_t k = from.rfind('/');
    const std::size_t start = k == std::string::npos ? 0 : k + 1;
    if (to.size() < start || to.compare(0, start, from, 0, start) != 0 || to.find('/', start) != std::string::npos)
        return false;
    // Names of plain ASCII, as most are, are compared as they are: every move asks.
    const auto plain = [](std::string_view s) {
        return std::all_of(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
    };
    const std::string_view x = std::string_view(from).substr(start), y = std::string_view(to).substr(start);
    if (plain(x) && plain(y)) {
        return x != y && x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](char a, char b) {
                   return lowerunit(char16_t(a)) == lowerunit(char16_t(b));
               });
    }
    const std::u16string a = namefrombytes(std::string_view(from).substr(start));
    const std::u16string b = namefrombytes(std::string_view(to).substr(start));
    if (a == b || a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerunit(a[i]) != lowerunit(b[i])) return false;
    return true;
}

// Whether the folder lists one entry under the name in any letter case: the file system takes the
// spellings for one entry (in whatever spelling it lists it: lowntfs-3g with ignore_case lists
// names lowered). Two entries (hard links, or two files on a file system that tells letter case
// apart) are two names, whatever their identities; one entry may show two identities, as
// exfat-fuse and fusefat give each spelling its own inode number.
bool oneentry(const std::string& from) {
    const std::size_t k = from.rfind('/');
    const std::string folder = k == std::string::npos ? std::string(".") : k == 0 ? std::string("/") : from.substr(0, k);
    const auto lowered = [](std::string_view bytes) {
        std::u16string text = namefrombytes(bytes);
        for (char16_t& c : text) c = lowerunit(c);
        return text;
    };
    const std::u16string name = lowered(std::string_view(from).substr(k + 1));
    DIR* d = opendir(folder.c_str());
    if (!d) return false;
    int seen = 0;
    while (const dirent* e = readdir(d))
        if (lowered(e->d_name) == name) ++seen;
    closedir(d);
    return seen == 1;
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

// The error numbers by which a file system says it cannot keep what was asked of it.
bool cannothold(int e) { return e == EPERM || e == ENOSYS || e == EOPNOTSUPP; }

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
    // A file that ends in a hole gets its length; a file system that cannot set a length (FAT over
    // FUSE) gets the last byte, a zero, written instead.
    struct stat now;
    if (fstat(out, &now) != 0) return false;
    if (now.st_size != st.st_size && ftruncate(out, st.st_size) != 0 &&
        (now.st_size > st.st_size || !writeall(out, "", 1, st.st_size - 1)))
        return false;
    if (!hooked) hook(movestep::copying, source, target);
    // Keep the owner where we may (as root); where we may not, a set-id bit must not pass to a
    // copy that now belongs to someone else. What the target cannot hold (FAT keeps no owner and
    // no permission bits, and FAT over FUSE refuses to be asked) is left behind, as mv does: the
    // copy keeps the bits it was made with, which let none but its owner in.
    mode_t mode = st.st_mode & 07777;
    if (fchown(out, st.st_uid, st.st_gid) != 0) mode &= ~mode_t(S_ISUID | S_ISGID);
    if (fchmod(out, mode) != 0 && !cannothold(errno)) return false;
    copyattributes(in, out);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (futimens(out, times) != 0 && !cannothold(errno)) return false;
    if (fsync(out) != 0) return false;
    return fstat(out, &now) == 0 && now.st_size == st.st_size;
}

// Across file systems: a regular file is copied; anything else (a folder, a link, a device) is
// refused. The copy holds only when the source did not change while it was copied.
bool copyacross(const std::string& from, const std::string& to, struct stat& st, movenote* note) {
    if (!S_ISREG(st.st_mode)) return false;
    const int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return false;
    struct stat opened;
    if (fstat(in, &opened) != 0 || !same(opened, st) || !settle(in, opened)) {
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
    if (close(out) != 0) ok = false;
    if (ok) {
        // The new name must be on disk before the old one goes.
        const int dir = open(folderof(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            if (fsync(dir) != 0 && errno != EINVAL) ok = false;
            close(dir);
        }
    }
    struct stat then;
    ok = ok && fstat(in, &then) == 0 && unchanged(opened, then);
    close(in);
    if (!ok) unlink(to.c_str());
    // What the source's removal checks: the item as it was copied.
    st = opened;
    return ok;
}

}  // namespace

namespace steps {

bool topath(std::u16string_view path, syspath& out) {
    out.clear();
    appendnamebytes(out, path);
    return out.find('\0') == std::string::npos && exactbytes(path);
}

std::u16string frompath(const syspath& path) { return namefrombytes(path); }

unsigned long processid() { return static_cast<unsigned long>(getpid()); }

bool look(const syspath& from, looked& source) {
    std::uint64_t mount = 0;
    if (!plat::look(from, source.st, mount)) return false;
    source.id = plat::idof(source.st);
    source.fuse = onfuse(from, mount);
    return true;
}

heldfolders::~heldfolders() {
    for (const auto& [path, fd] : open) close(fd);
}

int heldfolders::of(const syspath& path, std::size_t& name) {
    const std::size_t k = path.rfind('/');
    if (k == std::string::npos) return -1;
    name = k + 1;
    const std::string_view folder(path.data(), k == 0 ? 1 : k);
    // Most moves of a batch are in the folder of the move before.
    for (auto at = open.rbegin(); at != open.rend(); ++at)
        if (at->first == folder) return at->second;
    // A batch over many folders holds a few dozen; a folder of its own comes first.
    if (open.size() >= 64) return -1;
    const int fd = ::open(std::string(folder).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    open.emplace_back(folder, fd);
    return fd;
}

void hold(heldfolders& folders, const syspath& from, const syspath& to, heldplaces& places) {
    places.fromdir = folders.of(from, places.fromname);
    places.todir = places.fromdir < 0 ? -1 : folders.of(to, places.toname);
}

bool look(const syspath& from, const heldplaces& places, looked& source) {
    if (places.todir < 0) return look(from, source);
    std::uint64_t mount = 0;
    if (!lookin(places.fromdir, from.c_str() + places.fromname, source.st, mount)) return false;
    source.id = plat::idof(source.st);
    source.fuse = onfuse(from, mount);
    return true;
}

// The system's no-replace rename by the two names in their folders; what it cannot do so (a file
// system without the flag, FUSE) goes the way of every move.
result rename(const syspath& from, const syspath& to, const heldplaces& places, looked& source) {
    if (places.todir < 0 || source.fuse) return rename(from, to, source);
    if (renameat2(places.fromdir, from.c_str() + places.fromname, places.todir, to.c_str() + places.toname, RENAME_NOREPLACE) == 0)
        return result::done;
    switch (errno) {
    case EEXIST:
        return result::exists;
    case EXDEV:
        return result::across;
    default:
        return noflag(errno) ? rename(from, to, source) : result::failed;
    }
}

landing arrived(const syspath& from, const syspath& to, const heldplaces& places, const looked& source) {
    if (places.todir < 0) return arrived(from, to, source);
    struct stat now;
    return fstatat(places.todir, to.c_str() + places.toname, &now, AT_SYMLINK_NOFOLLOW) != 0 || same(now, source.st)
               ? landing::arrived
               : landing::wrong;
}

void letgo(looked&) {}

bool plainrename(const looked& source) { return !source.fuse; }

bool caseonly(const syspath& from, const syspath& to) { return plat::caseonly(from, to); }

bool sameentry(const syspath& from, const syspath& to, const looked& source) {
    struct stat b;
    return lstat(to.c_str(), &b) == 0 && (b.st_mode & S_IFMT) == (source.st.st_mode & S_IFMT) && oneentry(from);
}

// A rename that the system reports done made the name as it was given: a file system that folds
// case refuses a no-replace rename onto the other spelling instead.
bool spelled(const syspath&) { return true; }

result rename(const syspath& from, const syspath& to, looked& source) {
    switch (renamenoreplace(from, to, source.st, source.fuse)) {
    case 0:
        return result::done;
    case EEXIST:
        return result::exists;
    case EXDEV:
        return result::across;
    case changed:
        return result::changed;
    default:
        return result::failed;
    }
}

// Nothing on POSIX renames by identity: the target is looked at. Where nothing is there any more,
// another program moved the item on at once; it went.
landing arrived(const syspath&, const syspath& to, const looked& source) {
    struct stat now;
    return lstat(to.c_str(), &now) != 0 || same(now, source.st) ? landing::arrived : landing::wrong;
}

bool putback(const syspath& path, const syspath& to) { return back(path, to); }

bool takeaside(const syspath& path, syspath& aside) {
    struct stat st;
    std::uint64_t mount = 0;
    if (!plat::look(path, st, mount)) return false;
    aside = plat::takeaside(path, onfuse(path, mount));
    return !aside.empty();
}

itemid idof(const syspath& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? plat::idof(st) : itemid{};
}

bool copy(const syspath& from, const syspath& to, looked& source, movenote* note) {
    return copyacross(from, to, source.st, note);
}

// The source's name is not removed on the strength of a look: it is taken aside first, and only
// the item copied is removed there; a new version found there goes back. A rename changes the
// item's change time on some file systems: the rest must hold.
bool removesource(const syspath& from, looked& source) {
    const std::string aside = plat::takeaside(from, source.fuse);
    if (aside.empty()) return false;
    struct stat taken;
    if (lstat(aside.c_str(), &taken) == 0 && same(taken, source.st) && taken.st_size == source.st.st_size &&
        sametime(taken.st_mtim, source.st.st_mtim) && unlink(aside.c_str()) == 0)
        return true;
    back(aside, from);
    return false;
}

void removecopy(const syspath& to) { unlink(to.c_str()); }

}  // namespace steps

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
