// A temporary folder tree for tests: made under $TMPDIR (or /tmp), removed with everything in it
// when the guard goes out of scope, also after a failed assertion.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform.h"

class tree {
public:
    tree() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/quillory-XXXXXX";
        if (!mkdtemp(pattern.data())) fail("mkdtemp", pattern);
        root = pattern;
    }
    ~tree() { wipe(root); }
    tree(const tree&) = delete;
    tree& operator=(const tree&) = delete;

    // The root's path as bytes, or the path of rel below it ("a/b"); rel is bytes, so a name may
    // hold any byte but "/" and NUL.
    std::string at(const std::string& rel = {}) const { return rel.empty() ? root : root + "/" + rel; }
    // The same path as the program's text (reversibly converted, so invalid bytes survive).
    std::u16string u(const std::string& rel = {}) const { return plat::namefrombytes(at(rel)); }

    // Makes the folder and every missing folder above it.
    void folder(const std::string& rel) const {
        for (std::size_t k = rel.find('/'); ; k = rel.find('/', k + 1)) {
            const std::string p = at(rel.substr(0, k));
            if (mkdir(p.c_str(), 0755) != 0 && errno != EEXIST) fail("mkdir", p);
            if (k == std::string::npos) break;
        }
    }
    // Makes a file with the given contents, and the folders above it.
    void file(const std::string& rel, const std::string& contents = {}) const {
        const std::size_t k = rel.rfind('/');
        if (k != std::string::npos) folder(rel.substr(0, k));
        const std::string p = at(rel);
        FILE* f = std::fopen(p.c_str(), "wb");
        if (!f) fail("fopen", p);
        const bool written = std::fwrite(contents.data(), 1, contents.size(), f) == contents.size();
        if (std::fclose(f) != 0 || !written) fail("write", p);
    }
    // Makes a symbolic link at rel whose target is the text given (relative or absolute).
    void link(const std::string& target, const std::string& rel) const {
        const std::string p = at(rel);
        if (symlink(target.c_str(), p.c_str()) != 0) fail("symlink", p);
    }

    // Removes a path and everything below it; folders are opened up first, so a folder a test
    // made unreadable goes too. Links are removed, never followed.
    static void wipe(const std::string& p) {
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
    }

private:
    [[noreturn]] static void fail(const char* what, const std::string& p) {
        throw std::runtime_error(std::string(what) + " " + p + ": " + std::strerror(errno));
    }

    std::string root;
};
