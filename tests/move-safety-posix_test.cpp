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
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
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
        EXPECT_EQ(fs.picture(), entries({"a=A", "b=B", "d/", "d/x=X", "empty/", "full/", "full/y=Y", "deletefiles/"}));
        // Renamed and moved into another folder. fusefat loses a folder's contents when it renames
        // the folder: there a folder is refused and stays whole.
        const bool folders = type != fusefs::type::fat;
        EXPECT_TRUE(move("a", "a2"));
        EXPECT_EQ(move("d", "d2"), folders);
        EXPECT_EQ(move(folders ? "d2" : "d", "deletefiles/d2"), folders);
        EXPECT_TRUE(move("b", "deletefiles/b"));
        EXPECT_EQ(fs.picture(),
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
        EXPECT_EQ(fs.picture(), expected);
        // A placeholder that the rename could not use is removed again.
        EXPECT_FALSE(plat::movepath(fs.u("e"), fs.u("e/inside"), idat(fs.at("e"))));
        EXPECT_EQ(fs.picture("e"), entries({}));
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
    EXPECT_TRUE(asidenamefor(detour, "Stray")) << detour;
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
    EXPECT_EQ(plat::namebytes(s.showlist[0].filename()), detour.substr(detour.rfind('/') + 1));
    EXPECT_EQ(readall(detour), "plan");
    plat::setmovehook({});

    // On the volume itself the names hold the letter case given last.
    const std::set<std::string> names = fs.ntfsnames();
    EXPECT_TRUE(names.count("report.txt")) << ::testing::PrintToString(names);
    EXPECT_TRUE(names.count("FOLDER")) << ::testing::PrintToString(names);
}

namespace {

// Another program saving a new version over a file: it writes a new file and renames it onto the
// name, as editors do.
void saveover(const std::string& path, const std::string& contents) {
    writefile(path + ".saving", contents);
    ASSERT_EQ(rename((path + ".saving").c_str(), path.c_str()), 0);
}

// Two items swapping names, in one step where the file system can (RENAME_EXCHANGE), otherwise
// by three renames through a name of the test's own.
// FUSE file systems are not asked to swap in one step: exfat-fuse 1.4 (Debian 13) takes the flag
// and does a plain rename, which loses the item at the second name.
void swapnames(const std::string& a, const std::string& b, bool fuse) {
    if (!fuse && renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return;
    ASSERT_EQ(rename(a.c_str(), (a + ".swap").c_str()), 0);
    ASSERT_EQ(rename(b.c_str(), a.c_str()), 0);
    ASSERT_EQ(rename((a + ".swap").c_str(), b.c_str()), 0);
}

// The names in a folder that a move holds an item under for a moment; none may stay behind.
std::set<std::string> asidenames(const std::string& folder) {
    std::set<std::string> out;
    for (const std::string& e : picture(folder))
        if (e.find("quillory-") != std::string::npos) out.insert(e);
    return out;
}

}  // namespace

// A new version saved onto the source's name in the last moment, once the target already holds
// the item (a hard link on ntfs-3g, a copy across file systems) and before the source's name goes:
// the new version stays under the name, the move fails, and the target's name is free again.
TEST(movesafety, aversionsavedbeforethesourcegoesstays) {
    for (const bool across : {false, true}) {
        SCOPED_TRACE(across ? "across file systems" : "ntfs-3g, by a hard link");
        tree t;
        tmpfsfolder other(t);
        fusefs fs(t.at(), fusefs::type::ntfs);
        if (across ? !other.mount.ok() : fs.passedover()) continue;
        const std::string folder = across ? t.at() : fs.at();
        const std::string from = folder + "/a", to = across ? t.at("other/a") : fs.at("b");
        writefile(from, "old");
        int calls = 0;
        hookguard h([&](plat::movestep step, std::u16string_view, std::u16string_view) {
            if (step != plat::movestep::taking) return;
            ++calls;
            saveover(from, "new");
        });
        EXPECT_FALSE(plat::movepath(plat::namefrombytes(from), plat::namefrombytes(to), idat(from)));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(readall(from), "new");
        EXPECT_EQ(plat::querypath(plat::namefrombytes(to)), -1);
        EXPECT_EQ(asidenames(folder), entries({}));
    }
}

// Another program swaps the item with another one between the move's look and the rename: the
// other item, moved by the rename, goes back to the name it was swapped to, and the move fails.
TEST(movesafety, anitemswappedinbeforetherenamegoesback) {
    for (int k = -1; k < int(std::size(fusetypes)); ++k) {
        tree t;
        std::optional<fusefs> fs;
        std::string folder = t.at();
        if (k >= 0) {
            fs.emplace(t.at(), fusetypes[k]);
            if (fs->passedover()) continue;
            folder = fs->at();
        }
        SCOPED_TRACE(k < 0 ? "the tree's own file system" : fs->name());
        writefile(folder + "/a", "A");
        writefile(folder + "/c", "C");
        mkdir((folder + "/d").c_str(), 0755);
        writefile(folder + "/d/x", "X");
        bool swapped = false;
        std::string with = "c";
        hookguard h([&](plat::movestep step, std::u16string_view first, std::u16string_view) {
            if (step != plat::movestep::looked || swapped) return;
            swapped = true;
            swapnames(plat::namebytes(first), folder + "/" + with, k >= 0);
        });
        EXPECT_FALSE(plat::movepath(plat::namefrombytes(folder + "/a"), plat::namefrombytes(folder + "/b"), idat(folder + "/a")));
        EXPECT_TRUE(swapped);
        EXPECT_EQ(fs ? fs->picture() : picture(folder), entries({"a=C", "c=A", "d/", "d/x=X"}));
        // A folder swapped in for a file (where the file system swaps in one step).
        if (k < 0) {
            swapped = false;
            with = "d";
            EXPECT_FALSE(plat::movepath(plat::namefrombytes(folder + "/a"), plat::namefrombytes(folder + "/b"), idat(folder + "/a")));
            EXPECT_EQ(fs ? fs->picture() : picture(folder), entries({"a/", "a/x=X", "c=A", "d=C"}));
        }
        EXPECT_EQ(asidenames(folder), entries({}));
    }
}

namespace {

// Whether the system holds a lease that another program's open is breaking, and so waits for.
bool leasebreaking() {
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);)
        if (line.find("LEASE") != std::string::npos && line.find("BREAKING") != std::string::npos) return true;
    return false;
}

}  // namespace

