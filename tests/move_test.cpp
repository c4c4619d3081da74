// Moves, directory creation and path queries of the platform layer, on real folders.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <gtest/gtest.h>

#include "disk.h"
#include "platform.h"
#include "tree.h"

namespace {

std::set<std::string> entries(std::initializer_list<std::string> list) { return std::set<std::string>(list); }

}  // namespace

TEST(querypath, tellsnothingfolderorsize) {
    tree t;
    t.file("f.txt", "12345");
    t.file("empty");
    t.folder("d");
    const struct {
        const char* rel;
        std::int64_t expected;
    } rows[] = {
        {"f.txt", 5}, {"empty", 0}, {"d", -2}, {"missing", -1}, {"d/missing", -1},
    };
    for (const auto& r : rows) EXPECT_EQ(plat::querypath(t.u(r.rel)), r.expected) << r.rel;
#ifndef _WIN32
    t.link("d", "todir");
    t.link("f.txt", "tofile");
    t.link("nowhere", "dangling");
    EXPECT_EQ(plat::querypath(t.u("todir")), -2);
    EXPECT_EQ(plat::querypath(t.u("tofile")), 5);
    // A dangling link still occupies its name.
    EXPECT_NE(plat::querypath(t.u("dangling")), -1);
#endif
    // A NUL would cut the path short and name the folder above.
    EXPECT_EQ(plat::querypath(t.u("d") + std::u16string(1, u'\0') + u"x"), -1);
    EXPECT_EQ(plat::querypath(u""), -1);
}

TEST(makedir, createsthelastlevelonly) {
    tree t;
    EXPECT_TRUE(plat::makedir(t.u("a")));
    EXPECT_EQ(plat::querypath(t.u("a")), -2);
    EXPECT_FALSE(plat::makedir(t.u("a")));
    EXPECT_FALSE(plat::makedir(t.u("x/y")));
    EXPECT_EQ(plat::querypath(t.u("x")), -1);
    t.file("f");
    EXPECT_FALSE(plat::makedir(t.u("f")));
}

TEST(exepath, isthetestprogram) {
    const std::u16string p = plat::exepath();
    ASSERT_FALSE(p.empty());
#ifdef _WIN32
    ASSERT_GT(p.size(), 3u);
    EXPECT_EQ(p.substr(1, 2), u":\\");
    EXPECT_EQ(plat::namepart(p), u"quillory_tests.exe");
#else
    EXPECT_EQ(p.front(), u'/');
    EXPECT_EQ(plat::namepart(p), u"quillory_tests");
#endif
    EXPECT_NE(plat::querypath(p), -1);
}

TEST(movepath, renamesandmovesontheonefilesystem) {
    tree t;
    t.file("a", "A");
    t.file("d/x", "X");
    t.folder("e");
    t.file("文件", "W");
    EXPECT_TRUE(plat::movepath(t.u("a"), t.u("b")));
    EXPECT_TRUE(plat::movepath(t.u("d"), t.u("e/d2")));
    EXPECT_TRUE(plat::movepath(t.u("文件"), t.u("e/文档")));
    EXPECT_EQ(picture(t.at()), entries({"b=A", "e/", "e/d2/", "e/d2/x=X", "e/文档=W"}));
}

TEST(movepath, reachesnamesthatarenottext) {
#ifdef _WIN32
    // A Windows name may hold a lone surrogate. Wine keeps names as UTF-8 on the Linux side,
    // where a lone surrogate has no encoding.
    if (onwine()) GTEST_SKIP() << "Wine cannot store a name holding a lone surrogate";
    tree t;
    const std::u16string bad = t.u() + u"\\bad" + char16_t(0xD800), also = t.u() + u"\\also" + char16_t(0xDFFF);
    ASSERT_TRUE(CreateDirectoryW(std::wstring(bad.begin(), bad.end()).c_str(), nullptr));
    EXPECT_TRUE(plat::movepath(bad, also));
    EXPECT_EQ(plat::querypath(also), -2);
    EXPECT_EQ(plat::querypath(bad), -1);
#else
    // Names that are not valid UTF-8 are reached and given exactly.
    tree t;
    t.file("bad\xff", "B");
    EXPECT_TRUE(plat::movepath(t.u("bad\xff"), t.u("also\xfe")));
    EXPECT_EQ(picture(t.at()), entries({"also\xfe=B"}));
#endif
}

