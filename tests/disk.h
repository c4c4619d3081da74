// Test helpers over real disks: a picture of a folder tree, records built by hand, and mounts that
// go away with their guard.
#pragma once

#ifndef _WIN32
#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "items.h"
#include "platform.h"
#include "tree.h"

// Every entry below root, by its path relative to root: "rel/" for a folder, "rel=contents" for a
// file, "rel->target" for a link, "rel=(special)" for anything else. A test compares the whole
// picture, so a file that vanished, a copy left behind or an overwritten file all show.
#ifdef _WIN32
// On Windows the relative paths still use "/" (so one expectation serves both systems).
inline void pictureinto(const std::string& root, const std::string& rel, std::set<std::string>& out) {
    std::string native = rel;
    for (char& c : native)
        if (c == '/') c = '\\';
    const std::string p = rel.empty() ? root : root + "\\" + native;
    std::set<std::string> folders;
    WIN32_FIND_DATAW data;
    const HANDLE h = FindFirstFileW((widepath(p) + L"\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring wide = data.cFileName;
        if (wide == L"." || wide == L"..") continue;
        const std::string name = plat::namebytes(std::u16string(wide.begin(), wide.end()));
        const std::string r = rel.empty() ? name : rel + "/" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.insert(r + "/");
            folders.insert(r);
            continue;
        }
        std::string contents;
        const HANDLE f = CreateFileW(widepath(p + "\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            char buffer[4096];
            DWORD n = 0;
            while (ReadFile(f, buffer, sizeof buffer, &n, nullptr) && n > 0) contents.append(buffer, n);
            CloseHandle(f);
        }
        out.insert(r + "=" + contents);
    } while (FindNextFileW(h, &data));
    FindClose(h);
    for (const std::string& r : folders) pictureinto(root, r, out);
}
#else
inline void pictureinto(const std::string& root, const std::string& rel, std::set<std::string>& out) {
    const std::string p = rel.empty() ? root : root + "/" + rel;
    DIR* d = opendir(p.c_str());
    if (!d) return;
    std::set<std::string> names;
    while (dirent* e = readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
    closedir(d);
    for (const std::string& name : names) {
        const std::string r = rel.empty() ? name : rel + "/" + name;
        const std::string q = root + "/" + r;
        struct stat st;
        if (lstat(q.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            out.insert(r + "/");
            pictureinto(root, r, out);
        } else if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = readlink(q.c_str(), target, sizeof target);
            out.insert(r + "->" + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0));
        } else if (!S_ISREG(st.st_mode)) {
            out.insert(r + "=(special)");  // a fifo would block a read
        } else {
            std::ifstream in(q, std::ios::binary);
            out.insert(r + "=" + std::string(std::istreambuf_iterator<char>(in), {}));
        }
    }
}

#endif

inline std::set<std::string> picture(const std::string& root) {
    std::set<std::string> out;
    pictureinto(root, {}, out);
    return out;
}

// Whether the path's last part is a name under which a move holds an item aside, on every system
// alike: one a user sees (no leading dot) that names the program and the item itself
// ("quillory-1234-5-report.txt").
inline bool asidenamefor(const std::string& path, const std::string& name) {
    const std::string last = path.substr(path.find_last_of("/\\") + 1);
    const std::string ending = "-" + name;
    return last.rfind("quillory-", 0) == 0 && last.size() > ending.size() &&
           last.compare(last.size() - ending.size(), ending.size(), ending) == 0;
}

// The move hook for the length of one test: whatever a test sets is gone when the guard goes,
// also after a failed assertion.
struct hookguard {
    explicit hookguard(plat::movehook hook) { plat::setmovehook(std::move(hook)); }
    ~hookguard() { plat::setmovehook({}); }
    hookguard(const hookguard&) = delete;
    hookguard& operator=(const hookguard&) = delete;
};

// A record as collection makes it for a url, with the identity of the item there now.
inline fileinfo itemof(std::u16string url, bool folder) {
    fileinfo f;
    plat::classify(url, &f.id);
    f.path = plat::dirpart(url);
    f.type = folder ? 0 : 1;
    const std::size_t name = plat::namepart(url).size();
    const std::size_t ext = folder ? 0 : plat::extpart(url).size();
    f.url = std::move(url);
    f.setname(name, ext);
    return f;
}

#ifndef _WIN32
inline dev_t deviceof(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

// A mount over an existing folder, undone when the guard goes. Declare it after the tree that
// holds the folder, so that it is gone before the tree is wiped.
class mounted {
public:
    // A fresh tmpfs with the given options ("size=64k").
    static mounted tmpfs(const std::string& dir, const std::string& options) {
        return mounted(dir, mount("tmpfs", dir.c_str(), "tmpfs", 0, options.c_str()) == 0);
    }
    // The folder bound onto itself and made read-only, which holds also for root.
    static mounted readonly(const std::string& dir) {
        if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return mounted(dir, false);
        mounted m(dir, true);
        if (mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) m.undo();
        return m;
    }
    mounted(mounted&& other) noexcept : dir(std::move(other.dir)), done(other.done) { other.done = false; }
    mounted(const mounted&) = delete;
    mounted& operator=(const mounted&) = delete;
    ~mounted() { undo(); }
    bool ok() const { return done; }

private:
    mounted(std::string dir, bool done) : dir(std::move(dir)), done(done) {}
    void undo() {
        if (done) umount2(dir.c_str(), MNT_DETACH);
        done = false;
    }
    std::string dir;
    bool done;
};

// Whether an entry of a picture is a file FUSE hid because it was replaced or removed while open
// (".fuse_hidden..."): FUSE removes it once the last handle closes.
inline bool hiddenbyfuse(const std::string& entry) {
    return entry.compare(0, 12, ".fuse_hidden") == 0 || entry.find("/.fuse_hidden") != std::string::npos;
}

// A FUSE file system on an image inside a test's tree (NTFS through ntfs-3g, also case-insensitive
// through lowntfs-3g's ignore_case; exFAT through exfat-fuse on a loop device; FAT through
// fusefat), mounted on the tree's folder "fs", and gone with its guard. Declare it after the tree.
// When it cannot be had, reason() says why, for the test's skip message.
class fusefs {
public:
    enum class type { ntfs, ntfsnocase, exfat, fat };

    fusefs(const std::string& root, type kind) : kind(kind), dir(root + "/fs"), image(root + "/fs.img") {
        const char* tools[4][2] = {{"mkntfs", "ntfs-3g"}, {"mkntfs", "lowntfs-3g"}, {"mkfs.exfat", "mount.exfat-fuse"},
                                   {"mkfs.fat", "fusefat"}};
        const int k = static_cast<int>(kind);
        if (access("/dev/fuse", R_OK | W_OK) != 0) {
            why = "no usable /dev/fuse here";
            return;
        }
        for (const char* tool : tools[k])
            if (!run("command -v " + std::string(tool) + " >/dev/null 2>&1")) {
                why = std::string(tool) + " is not installed";
                return;
            }
        mkdir(dir.c_str(), 0755);
        bool made = run("truncate -s 32M '" + image + "'");
        switch (kind) {
        case type::ntfs:
            made = made && run("mkntfs -F -f -q '" + image + "' >/dev/null 2>&1") && run("ntfs-3g '" + image + "' '" + dir + "' >/dev/null 2>&1");
            break;
        case type::ntfsnocase:
            made = made && run("mkntfs -F -f -q '" + image + "' >/dev/null 2>&1") &&
                   run("lowntfs-3g -o ignore_case '" + image + "' '" + dir + "' >/dev/null 2>&1");
            break;
        case type::exfat:
            made = made && run("mkfs.exfat '" + image + "' >/dev/null 2>&1") && run("losetup -f --show '" + image + "' > '" + image + ".loop'");
            if (made) std::ifstream(image + ".loop") >> loop;
            made = made && !loop.empty() && run("mount.exfat-fuse '" + loop + "' '" + dir + "' >/dev/null 2>&1");
            break;
        case type::fat:
            made = made && run("mkfs.fat '" + image + "' >/dev/null 2>&1") && run("fusefat -o rw+ '" + image + "' '" + dir + "' >/dev/null 2>&1");
            break;
        }
        mounted = made && deviceof(dir) != deviceof(root);
        if (!mounted) why = "the " + name() + " image could not be made or mounted";
    }
    fusefs(const fusefs&) = delete;
    fusefs& operator=(const fusefs&) = delete;
    ~fusefs() { unmount(); }

    bool ok() const { return why.empty(); }
    const std::string& reason() const { return why; }
    // For a test that goes through several file systems: true, after saying why, when this one
    // cannot be had and is passed over.
    bool passedover() const {
        if (!ok()) std::printf("[ SKIPPED  ] %s: %s\n", name().c_str(), why.c_str());
        return !ok();
    }
    std::string name() const {
        const char* names[] = {"ntfs-3g", "lowntfs-3g ignore_case", "exfat-fuse", "fusefat"};
        return names[static_cast<int>(kind)];
    }
    std::string at(const std::string& rel = {}) const { return rel.empty() ? dir : dir + "/" + rel; }
    std::u16string u(const std::string& rel = {}) const { return plat::namefrombytes(at(rel)); }
    // The picture of a folder on the mount once FUSE has removed the files it hid. A file replaced
    // or removed while open stays as ".fuse_hidden..." until the kernel passes on its last close,
    // which may come a moment after close() returns; waits up to 5 s for those to go.
    std::set<std::string> picture(const std::string& rel = {}) const {
        std::set<std::string> out = ::picture(at(rel));
        for (int i = 0; i < 500 && hides(out); ++i) {
            usleep(10000);
            out = ::picture(at(rel));
        }
        return out;
    }

    // Unmounts and waits until the file system's program has written everything to the image.
    void unmount() {
        if (mounted && umount2(dir.c_str(), 0) != 0) umount2(dir.c_str(), MNT_DETACH);
        mounted = false;
        for (int i = 0; i < 1000 && serving(); ++i) usleep(10000);
        if (!loop.empty()) run("losetup -d '" + loop + "'");
        loop.clear();
    }
    // The names in the image's root folder as NTFS holds them (letter case as written), read
    // from the image after unmounting.
    std::set<std::string> ntfsnames() {
        unmount();
        std::set<std::string> out;
        if (!run("ntfsls -f '" + image + "' > '" + image + ".ls' 2>/dev/null")) return out;
        std::ifstream in(image + ".ls");
        for (std::string line; std::getline(in, line);)
            if (!line.empty() && line[0] != '$') out.insert(line);
        return out;
    }

private:
    static bool run(const std::string& command) { return std::system(command.c_str()) == 0; }
    static bool hides(const std::set<std::string>& entries) {
        for (const std::string& e : entries)
            if (hiddenbyfuse(e)) return true;
        return false;
    }
    // Whether a program still has the image open as its file system.
    bool serving() const {
        DIR* d = opendir("/proc");
        if (!d) return false;
        bool found = false;
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
            // A process that ends while it is read makes the read fail (ESRCH): it serves nothing.
            std::string cmdline;
            if (FILE* f = std::fopen((std::string("/proc/") + e->d_name + "/cmdline").c_str(), "rb")) {
                char buffer[4096];
                for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) cmdline.append(buffer, n);
                std::fclose(f);
            }
            if (cmdline.find(loop.empty() ? image : loop) != std::string::npos) found = true;
        }
        closedir(d);
        return found;
    }

    type kind;
    std::string dir, image, loop, why;
    bool mounted = false;
};
#else
// Windows mounts nothing for a test: the mounts never succeed, and the tests that need them say so.
class mounted {
public:
    static mounted tmpfs(const std::string&, const std::string&) { return {}; }
    static mounted readonly(const std::string&) { return {}; }
    bool ok() const { return false; }
};

class fusefs {
public:
    enum class type { ntfs, ntfsnocase, exfat, fat };
    fusefs(const std::string& root, type) : dir(root + "\\fs") {}
    bool ok() const { return false; }
    const std::string& reason() const { return why; }
    bool passedover() const {
        std::printf("[ SKIPPED  ] %s\n", why.c_str());
        return true;
    }
    std::string name() const { return "FUSE"; }
    std::string at(const std::string& rel = {}) const { return rel.empty() ? dir : dir + "\\" + rel; }
    std::u16string u(const std::string& rel = {}) const { return plat::namefrombytes(at(rel)); }
    std::set<std::string> picture(const std::string& rel = {}) const { return ::picture(at(rel)); }
    std::set<std::string> ntfsnames() { return {}; }

private:
    std::string dir;
    std::string why = "FUSE file systems are Linux's; Wine shows the Linux tree as it is";
};
#endif
