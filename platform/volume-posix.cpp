// What the file system holding a folder makes of names, on POSIX: asked of the kernel, and of the
// names themselves where a FUSE program gives no type.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <cctype>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"

namespace plat {

namespace {

constexpr long fatmagic = 0x4d44;          // vfat and msdos
constexpr long exfatmagic = 0x2011BAB0;
constexpr long ntfsmagic = 0x5346544e;     // the old read-only driver
constexpr long ntfs3magic = 0x7366746e;
constexpr long fusemagic = 0x65735546;

bool hasletter(const std::string& name) {
    for (const unsigned char c : name)
        if (std::isalpha(c)) return true;
    return false;
}

std::string swapcase(std::string name) {
    for (char& c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        c = static_cast<char>(std::islower(u) ? std::toupper(u) : std::tolower(u));
    }
    return name;
}

// Whether the entry, spelled in the other case, is found as the same entry.
bool samebothways(const std::string& folder, const std::string& name, const struct stat& own) {
    struct stat other;
    const std::string spelled = folder + "/" + swapcase(name);
    return lstat(spelled.c_str(), &other) == 0 && other.st_dev == own.st_dev && other.st_ino == own.st_ino;
}

// A FUSE program says nothing of its file system's kind: an entry of the folder with a letter in
// its name is looked up in the other case. A folder with no such entry is taken as keeping case.
bool foldsbyprobe(const std::string& folder, dev_t dev) {
    DIR* d = opendir(folder.c_str());
    if (!d) return false;
    bool folds = false;
    for (int looked = 0; looked < 8;) {
        const dirent* e = readdir(d);
        if (!e) break;
        const std::string name = e->d_name;
        if (name == "." || name == ".." || !hasletter(name)) continue;
        ++looked;
        struct stat own;
        if (lstat((folder + "/" + name).c_str(), &own) != 0 || own.st_dev != dev) continue;
        folds = samebothways(folder, name, own);
        break;
    }
    closedir(d);
    return folds;
}

namerules decide(const std::string& folder, const struct stat& st) {
    namerules r;
    struct statfs fs;
    if (statfs(folder.c_str(), &fs) != 0) return r;
    const long type = static_cast<long>(fs.f_type);
    if (type == fatmagic || type == exfatmagic) {
        r.foldscase = r.windowsnames = r.unitlimit = true;
    } else if (type == ntfsmagic || type == ntfs3magic) {
        // The kernel's NTFS keeps case unless told otherwise; Windows reads what it writes.
        r.windowsnames = r.unitlimit = true;
    } else if (type == fusemagic && foldsbyprobe(folder, st.st_dev)) {
        // A FUSE file system that folds case is one of Windows' own (exFAT, FAT, NTFS with
        // ignore_case): the names Windows refuses would be unreadable there.
        r.foldscase = r.windowsnames = r.unitlimit = true;
    }
    return r;
}

}  // namespace

namerules volumerules(std::u16string_view folder) {
    std::string bytes;
    appendnamebytes(bytes, withoutseparators(folder, posixrules));
    if (bytes.empty()) bytes = "/";
    struct stat st;
    if (stat(bytes.c_str(), &st) != 0) return {};
    // Once per volume: a million lines in a thousand folders ask it a thousand times.
    static std::mutex guard;
    static std::vector<std::pair<dev_t, namerules>> known;
    {
        std::lock_guard<std::mutex> hold(guard);
        for (const auto& [dev, rules] : known)
            if (dev == st.st_dev) return rules;
    }
    const namerules r = decide(bytes, st);
    std::lock_guard<std::mutex> hold(guard);
    if (known.size() >= 64) known.clear();
    known.emplace_back(st.st_dev, r);
    return r;
}

}  // namespace plat