TEST(movepath, neverreplacesandfailsleavingallasitwas) {
    tree t;
    t.file("a", "A");
    t.file("b", "B");
    t.folder("empty");
    t.file("full/x", "X");
    t.folder("d");
#ifndef _WIN32
    t.link("nowhere", "dangling");
#endif
    const std::set<std::string> before = picture(t.at());
    const struct {
        const char* from;
        const char* to;
    } rows[] = {
        {"a", "b"},            // a file
        {"a", "empty"},        // an empty folder, which a plain rename of a folder would replace
        {"d", "empty"},
        {"d", "full"},
#ifndef _WIN32
        {"a", "dangling"},     // a link, even one that leads nowhere
#endif
        {"d", "d/inside"},     // a folder into itself
        {"missing", "c"},      // a source that is not there
        {"a", "nofolder/a"},   // a target folder that is not there
        {"a", "a"},            // onto itself
        {"a", ""},
    };
    for (const auto& r : rows) EXPECT_FALSE(plat::movepath(t.u(r.from), t.u(r.to))) << r.from << " -> " << r.to;
    EXPECT_FALSE(plat::movepath(t.u("a"), t.u(std::string(256, 'n'))));
    EXPECT_FALSE(plat::movepath(u"", t.u("c")));
    EXPECT_FALSE(plat::movepath(t.u("a"), t.u("c") + std::u16string(1, u'\0') + u"x"));
    EXPECT_EQ(picture(t.at()), before);
}

// Two hard links are one file under two names, as a case-insensitive mount shows one file under
// two spellings; but here both names are real entries, and neither may replace the other.
TEST(movepath, refusesahardlinkofthesource) {
    tree t;
    t.file("a", "A");
#ifdef _WIN32
    ASSERT_TRUE(CreateHardLinkW(widepath(t.at("b")).c_str(), widepath(t.at("a")).c_str(), nullptr));
#else
    ASSERT_EQ(link(t.at("a").c_str(), t.at("b").c_str()), 0);
#endif
    EXPECT_FALSE(plat::movepath(t.u("a"), t.u("b")));
    EXPECT_EQ(picture(t.at()), entries({"a=A", "b=A"}));
}

// A change of letter case alone must go through and take the new case: Windows file systems are
// case-insensitive, and Wine reports such a rename done without doing it.
TEST(movepath, changeslettercase) {
    tree t;
#ifdef _WIN32
    t.file("Report.TXT", "R");
    t.folder("Folder/Inner");
    t.file("other", "O");
    EXPECT_TRUE(plat::movepath(t.u("Report.TXT"), t.u("report.txt")));
    EXPECT_TRUE(plat::movepath(t.u("Folder"), t.u("FOLDER")));
    EXPECT_FALSE(plat::movepath(t.u("report.txt"), t.u("FOLDER")));
    EXPECT_FALSE(plat::movepath(t.u("other"), t.u("REPORT.txt")));
    EXPECT_EQ(picture(t.at()), entries({"report.txt=R", "FOLDER/", "FOLDER/Inner/", "other=O"}));
    // The name the file system reports has changed, not only what a case-insensitive lookup finds.
    EXPECT_EQ(listing(t.at()), (std::vector<std::string>{"FOLDER", "other", "report.txt"}));
#else
    // On Linux only a case-insensitive mount shows it, if this machine can make one.
    t.folder("m");
    std::string how;
    mounted m = mounted::tmpfs(t.at("m"), "casefold");
    if (m.ok()) {
        how = "tmpfs with casefold";
    } else if (std::system("command -v mkfs.vfat >/dev/null 2>&1") == 0) {
        const std::string image = t.at("fat.img");
        const std::string make = "truncate -s 4M '" + image + "' && mkfs.vfat '" + image + "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + t.at("m") + "' 2>/dev/null";
        if (std::system(make.c_str()) == 0) how = "vfat";
    }
    struct unmount {
        std::string dir;
        ~unmount() {
            if (!dir.empty()) umount2(dir.c_str(), MNT_DETACH);
        }
    } loop{how == "vfat" ? t.at("m") : std::string()};
    if (how.empty()) {
        // NTFS through lowntfs-3g with ignore_case is the case-insensitive mount this kernel can
        // give without casefold or vfat. Its listings show every name in lower case, so the names
        // are read back from the volume itself.
        fusefs fs(t.at(), fusefs::type::ntfsnocase);
        if (!fs.ok())
            GTEST_SKIP() << "no case-insensitive mount here (tmpfs casefold refused, vfat not mounted, " << fs.reason() << ")";
        t.file("fs/Report.TXT", "R");
        t.folder("fs/Folder");
        EXPECT_TRUE(plat::movepath(fs.u("Report.TXT"), fs.u("report.txt")));
        EXPECT_TRUE(plat::movepath(fs.u("Folder"), fs.u("FOLDER")));
        EXPECT_FALSE(plat::movepath(fs.u("report.txt"), fs.u("FOLDER")));
        EXPECT_EQ(picture(fs.at()), entries({"report.txt=R", "folder/"}));
        EXPECT_EQ(fs.ntfsnames(), entries({"report.txt", "FOLDER"}));
        return;
    }
    t.file("m/Report.TXT", "R");
    t.folder("m/Folder");
    EXPECT_TRUE(plat::movepath(t.u("m/Report.TXT"), t.u("m/report.txt"))) << how;
    EXPECT_TRUE(plat::movepath(t.u("m/Folder"), t.u("m/FOLDER"))) << how;
    EXPECT_FALSE(plat::movepath(t.u("m/report.txt"), t.u("m/FOLDER"))) << how;
    const std::set<std::string> after = picture(t.at("m"));
    EXPECT_EQ(after, entries({"report.txt=R", "FOLDER/"})) << how;
#endif
}

