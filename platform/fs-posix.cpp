// Lookups and folder listings on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform.h"

namespace plat {

namespace {

// The path as the bytes the OS expects. A path holding a NUL cannot name anything: the OS would
// read only the part before it and so look up some other path; nor can one that the bytes would
// spell as another name.
bool osbytes(std::u16string_view path, std::string& out) {
    out.clear();
    appendnamebytes(out, path);
    return out.find('\0') == std::string::npos && exactbytes(path);
}

// What a FUSE file system's listing gives as the inode number when it keeps none of its own.
constexpr ino_t unknownino = 0xffffffffu;

}  // namespace

kind classify(std::u16string_view path, itemid* id) {
    if (id) *id = {};
    if (path.empty()) return kind::missing;
    // Trailing separators are ignored, but "/" itself is the root, not an empty path.
    path = withoutseparators(path, posixrules);
    std::string bytes;
    if (!osbytes(path, bytes)) return kind::missing;
    struct stat own;
    // A link whose target is gone still exists, and can be renamed like any file.
    if (lstat(bytes.c_str(), &own) != 0) return kind::missing;
    // The identity is the name's own item: a move renames the link, never what it leads to.
    if (id) *id = {static_cast<std::uint64_t>(own.st_dev), static_cast<std::uint64_t>(own.st_ino)};
    if (S_ISDIR(own.st_mode)) return kind::folder;
    struct stat st;
    if (S_ISLNK(own.st_mode) && stat(bytes.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kind::folder;
    return kind::file;
}

bool readfolder(std::u16string_view path, std::vector<direntry>& entries, folderid& id) {
    std::string bytes;
    int fd = osbytes(path, bytes) && !bytes.empty() ? open(bytes.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) != 0) {
        close(fd);
        fd = -1;
    }
    if (fd < 0) {
        entries.clear();
        return false;
    }
    id.dev = static_cast<std::uint64_t>(st.st_dev);
    id.ino = static_cast<std::uint64_t>(st.st_ino);
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        entries.clear();
        return false;
    }
    // The whole listing is read now and the folder closed at once, so a walk holds one folder
    // open at a time however wide the tree is. An error partway keeps what was read. The entries
    // of the last listing are written over, so their names' buffers serve again (a walk lists
    // folder after folder into the same vector); the vector is cut to this listing at the end.
    std::size_t count = 0;
    while (const dirent* e = readdir(dir)) {
        // A huge folder on a slow share takes long to list: the command hears from it as it goes.
        if ((count & 255) == 255 && checkin()) {
            closedir(dir);
            entries.clear();
            return false;
        }
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
        bool folder = e->d_type == DT_DIR;
        // The listing's inode number is the entry's own, on the folder's device. A folder entry is
        // looked up all the same: a mount point or a subvolume lists the inode it covers, on
        // another device than the one it shows. A FUSE file system without inode numbers of its
        // own lists a placeholder number, so its entries are looked up too.
        itemid entryid{id.dev, static_cast<std::uint64_t>(e->d_ino)};
        if (folder || e->d_ino == 0 || e->d_ino == unknownino) {
            struct stat own;
            entryid = fstatat(dirfd(dir), name, &own, AT_SYMLINK_NOFOLLOW) == 0
                          ? itemid{static_cast<std::uint64_t>(own.st_dev), static_cast<std::uint64_t>(own.st_ino)}
                          : itemid{};
        }
        // A link to a folder counts as a folder; some file systems tell no type at all.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat target;
            folder = fstatat(dirfd(dir), name, &target, 0) == 0 && S_ISDIR(target.st_mode);
        }
        if (count == entries.size()) entries.emplace_back();
        direntry& d = entries[count++];
        d.folder = folder;
        d.id = entryid;
        // A plain ASCII name converts unit for unit.
        const std::size_t length = std::strlen(name);
        d.name.resize(length);
        for (std::size_t i = 0; i < length; ++i) {
            const unsigned char c = static_cast<unsigned char>(name[i]);
            if (c >= 0x80) {
                namefrombytes(std::string_view(name, length), d.name);
                break;
            }
            d.name[i] = char16_t(c);
        }
    }
    closedir(dir);
    entries.resize(count);
    return true;
}

}  // namespace plat