// Another program that opens the move's placeholder after the move's last look at it, just before
// the rename: one that opens it to write gets the name, with what it wrote, and the move fails as
// if that program had taken the name first; one that only reads lets the move go ahead. The other
// program runs in a thread of its own: its open waits for the move's lease, where the file system
// gives leases, until the move lets go. Where it gives none, the write is done before the rename
// and the move undoes itself (fusefat 0.1a reads nothing through a handle that was open while
// another wrote; there the data is read from the placeholder FUSE keeps hidden while the move holds
// it open).
TEST(movesafety, aplaceholderopenedjustbeforetherename) {
    struct row {
        int flags;
        bool moved;
        std::set<std::string> after;
    };
    const row rows[] = {
        {O_WRONLY, false, entries({"a=A", "a2=theirs"})},
        {O_RDONLY, true, entries({"a2=A"})},
    };
    int tried = 0;
    for (const fusefs::type type : {fusefs::type::exfat, fusefs::type::fat}) {
        tree t;
        fusefs fs(t.at(), type);
        if (fs.passedover()) continue;
        ++tried;
        for (const row& r : rows) {
            SCOPED_TRACE(fs.name() + (r.flags == O_WRONLY ? ", a writer" : ", a reader"));
            t.file("fs/a", "A");
            std::thread other;
            std::atomic<bool> done{false};
            hookguard h([&](plat::movestep step, std::u16string_view, std::u16string_view second) {
                if (step != plat::movestep::replacing || other.joinable()) return;
                other = std::thread([&, target = plat::namebytes(second)] {
                    const int fd = open(target.c_str(), r.flags);
                    if (fd >= 0) {
                        if (r.flags == O_WRONLY) {
                            EXPECT_EQ(write(fd, "theirs", 6), 6);
                        }
                        close(fd);
                    }
                    done = true;
                });
                for (int wait = 0; wait < 5000 && !done && !leasebreaking(); ++wait)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            EXPECT_EQ(plat::movepath(fs.u("a"), fs.u("a2"), idat(fs.at("a"))), r.moved);
            if (other.joinable()) other.join();
            EXPECT_EQ(fs.picture(), r.after);
            for (const std::string& e : fs.picture()) unlink(fs.at(e.substr(0, e.find('='))).c_str());
        }
    }
    if (!tried) GTEST_SKIP() << "neither exfat-fuse nor fusefat can be mounted here";
}

// Two names that differ only in letter case on a file system that tells them apart, hard links of
// one file: the target exists, no detour is taken, and both names stay.
TEST(movesafety, twolinksthatdifferincasearetwonames) {
    tree t;
    t.file("a.txt", "A");
    ASSERT_EQ(link(t.at("a.txt").c_str(), t.at("A.TXT").c_str()), 0);
    bool detour = false;
    hookguard h([&](plat::movestep step, std::u16string_view, std::u16string_view) { detour |= step == plat::movestep::detour; });
    plat::movenote note;
    EXPECT_FALSE(plat::movepath(t.u("a.txt"), t.u("A.TXT"), idat(t.at("a.txt")), &note));
    EXPECT_FALSE(detour);
    EXPECT_TRUE(note.strayed.empty());
    EXPECT_EQ(picture(t.at()), entries({"a.txt=A", "A.TXT=A"}));
}

// A change of letter case alone on FUSE file systems that take both spellings for one entry but
// give each its own inode number (exfat-fuse, fusefat): the new
// spelling is taken, for files and (where the file system renames folders) folders.
TEST(movesafety, achangeofcaseonfusefilesystems) {
    for (const fusefs::type type : {fusefs::type::exfat, fusefs::type::fat}) {
        tree t;
        fusefs fs(t.at(), type);
        if (fs.passedover()) continue;
        SCOPED_TRACE(fs.name());
        t.file("fs/report.txt", "R");
        t.file("fs/Folder/x", "X");
        EXPECT_TRUE(plat::movepath(fs.u("report.txt"), fs.u("Report.TXT"), idat(fs.at("report.txt"))));
        const bool folders = type != fusefs::type::fat;
        EXPECT_EQ(plat::movepath(fs.u("Folder"), fs.u("FOLDER"), idat(fs.at("Folder"))), folders);
        EXPECT_EQ(fs.picture(), folders ? entries({"Report.TXT=R", "FOLDER/", "FOLDER/x=X"})
                                        : entries({"Report.TXT=R", "Folder/", "Folder/x=X"}));
        // Another file under the other spelling is still an existing target.
        t.file("fs/other", "O");
        EXPECT_FALSE(plat::movepath(fs.u("other"), fs.u("REPORT.txt"), idat(fs.at("other"))));
    }
}

// Files move onto FAT from another file system, renamed or marked for deletion: what FAT cannot
// hold (owner, permission bits) is left behind, the data arrives.
TEST(movesafety, filesmoveontofat) {
    tree t;
    fusefs fs(t.at(), fusefs::type::fat);
    if (!fs.ok()) GTEST_SKIP() << fs.reason();
    t.file("a", std::string(3 << 20, 'a'));
    t.file("b", "");
    t.file("c", "C");
    ASSERT_EQ(chmod(t.at("c").c_str(), 04755), 0);
    t.folder("fs/deletefiles");
    EXPECT_TRUE(plat::movepath(t.u("a"), fs.u("a"), idat(t.at("a"))));
    EXPECT_TRUE(plat::movepath(t.u("b"), fs.u("deletefiles/b"), idat(t.at("b"))));
    EXPECT_TRUE(plat::movepath(t.u("c"), fs.u("deletefiles/c"), idat(t.at("c"))));
    EXPECT_EQ(fs.picture(), entries({"a=" + std::string(3 << 20, 'a'), "deletefiles/", "deletefiles/b=", "deletefiles/c=C"}));
    EXPECT_EQ(plat::querypath(t.u("a")), -1);
}

// Whether a folder is on FUSE is asked of its mount, not remembered by its path: a FUSE file
// system mounted on a folder where moves ran before still gets moves that never replace.
TEST(movesafety, amountonafolderusedbeforeisseen) {
    tree t;
    t.file("fs/p", "P");
    ASSERT_TRUE(plat::movepath(t.u("fs/p"), t.u("fs/q"), idat(t.at("fs/p"))));
    ASSERT_EQ(unlink(t.at("fs/q").c_str()), 0);
    fusefs fs(t.at(), fusefs::type::exfat);
    if (!fs.ok()) GTEST_SKIP() << fs.reason();
    t.file("fs/a", "A");
    t.file("fs/b", "B");
    bool claimed = false;
    hookguard h([&](plat::movestep step, std::u16string_view, std::u16string_view) { claimed |= step == plat::movestep::claimed; });
    EXPECT_FALSE(plat::movepath(fs.u("a"), fs.u("b"), idat(fs.at("a"))));
    EXPECT_TRUE(plat::movepath(fs.u("a"), fs.u("c"), idat(fs.at("a"))));
    EXPECT_TRUE(claimed) << "the FUSE file system was taken for the folder that was there before";
    EXPECT_EQ(fs.picture(), entries({"b=B", "c=A"}));
}
