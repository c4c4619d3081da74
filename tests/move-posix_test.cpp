// Moves of the platform layer that only POSIX systems show: a change of letter case on a
// case-insensitive mount, and moves across file systems with their permissions, times, special
// files and a full target.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>
#include <gtest/gtest.h>

#include "apply.h"
#include "collect.h"
#include "disk.h"
#include "fixture.h"
#include "plan.h"
#include "platform.h"
#include "testhost.h"
#include "tree.h"

namespace {

std::set<std::string> entries(std::initializer_list<std::string> list) { return std::set<std::string>(list); }

}  // namespace

// A change of letter case alone must go through and take the new case: Windows file systems are
// case-insensitive, and Wine reports such a rename done without doing it.
TEST(movepath, changeslettercase) {
    tree t;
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
        EXPECT_EQ(fs.picture(), entries({"report.txt=R", "folder/"}));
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
}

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

// A long copy across file systems calls in after every chunk, so the command running it hears from
// it, and gives up when asked: the source stays as it was and nothing is left at the target.
TEST(movepath, alongcopycallsinandgivesupwhenasked) {
    tree t;
    elsewhere other(t, "size=16m");
    if (other.place.empty()) GTEST_SKIP() << "no second file system: cannot mount tmpfs and /dev/shm is the tree's own";
    const std::string contents(5 << 20, 'q');
    t.file("big", contents);
    int calls = 0;
    {
        plat::listening heard([&] { return ++calls, false; });
        ASSERT_TRUE(plat::movepath(t.u("big"), plat::namefrombytes(other.place + "/big")));
    }
    EXPECT_GE(calls, 5);  // a call per MiB at the least

    calls = 0;
    plat::movenote note;
    {
        plat::listening heard([&] { return ++calls == 2; });
        EXPECT_FALSE(plat::movepath(plat::namefrombytes(other.place + "/big"), t.u("back"), {}, &note));
    }
    EXPECT_TRUE(note.stopped);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(picture(other.place), entries({"big=" + contents}));
    EXPECT_EQ(plat::querypath(t.u("back")), -1);
    // Without a listener nothing is asked, and a failure for another reason is no stop.
    ASSERT_TRUE(plat::movepath(plat::namefrombytes(other.place + "/big"), t.u("back"), {}, &note));
    EXPECT_FALSE(note.stopped);
    EXPECT_FALSE(plat::movepath(t.u("back"), plat::namefrombytes(other.place + "/none/big"), {}, &note));
    EXPECT_FALSE(note.stopped);
}

namespace {

// A host that answers Stop from its second report of a batch rename on.
class secondstop : public testhost {
public:
    bool progress(stage step, std::size_t done, std::size_t all) override {
        testhost::progress(step, done, all);
        return step == stage::apply && ++heard >= 2;
    }
    int heard = 0;
};

}  // namespace

// A Stop taken inside a batch rename's copy across file systems: the copy is given up, and the item
// counts as not reached (left alone, where it was), as the items after it do.
TEST(movepath, astopinsideacopyleavestheitemalone) {
    tree t;
    elsewhere other(t, "size=16m");
    if (other.place.empty()) GTEST_SKIP() << "no second file system: cannot mount tmpfs and /dev/shm is the tree's own";
    const std::string contents(4 << 20, 'c');
    t.file("w/big", contents);
    t.file("w/small", "s");
    secondstop h;
    session s{h};
    s.exepath = t.u("prog/quillory");
    s.progressstep = 1;
    ASSERT_TRUE(collectitems(s, t.u("w/big") + u"\n" + t.u("w/small")));
    writeplan(s, plat::namefrombytes(other.place + "/big") + u"\nsmall2");
    applyplan(s);
    EXPECT_EQ(picture(t.at("w")), entries({"big=" + contents, "small=s"}));
    EXPECT_EQ(picture(other.place), entries({}));
    for (const fileinfo& f : s.showlist) {
        EXPECT_EQ(f.renamed, 0);
        EXPECT_EQ(f.newurl, f.url);
    }
    ASSERT_EQ(h.questions.size(), 1u);
    EXPECT_NE(h.questions[0].find(u"本次重命名操作共进行0项操作"), std::u16string::npos);
    EXPECT_NE(h.questions[0].find(u"另忽略2项"), std::u16string::npos);
}