#ifdef _WIN32
TEST(movepath, acrossvolumes) {
    GTEST_SKIP() << "a second volume is not at hand in the Windows tests (Wine maps one Linux tree to Z:)";
}
#else
namespace {

// A second file system inside the tree: a fresh tmpfs when we may mount, else /dev/shm when it is
// another device than the tree. Empty when none can be had.
std::string otherfolder(const tree& t) {
    t.folder("other");
    return t.at("other");
}

struct elsewhere {
    explicit elsewhere(const tree& t, const std::string& options = "size=4m")
        : mount(mounted::tmpfs(otherfolder(t), options)) {
        if (mount.ok()) {
            place = t.at("other");
        } else if (deviceof("/dev/shm") != 0 && deviceof("/dev/shm") != deviceof(t.at())) {
            char pattern[] = "/dev/shm/quillory-XXXXXX";
            if (mkdtemp(pattern)) shm = place = pattern;
        }
    }
    ~elsewhere() {
        if (!shm.empty()) tree::wipe(shm);
    }
    mounted mount;
    std::string place;
    std::string shm;
};

}  // namespace

TEST(movepath, copiesafileacrossfilesystems) {
    tree t;
    elsewhere other(t);
    if (other.place.empty()) GTEST_SKIP() << "no second file system: cannot mount tmpfs and /dev/shm is the tree's own";
    const std::string contents(3 << 20, 'q');  // more than one round of the copy buffer
    t.file("big", contents + "end");
    ASSERT_EQ(chmod(t.at("big").c_str(), 0640), 0);
    const struct timespec times[2] = {{1000000000, 123456789}, {1234567890, 987654321}};
    ASSERT_EQ(utimensat(AT_FDCWD, t.at("big").c_str(), times, 0), 0);

    ASSERT_TRUE(plat::movepath(t.u("big"), plat::namefrombytes(other.place + "/big")));
    EXPECT_EQ(plat::querypath(t.u("big")), -1);
    EXPECT_EQ(picture(other.place), entries({"big=" + contents + "end"}));
    struct stat st;
    ASSERT_EQ(stat((other.place + "/big").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(st.st_mtim.tv_nsec, 987654321);

    // And back again, onto the tree's file system.
    EXPECT_TRUE(plat::movepath(plat::namefrombytes(other.place + "/big"), t.u("back")));
    EXPECT_EQ(plat::querypath(t.u("back")), static_cast<std::int64_t>(contents.size() + 3));
}

TEST(movepath, refusesacrossfilesystemswhatisnotaplainfile) {
    tree t;
    elsewhere other(t);
    if (other.place.empty()) GTEST_SKIP() << "no second file system: cannot mount tmpfs and /dev/shm is the tree's own";
    t.file("d/x", "X");
    t.file("f", "F");
    t.link("f", "ln");
    t.file("taken", "T");
    ASSERT_EQ(mkfifo(t.at("fifo").c_str(), 0600), 0);
    {
        std::ofstream(other.place + "/taken") << "there";
    }
    const std::set<std::string> here = picture(t.at()), there = picture(other.place);
    for (const char* name : {"d", "ln", "fifo", "taken"})
        EXPECT_FALSE(plat::movepath(t.u(name), plat::namefrombytes(other.place + "/" + name))) << name;
    EXPECT_FALSE(plat::movepath(t.u("f"), plat::namefrombytes(other.place + "/nofolder/f")));
    EXPECT_EQ(picture(other.place), there);
    // The tree's picture shows the mount point as an empty folder or not at all; compare the rest.
    std::set<std::string> now = picture(t.at()), was = here;
    for (auto* p : {&now, &was})
        for (auto it = p->begin(); it != p->end();) it = it->rfind("other", 0) == 0 ? p->erase(it) : std::next(it);
    EXPECT_EQ(now, was);
}

TEST(movepath, afullfilesystemleavesthesourceandnocopy) {
    tree t;
    elsewhere other(t, "size=64k");
    if (!other.mount.ok()) GTEST_SKIP() << "cannot mount a small tmpfs here";
    t.file("big", std::string(256 << 10, 'z'));
    t.file("small", "s");
    EXPECT_FALSE(plat::movepath(t.u("big"), t.u("other/big")));
    EXPECT_EQ(plat::querypath(t.u("big")), 256 << 10);
    EXPECT_EQ(picture(t.at("other")), entries({}));
    // The file system is usable afterwards: nothing of the failed copy holds its space.
    EXPECT_TRUE(plat::movepath(t.u("small"), t.u("other/small")));
    EXPECT_EQ(picture(t.at("other")), entries({"small=s"}));
}
#endif
