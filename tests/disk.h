// Test helpers over real disks: a picture of a folder tree, records built by hand, and mounts that
// go away with their guard.
#pragma once

#include <dirent.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "items.h"
#include "platform.h"

// Every entry below root, by its path relative to root: "rel/" for a folder, "rel=contents" for a
// file, "rel->target" for a link, "rel=(special)" for anything else. A test compares the whole
// picture, so a file that vanished, a copy left behind or an overwritten file all show.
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

inline std::set<std::string> picture(const std::string& root) {
    std::set<std::string> out;
    pictureinto(root, {}, out);
    return out;
}

// A record as collection makes it for a url, with the identity of the item there now.
inline fileinfo itemof(std::u16string url, bool folder) {
    fileinfo f;
    plat::classify(url, &f.id);
    f.path = plat::dirpart(url);
    f.filename = plat::namepart(url);
    f.type = folder ? 0 : 1;
    if (!folder) f.extension = plat::extpart(url);
    f.url = std::move(url);
    return f;
}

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