// A batch of files whose renames run on a thread of their own: the moves across file systems
// among them are made on the calling thread, so that a copy calls in where the window listens
// (and a Stop inside it gives the copy up, its item where it was), while the renames before and
// after it are made as usual.
TEST(movebatch, copiesacrossfilesystemsonthecallingthread) {
    tree t;
    elsewhere other(t, "size=16m");
    if (other.place.empty()) GTEST_SKIP() << "no second file system: cannot mount tmpfs and /dev/shm is the tree's own";
    const std::string contents(3 << 20, 'q');  // more than one round of the copy buffer
    // Few enough moves that the calling thread never waits for the renames: the copy is then the
    // only one to call in.
    for (const bool stopping : {false, true}) {
        SCOPED_TRACE(stopping ? "stopped inside the copy" : "to the end");
        tree::wipe(t.at("w"));
        for (int k = 0; k < 12; ++k) t.file("w/f" + std::to_string(k), k == 6 ? contents : "x");
        std::vector<std::u16string> paths;
        for (int k = 0; k < 12; ++k) {
            paths.push_back(t.u("w/f" + std::to_string(k)));
            paths.push_back(k == 6 ? plat::namefrombytes(other.place + "/f6") : t.u("w/g" + std::to_string(k)));
        }
        std::vector<plat::movebatch::move> moves;
        for (std::size_t k = 0; k < 12; ++k) moves.push_back({paths[2 * k], paths[2 * k + 1], idat(plat::namebytes(paths[2 * k]))});
        const std::thread::id caller = std::this_thread::get_id();
        std::vector<std::thread::id> callers;
        std::vector<bool> done;
        std::vector<plat::movenote> notes(12);
        {
            plat::listening heard([&] {
                callers.push_back(std::this_thread::get_id());
                return stopping;
            });
            plat::movebatch batch(std::move(moves));
            ASSERT_TRUE(batch.helped(true));
            for (std::size_t k = 0; k < 12; ++k) batch.make(k);
            for (std::size_t k = 0; k < 12; ++k) done.push_back(batch.outcome(k, &notes[k]));
        }
        ASSERT_FALSE(callers.empty());
        for (const std::thread::id id : callers) EXPECT_EQ(id, caller);
        std::set<std::string> here, there;
        for (int k = 0; k < 12; ++k) {
            SCOPED_TRACE(k);
            const bool across = k == 6;
            EXPECT_EQ(done[k], !(stopping && across));
            EXPECT_EQ(notes[k].stopped, stopping && across);
            if (done[k]) (across ? there : here).insert((across ? "f" : "g") + std::to_string(k) + "=" + (across ? contents : "x"));
            else here.insert("f" + std::to_string(k) + "=" + contents);
        }
        EXPECT_EQ(picture(t.at("w")), here);
        EXPECT_EQ(picture(other.place), there);
        tree::wipe(other.place + "/f6");
    }
}

// A Stop heard while the calling thread waits for the renames (which run on a thread of their
// own): the move in hand is not made, and every move granted before it is, so the moves made are
// exactly those before it, in order.
TEST(movebatch, astopheardwhilewaitingendsthebatchatthemoveinhand) {
    tree t;
    constexpr std::size_t n = 3000;
    std::vector<std::u16string> paths;
    for (std::size_t k = 0; k < n; ++k) {
        t.file("f" + std::to_string(k), "x");
        paths.push_back(t.u("f" + std::to_string(k)));
        paths.push_back(t.u("g" + std::to_string(k)));
    }
    std::vector<plat::movebatch::move> moves;
    for (std::size_t k = 0; k < n; ++k) moves.push_back({paths[2 * k], paths[2 * k + 1], idat(plat::namebytes(paths[2 * k]))});
    std::size_t stop = n;
    std::vector<bool> done;
    {
        int calls = 0;
        plat::listening heard([&] { return ++calls > 0; });
        plat::movebatch batch(std::move(moves));
        ASSERT_TRUE(batch.helped(true));
        for (std::size_t k = 0; k < n && stop == n; ++k) {
            if (!batch.make(k)) continue;
            plat::movenote note;
            EXPECT_FALSE(batch.outcome(k, &note));
            EXPECT_TRUE(note.stopped);
            stop = k;
        }
        EXPECT_GE(calls, 1);
        for (std::size_t k = 0; k < stop; ++k) done.push_back(batch.outcome(k, nullptr));
    }
    ASSERT_LT(stop, n) << "the batch never waited for its renames";
    EXPECT_EQ(done, std::vector<bool>(stop, true));
    std::set<std::string> expected;
    for (std::size_t k = 0; k < n; ++k) expected.insert((k < stop ? "g" : "f") + std::to_string(k) + "=x");
    EXPECT_EQ(picture(t.at()), expected);
}

// The same Stop through a whole batch rename: heard while the window's thread waits for the
// renames, it leaves every item not yet renamed alone (none counts as failed), and the summary and
// the records agree with the disk.
TEST(applyplan, astopheardwhilewaitingforthenamesleavestherestalone) {
    tree t;
    constexpr std::size_t n = 3000;
    for (std::size_t k = 0; k < n; ++k) t.file("w/f" + std::to_string(k), "x");
    secondstop h;
    session s{h};
    s.exepath = t.u("prog/quillory");
    h.boxes[control::subfolders] = true;
    ASSERT_TRUE(planfilesrenamed(s, t.u("w"), u".new"));
    // One report as the batch starts; every later one comes from a wait for the renames.
    s.progressstep = std::size_t(1) << 30;
    applyplan(s);
    std::size_t renamed = 0;
    std::set<std::string> expected;
    for (const fileinfo& f : s.showlist) {
        ASSERT_TRUE(f.renamed == 1 || f.renamed == 0) << plat::toutf8(f.url);
        renamed += f.renamed == 1;
        expected.insert(plat::toutf8(f.filename()) + "=x");
        EXPECT_EQ(plat::querypath(f.url), 1) << plat::toutf8(f.url);
    }
    EXPECT_EQ(picture(t.at("w")), expected);
    EXPECT_LT(renamed, n) << "the batch never heard the stop";
    EXPECT_GT(h.heard, 1);
    ASSERT_EQ(h.questions.size(), 1u);
    const std::u16string counts = u"重命名成功" + plat::namefrombytes(std::to_string(renamed)) + u"项；\r\n重命名操作失败0项；";
    EXPECT_NE(h.questions[0].find(counts), std::u16string::npos);
    EXPECT_NE(h.questions[0].find(u"另忽略" + plat::namefrombytes(std::to_string(n - renamed)) + u"项"), std::u16string::npos);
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
