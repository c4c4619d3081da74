// Moves under adversity that only POSIX systems show: another program acting in the middle of a
// copy across file systems (made deterministic by the platform's move hook), FUSE file systems
// without no-replace renames or hard links, sparse files and extended attributes across file
// systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <map>
#include <thread>

#include "apply.h"
#include "disk.h"
#include "plan.h"
#include "platform.h"
#include "testhost.h"
#include "tree.h"

namespace {

std::set<std::string> entries(std::initializer_list<std::string> list) { return std::set<std::string>(list); }

plat::itemid idat(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return {};
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

std::string readall(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writefile(const std::string& path, const std::string& contents) { std::ofstream(path, std::ios::binary) << contents; }

// A fresh tmpfs in the tree's folder "other": another file system for moves across.
struct tmpfsfolder {
    explicit tmpfsfolder(const tree& t, const std::string& options = "size=16m")
        : made((t.folder("other"), true)), mount(mounted::tmpfs(t.at("other"), options)) {}
    bool made;
    mounted mount;
};

const fusefs::type fusetypes[] = {fusefs::type::ntfs, fusefs::type::ntfsnocase, fusefs::type::exfat, fusefs::type::fat};

}  // namespace

// Another program saves over the source while it is copied to another file system, by renaming a
// new version onto its name or by writing in place: the source is never removed, the copy goes,
// and what the program saved stays.
TEST(movesafety, asourcechangedduringacopyacrossstays) {
    const std::string old(3 << 20, 'o');  // more than one round of the copy buffer
    const struct {
        const char* name;
        void (*change)(const std::string& source);
        std::string expected;
    } rows[] = {
        {"a new version renamed onto the name",
         [](const std::string& source) {
             writefile(source + ".new", "new version");
             ASSERT_EQ(rename((source + ".new").c_str(), source.c_str()), 0);
         },
         "new version"},
        {"a rewrite in place of the same size",
         [](const std::string& source) {
             const int fd = open(source.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(pwrite(fd, "NEW", 3, 0), 3);
             close(fd);
         },
         "NEW" + std::string((3 << 20) - 3, 'o')},
        {"a file shortened",
         [](const std::string& source) { ASSERT_EQ(truncate(source.c_str(), 10), 0); },
         std::string(10, 'o')},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        tree t;
        tmpfsfolder other(t);
        if (!other.mount.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
        t.file("src", old);
        int calls = 0;
        hookguard h([&](plat::movestep step, std::u16string_view first, std::u16string_view) {
            if (step != plat::movestep::copying) return;
            ++calls;
            r.change(plat::namebytes(first));
        });
        plat::movenote note;
        EXPECT_FALSE(plat::movepath(t.u("src"), t.u("other/src"), idat(t.at("src")), &note));
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(note.strayed.empty());
        EXPECT_EQ(picture(t.at("other")), entries({}));
        EXPECT_EQ(readall(t.at("src")), r.expected);
    }
}

// Unchanged, the same file moves across, and the note tells the copy's identity.
TEST(movesafety, anunchangedsourcemovesacross) {
    tree t;
    tmpfsfolder other(t);
    if (!other.mount.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    t.file("src", std::string(3 << 20, 's'));
    plat::movenote note;
    ASSERT_TRUE(plat::movepath(t.u("src"), t.u("other/dst"), idat(t.at("src")), &note));
    EXPECT_EQ(note.id, idat(t.at("other/dst")));
    EXPECT_EQ(plat::querypath(t.u("src")), -1);
    EXPECT_EQ(readall(t.at("other/dst")), std::string(3 << 20, 's'));
}

// A sparse file stays sparse across file systems, and its extended attributes and ACL go along.
TEST(movesafety, acopyacrosskeepsholesandattributes) {
    tree t;
    tmpfsfolder other(t, "size=16m");
    if (!other.mount.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    const std::string src = t.at("sparse");
    {
        const int fd = open(src.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        const std::string data(8192, 'd');
        ASSERT_EQ(pwrite(fd, data.data(), data.size(), 100 << 20), 8192);
        ASSERT_EQ(ftruncate(fd, 200 << 20), 0);
        close(fd);
    }
    struct stat st;
    ASSERT_EQ(stat(src.c_str(), &st), 0);
    if (st.st_blocks * 512 > (1 << 20)) GTEST_SKIP() << "the tree's file system keeps no holes";
    ASSERT_EQ(setxattr(src.c_str(), "user.note", "kept", 4, 0), 0) << "user attributes refused";
    // An ACL where setfacl is at hand (package acl).
    std::system(("setfacl -m u:nobody:r '" + src + "' 2>/dev/null").c_str());
    char acl[256];
    const ssize_t acllength = getxattr(src.c_str(), "system.posix_acl_access", acl, sizeof acl);

    ASSERT_TRUE(plat::movepath(t.u("sparse"), t.u("other/sparse"), idat(src)));
    const std::string dst = t.at("other/sparse");
    ASSERT_EQ(stat(dst.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 200 << 20);
    EXPECT_LE(st.st_blocks * 512, 1 << 20) << "the holes were filled";
    // The data at its place, zeros on either side of it.
    std::string data(8192 + 2, 'x');
    const int fd = open(dst.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(pread(fd, data.data(), data.size(), (100 << 20) - 1), ssize_t(data.size()));
    close(fd);
    EXPECT_EQ(data, std::string(1, '\0') + std::string(8192, 'd') + std::string(1, '\0'));
    char value[16];
    EXPECT_EQ(getxattr(dst.c_str(), "user.note", value, sizeof value), 4);
    EXPECT_EQ(std::string(value, 4), "kept");
    if (acllength > 0) {
        char copied[256];
        const ssize_t copiedlength = getxattr(dst.c_str(), "system.posix_acl_access", copied, sizeof copied);
        ASSERT_EQ(copiedlength, acllength);
        EXPECT_EQ(std::string(copied, std::size_t(copiedlength)), std::string(acl, std::size_t(acllength)));
    }
}

// On file systems without no-replace renames (and, for exFAT and FAT, without hard links), files
// and folders are renamed and moved into other folders, and still nothing is ever replaced.
TEST(movesafety, fusefilesystemsrenamewithoutreplacing) {
    for (const fusefs::type type : fusetypes) {
        tree t;
        fusefs fs(t.at(), type);
        if (fs.passedover()) continue;
        SCOPED_TRACE(fs.name());
        t.file("fs/a", "A");
        t.file("fs/b", "B");
        t.file("fs/d/x", "X");
        t.folder("fs/empty");
        t.file("fs/full/y", "Y");
        t.folder("fs/deletefiles");
        const auto move = [&](const std::string& from, const std::string& to) {
            return plat::movepath(fs.u(from), fs.u(to), idat(fs.at(from)));
        };
        // Never replaced: a file, an empty folder, a full one, a file by a folder.
        EXPECT_FALSE(move("a", "b"));
        EXPECT_FALSE(move("a", "empty"));
        EXPECT_FALSE(move("d", "empty"));
        EXPECT_FALSE(move("d", "full"));
        EXPECT_FALSE(move("d", "b"));
        EXPECT_FALSE(move("d", "d/inside"));
        EXPECT_EQ(picture(fs.at()), entries({"a=A", "b=B", "d/", "d/x=X", "empty/", "full/", "full/y=Y", "deletefiles/"}));
        // Renamed and moved into another folder. fusefat loses a folder's contents when it renames
        // the folder: there a folder is refused and stays whole.
        const bool folders = type != fusefs::type::fat;
        EXPECT_TRUE(move("a", "a2"));
        EXPECT_EQ(move("d", "d2"), folders);
        EXPECT_EQ(move(folders ? "d2" : "d", "deletefiles/d2"), folders);
        EXPECT_TRUE(move("b", "deletefiles/b"));
        EXPECT_EQ(picture(fs.at()),
                  folders ? entries({"a2=A", "empty/", "full/", "full/y=Y", "deletefiles/", "deletefiles/d2/",
                                     "deletefiles/d2/x=X", "deletefiles/b=B"})
                          : entries({"a2=A", "d/", "d/x=X", "empty/", "full/", "full/y=Y", "deletefiles/", "deletefiles/b=B"}));
    }
}

// What another program puts into the placeholder that holds the target's name is never replaced,
// and a placeholder is removed only while it is still the move's own and empty.
TEST(movesafety, aplaceholdertakenmeanwhileisnotreplaced) {
    for (const fusefs::type type : {fusefs::type::exfat, fusefs::type::fat, fusefs::type::ntfs}) {
        tree t;
        fusefs fs(t.at(), type);
        if (fs.passedover()) continue;
        SCOPED_TRACE(fs.name());
        t.file("fs/a", "A");
        t.file("fs/d/x", "X");
        t.folder("fs/e");
        std::string put;
        hookguard h([&](plat::movestep step, std::u16string_view, std::u16string_view second) {
            if (step != plat::movestep::claimed || put.empty()) return;
            const std::string target = plat::namebytes(second);
            if (put == "into") writefile(target + "/theirs", "theirs");
            if (put == "over") writefile(target, "theirs");
            put.clear();
        });
        const bool links = type == fusefs::type::ntfs;  // ntfs-3g links files: no placeholder for them
        put = "into";
        EXPECT_FALSE(plat::movepath(fs.u("d"), fs.u("d2"), idat(fs.at("d"))));
        put = "over";
        EXPECT_EQ(plat::movepath(fs.u("a"), fs.u("a2"), idat(fs.at("a"))), links);
        put.clear();
        const bool folders = type != fusefs::type::fat;  // fusefat: folders are refused before any placeholder
        std::set<std::string> expected = {"d/", "d/x=X", "e/"};
        if (folders) expected.insert({"d2/", "d2/theirs=theirs"});
        expected.insert(links ? "a2=A" : "a=A");
        if (!links) expected.insert("a2=theirs");
        EXPECT_EQ(picture(fs.at()), expected);
        // A placeholder that the rename could not use is removed again.
        EXPECT_FALSE(plat::movepath(fs.u("e"), fs.u("e/inside"), idat(fs.at("e"))));
        EXPECT_EQ(picture(fs.at("e")), entries({}));
    }
}

// A change of letter case alone on a case-insensitive NTFS mount takes the new case; the same item
// under another name (a hard link) is an existing target; and when another program takes the name
// while the item is away under its temporary name, the way back is taken too: the note, and the
// record of a plan, say where the item is.
TEST(movesafety, achangeofcaseonntfswithoutcase) {
    tree t;
    fusefs fs(t.at(), fusefs::type::ntfsnocase);
    if (!fs.ok()) GTEST_SKIP() << fs.reason();
    t.file("fs/Report.TXT", "R");
    t.folder("fs/Folder");
    t.file("fs/Linked", "L");
    ASSERT_EQ(link(fs.at("Linked").c_str(), fs.at("Other").c_str()), 0);
    t.file("fs/Stray", "stray");
    t.file("fs/Plan", "plan");
    std::string detour, take;
    hookguard h([&](plat::movestep step, std::u16string_view first, std::u16string_view second) {
        if (step != plat::movestep::detour) return;
        detour = plat::namebytes(first);
        if (!take.empty()) writefile(plat::namebytes(second), take);
    });
    EXPECT_TRUE(plat::movepath(fs.u("Report.TXT"), fs.u("report.txt"), idat(fs.at("Report.TXT"))));
    EXPECT_TRUE(plat::movepath(fs.u("Folder"), fs.u("FOLDER"), idat(fs.at("Folder"))));
    EXPECT_FALSE(plat::movepath(fs.u("report.txt"), fs.u("FOLDER"), idat(fs.at("report.txt"))));
    detour.clear();
    EXPECT_FALSE(plat::movepath(fs.u("Linked"), fs.u("OTHER"), idat(fs.at("Linked"))));
    EXPECT_TRUE(detour.empty()) << "a hard link under another name took the detour";

    take = "theirs";
    plat::movenote note;
    EXPECT_FALSE(plat::movepath(fs.u("Stray"), fs.u("STRAY"), idat(fs.at("Stray")), &note));
    ASSERT_FALSE(detour.empty());
    EXPECT_EQ(plat::namebytes(note.strayed), detour);
    EXPECT_EQ(readall(detour), "stray");
    EXPECT_EQ(readall(fs.at("stray")), "theirs");

    // Through a plan: the failed record follows its item to the temporary name.
    testhost host;
    host.boxes[control::planfullpath] = false;
    session s(host);
    s.exepath = t.u("quillory");
    s.showlist.append(itemof(fs.u("Plan"), false));
    renderplan(s);
    host.seteditortext("PLAN");
    detour.clear();
    take = "theirs too";
    applyplan(s);
    ASSERT_EQ(s.showlist.size(), 1u);
    ASSERT_FALSE(detour.empty());
    EXPECT_EQ(s.showlist[0].renamed, -1);
    EXPECT_EQ(plat::namebytes(s.showlist[0].url), detour);
    EXPECT_EQ(plat::namebytes(s.showlist[0].filename), detour.substr(detour.rfind('/') + 1));
    EXPECT_EQ(readall(detour), "plan");
    plat::setmovehook({});

    // On the volume itself the names hold the letter case given last.
    const std::set<std::string> names = fs.ntfsnames();
    EXPECT_TRUE(names.count("report.txt")) << ::testing::PrintToString(names);
    EXPECT_TRUE(names.count("FOLDER")) << ::testing::PrintToString(names);
}
