// Lookups, listings and collection over real temporary folder trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "collect.h"
#include "fixture.h"
#include "platform.h"
#include "session.h"
#include "testhost.h"
#include "tree.h"

namespace {

// A path below the root written with "~" for the root. Built afresh rather than replaced in place:
// GCC 12 at -O3 wrongly takes a short replacement at the front for an overlapping copy.
std::string tilde(const std::string& path, const std::string& root) {
    if (path.compare(0, root.size(), root) != 0) return path;
    std::string out(1, '~');
    out.append(path, root.size());
    return out;
}

class collect : public ::testing::Test {
protected:
    void run(std::u16string_view pathlist, bool subfolders) {
        h.boxes[control::subfolders] = subfolders;
        collectitems(s, pathlist);
    }
    // The url as bytes with the tree's root replaced by "~", and "/" for the system's separator.
    std::string rel(const std::u16string& url) const {
        std::string bytes = plat::namebytes(url);
        const std::string root = t.at();
        return slashed(tilde(bytes, root));
    }
    // Each record of filelist as "url type zindex", after checking what every record shares.
    std::vector<std::string> records() const {
        std::vector<std::string> out;
        EXPECT_EQ(s.showlist.size(), s.filelist.size());
        for (std::size_t i = 0; i < s.filelist.size(); ++i) {
            const fileinfo& f = s.filelist[i];
            EXPECT_EQ(f.path, plat::dirpart(f.url)) << rel(f.url);
            EXPECT_EQ(f.filename(), plat::namepart(f.url)) << rel(f.url);
            EXPECT_EQ(f.extension(), f.type == 1 ? plat::extpart(f.url) : std::u16string_view()) << rel(f.url);
            EXPECT_TRUE(f.newurl.empty());
            EXPECT_EQ(f.renamed, 0);
            if (i < s.showlist.size()) {
                const fileinfo& g = s.showlist[i];
                EXPECT_TRUE(g.url == f.url && g.path == f.path && g.type == f.type && g.filename() == f.filename() &&
                            g.extension() == f.extension() && g.zindex == f.zindex && g.newurl == f.newurl && g.renamed == f.renamed)
                    << rel(f.url);
            }
            out.push_back(rel(f.url) + " " + (f.type == 1 ? "F" : "D") + std::to_string(f.zindex));
        }
        return out;
    }
    using strings = std::vector<std::string>;

    tree t;
    testhost h;
    session s{h};
};

TEST_F(collect, classify) {
    t.file("f.txt", "x");
    t.file("empty");
    t.folder("d/e");
    if (canlink()) {
        t.link("d", "tod");
        t.link("f.txt", "tof");
        t.link("gone", "dangling");
    }
    const std::u16string root = t.u();
    struct kindcase {
        std::u16string path;
        plat::kind expected;
    };
    std::vector<kindcase> cases = {
        {u"", plat::kind::missing},
        {root, plat::kind::folder},
        {root + u"/", plat::kind::folder},
        {root + u"/d//", plat::kind::folder},
        {root + u"/f.txt", plat::kind::file},
        {root + u"/f.txt/", plat::kind::file},
        {root + u"/empty", plat::kind::file},
        {root + u"/nothing", plat::kind::missing},
        {root + u"/f.txt\r", plat::kind::missing},
        {root + u"/f.txt/x", plat::kind::missing},
        // A NUL would cut the path short and name its folder instead.
        {root + std::u16string(u"\0/nothing", 9), plat::kind::missing},
        {root + std::u16string(u"/d\0", 3), plat::kind::missing},
    };
    if (canlink()) {
        cases.insert(cases.end(), {
            {root + u"/tod", plat::kind::folder},
            {root + u"/tod/", plat::kind::folder},
            {root + u"/tof", plat::kind::file},
            {root + u"/dangling", plat::kind::file},
        });
    }
    if (!windowsrules()) {
        cases.insert(cases.end(), {
            {u"/", plat::kind::folder},
            {u"///", plat::kind::folder},
            // A backslash is part of a name.
            {root + u"\\f.txt", plat::kind::missing},
        });
    } else {
        // A drive designator is a folder when the drive exists; "\" and "/" both separate and may
        // trail; names are found whatever their letter case; wildcards never match; and a path
        // longer than 260 characters is looked up whole, read as the classic calls read a short one
        // (never cut short, which would name another item).
        const std::u16string drive = root.substr(0, 2);
        const std::u16string here = root + u"\\";
        std::u16string at260 = here, at261 = here;
        while (at260.size() + 2 + 5 <= 260) at260 += u".\\";
        if (at260.size() + 5 < 260) at260 += u"\\";
        at260 += u"f.txt";
        at261 = at260;
        at261.insert(here.size(), u"\\");
        ASSERT_EQ(at260.size(), 260u);
        cases.insert(cases.end(), {
            {drive, plat::kind::folder},
            {drive + u"\\", plat::kind::folder},
            {drive + u"/", plat::kind::folder},
            {u"B:\\", plat::kind::missing},
            {u"B:", plat::kind::missing},
            {root + u"\\", plat::kind::folder},
            {root + u"\\d\\/", plat::kind::folder},
            {root + u"/d\\e", plat::kind::folder},
            {root + u"\\d\\..\\f.txt", plat::kind::file},
            {root + u"\\F.TXT", plat::kind::file},
            {root + u"\\f.*", plat::kind::missing},
            {root + u"\\f?txt", plat::kind::missing},
            {root + u"\\<.txt", plat::kind::missing},
            {at260, plat::kind::file},
            {at261, plat::kind::file},
        });
    }
    for (const kindcase& c : cases) {
        SCOPED_TRACE(rel(c.path));
        EXPECT_EQ(plat::classify(c.path), c.expected);
    }
}

TEST_F(collect, readfolder) {
    t.file("d/f");
    t.folder("d/sub");
    t.file("d/.hidden");
    // A name that is not valid UTF-8 where names are bytes; a name of wide text where they are not.
    t.file(windowsrules() ? "d/\xc3\xbc" "ber\xe6\x96\x87" : "d/bad\xFF", "");
    if (canlink()) {
        t.link("sub", "d/tosub");
        t.link("f", "d/tof");
        t.link("gone", "d/dangling");
    }
    std::vector<plat::direntry> entries{{u"stale", true, {}}};
    plat::folderid id, linkid, subid;
    ASSERT_TRUE(plat::readfolder(t.u("d"), entries, id));
    std::vector<std::string> got;
    for (const auto& e : entries) got.push_back(plat::namebytes(e.name) + (e.folder ? "/" : ""));
    std::vector<std::string> expected;
    for (const std::string& name : listing(t.at("d")))
        expected.push_back(name + (name == "sub" || name == "tosub" ? "/" : ""));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(entries.size(), canlink() ? 7u : 4u);
    // Each entry's identity is its own, a link's too, as a lookup of its name tells it.
    const auto identities = [&](const std::string& folder) {
        for (const auto& e : entries) {
            const plat::itemid own = idat(t.at(folder + "/") + plat::namebytes(e.name));
            EXPECT_TRUE(own.known()) << plat::namebytes(e.name);
            EXPECT_EQ(e.id, own) << plat::namebytes(e.name);
            plat::itemid looked;
            EXPECT_NE(plat::classify(t.u(folder + "/") + e.name, &looked), plat::kind::missing);
            EXPECT_EQ(looked, own);
        }
    };
    identities("d");
    // A listing into the same entries, as the walk makes folder after folder: what the earlier
    // listing held at each place is gone.
    t.file("one/x");
    ASSERT_TRUE(plat::readfolder(t.u("one"), entries, subid));
    ASSERT_EQ(entries.size(), 1u);
    identities("one");
    if (canlink()) {
        ASSERT_TRUE(plat::readfolder(t.u("d/tosub"), entries, linkid));
        ASSERT_TRUE(plat::readfolder(t.u("d/sub/"), entries, subid));
        EXPECT_TRUE(entries.empty());
        EXPECT_EQ(linkid, subid);
        EXPECT_FALSE(plat::readfolder(t.u("d/dangling"), entries, id));
    }
    ASSERT_TRUE(plat::readfolder(t.u("d/sub/"), entries, subid));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(id == subid);
    EXPECT_FALSE(plat::readfolder(t.u("d/f"), entries, id));
    EXPECT_FALSE(plat::readfolder(t.u("nothing"), entries, id));
    EXPECT_FALSE(plat::readfolder(u"", entries, id));
    EXPECT_FALSE(plat::readfolder(t.u() + std::u16string(u"\0d", 2), entries, id));
}

TEST_F(collect, givenpaths) {
    t.file("b.tar.gz", "x");
    t.file("a/x.txt");
    t.file("e");
    t.folder("d");
    t.file(".profile");
    // Left over from an earlier collection: both lists start afresh.
    s.filelist.append(fileinfo{});
    s.showlist.append(fileinfo{});
    const std::u16string paths = t.u("b.tar.gz") + u"\n" + t.u("a") + u"\n" + t.u("missing") + u"\n\n" + t.u("d") + u"\n" +
                                 t.u("e") + u"\n" + t.u(".profile");
    run(paths, false);
    EXPECT_EQ(records(), (strings{"~/.profile F0", "~/a D0", "~/b.tar.gz F0", "~/d D0", "~/e F0"}));
    ASSERT_EQ(s.filelist.size(), 5u);
    const fileinfo& b = s.filelist[2];
    EXPECT_EQ(slashed(plat::namebytes(b.path)), slashed(t.at()) + "/");
    EXPECT_EQ(b.filename(), u"b.tar.gz");
    EXPECT_EQ(b.extension(), u"gz");
    EXPECT_EQ(b.type, 1);
    EXPECT_EQ(s.filelist[0].extension(), u"");
    EXPECT_EQ(s.filelist[1].filename(), u"a");
    EXPECT_EQ(s.filelist[1].extension(), u"");
}

TEST_F(collect, emptyfieldsandlineends) {
    t.file("a");
    t.file("b");
    t.file("c");
    // Windows takes no control character into a name.
    if (!windowsrules()) t.file("r\r");
    struct fieldcase {
        const char* what;
        std::u16string paths;
        strings expected;
    };
    const fieldcase cases[] = {
        {"empty list", u"", {}},
        {"only line feeds", u"\n\n", {}},
        {"line feed at the end", t.u("a") + u"\n", {"~/a F0"}},
        {"two line feeds in a row", t.u("a") + u"\n\n" + t.u("b"), {"~/a F0", "~/b F0"}},
        {"carriage returns stay in the path", t.u("a") + u"\r\n" + t.u("b") + u"\r\n" + t.u("c"), {"~/c F0"}},
        {"a name that ends in a carriage return", t.u("r") + u"\r\n" + t.u("r"), {"~/r\r F0"}},
    };
    for (const fieldcase& c : cases) {
        SCOPED_TRACE(c.what);
        if (windowsrules() && c.expected.size() == 1 && c.expected[0] == "~/r\r F0") continue;
        s.filelist.append(fileinfo{});
        run(c.paths, true);
        EXPECT_EQ(records(), c.expected);
    }
}

TEST_F(collect, walk) {
    t.file("p/x.txt");
    t.file("p/.hidden");
    t.file("p/sub/y.md", "y");
    t.file("p/sub/deeper/z");
    t.folder("p/empty");
    t.folder("q");
    run(t.u("p"), true);
    EXPECT_EQ(records(), (strings{"~/p D0", "~/p/.hidden F1", "~/p/empty D1", "~/p/sub D1", "~/p/sub/deeper D2",
                                  "~/p/sub/deeper/z F3", "~/p/sub/y.md F2", "~/p/x.txt F1"}));
    run(t.u("p") + u"\n" + t.u("q"), false);
    EXPECT_EQ(records(), (strings{"~/p D0", "~/q D0"}));
    // An empty given folder is its own record only.
    run(t.u("q"), true);
    EXPECT_EQ(records(), (strings{"~/q D0"}));
}

// The separator is always put between a folder and its entry, also after one the path ends with.
TEST_F(collect, trailingseparator) {
    t.file("p/x");
    run(t.u("p") + u"/", true);
    EXPECT_EQ(records(), (strings{"~/p/ D0", "~/p//x F1"}));
    EXPECT_EQ(s.filelist[0].filename(), u"");
    EXPECT_EQ(slashed(plat::namebytes(s.filelist[1].path)), slashed(t.at("p")) + "//");
}

TEST_F(collect, duplicates) {
    t.file("d/x");
    t.file("f");
    run(t.u("f") + u"\n" + t.u("f"), false);
    EXPECT_EQ(records(), (strings{"~/f F0", "~/f F0"}));
    // Equal urls stand together in collection order: here the order of the path list.
    run(t.u("d/x") + u"\n" + t.u("d"), true);
    EXPECT_EQ(records(), (strings{"~/d D0", "~/d/x F0", "~/d/x F1"}));
    run(t.u("d") + u"\n" + t.u("d/x"), true);
    EXPECT_EQ(records(), (strings{"~/d D0", "~/d/x F1", "~/d/x F0"}));
    // Every given folder is walked in full, also one inside another.
    run(t.u("d") + u"\n" + t.u(""), true);
    EXPECT_EQ(records(), (strings{"~ D0", "~/d D0", "~/d D1", "~/d/x F1", "~/d/x F2", "~/f F1"}));
}

// Urls that differ only in case compare equal and keep the walk's order: breadth-first, each
// folder's entries in the order the file system yields them.
TEST_F(collect, walkorderamongequalurls) {
    if (windowsrules()) GTEST_SKIP() << "Windows names ignore letter case: A and a are one folder there";
    for (const char* a : {"A", "a"})
        for (const char* b : {"B", "b"}) t.file(std::string("p/") + a + "/" + b + "/f");
    run(t.u("p"), true);
    strings expected{"~/p D0"};
    for (const std::string& a : listing(t.at("p"))) expected.push_back("~/p/" + a + " D1");
    for (const std::string& a : listing(t.at("p")))
        for (const std::string& b : listing(t.at("p/" + a))) expected.push_back("~/p/" + a + "/" + b + " D2");
    for (const std::string& a : listing(t.at("p")))
        for (const std::string& b : listing(t.at("p/" + a))) expected.push_back("~/p/" + a + "/" + b + "/f F3");
    EXPECT_EQ(records(), expected);
}

// Collects the path list in a child process as the user nobody (so that folder permissions hold
// also for root) and hands back its records as "url type zindex" lines.
std::vector<std::string> collectasuser(const std::u16string& pathlist, const std::string& root) {
    const std::optional<std::string> in = asnobody([&] {
        // The child runs no window code: a host of two answers is all that collection asks.
        struct quiethost : host {
            bool ticked(control box) override { return box == control::subfolders; }
            std::u16string text(control) override { return {}; }
            void notice(std::u16string_view) override {}
            bool question(std::u16string_view, std::u16string_view) override { return false; }
            std::intptr_t send(unsigned int, std::uintptr_t, std::intptr_t) override { return 0; }
        } ui;
        session s(ui);
        collectitems(s, pathlist);
        std::string out;
        for (const fileinfo& f : s.filelist) {
            std::string url = plat::namebytes(f.url);
            url = tilde(url, root);
            out += url + " " + (f.type == 1 ? "F" : "D") + std::to_string(f.zindex) + "\n";
        }
        return out;
    });
    if (!in) return {"child failed"};
    std::vector<std::string> lines;
    for (std::size_t k = 0, e; (e = in->find('\n', k)) != std::string::npos; k = e + 1) lines.push_back(in->substr(k, e - k));
    return lines;
}

// A folder that cannot be listed keeps its record and adds no contents; the walk goes on.
TEST_F(collect, unlistablefolder) {
    t.file("p/open/x");
    t.file("p/locked/secret");
    t.file("p/later/y");
    t.file("p/locked/inner/z");
    if (!setmode(t.at(), 0755)) GTEST_SKIP() << nomodes;
    ASSERT_TRUE(setmode(t.at("p/locked"), 0));
    EXPECT_EQ(collectasuser(t.u("p"), t.at()),
              (strings{"~/p D0", "~/p/later D1", "~/p/later/y F2", "~/p/locked D1", "~/p/open D1", "~/p/open/x F2"}));
    // A given folder that cannot be listed is its own record only.
    EXPECT_EQ(collectasuser(t.u("p/locked"), t.at()), (strings{"~/p/locked D0"}));
}

TEST_F(collect, deeptree) {
    std::string deep = "p";
    for (int k = 0; k < 300; ++k) deep += "/d";
    t.file(deep + "/f.x");
    run(t.u("p"), true);
    ASSERT_EQ(s.filelist.size(), 302u);
    // Sorted, the deeper folder follows its parent: "~/p/d" < "~/p/d/d" < ...
    for (std::size_t i = 0; i < 301; ++i) {
        EXPECT_EQ(s.filelist[i].zindex, std::int32_t(i));
        EXPECT_EQ(s.filelist[i].type, 0);
    }
    EXPECT_EQ(rel(s.filelist[301].url), "~/" + deep + "/f.x");
    EXPECT_EQ(s.filelist[301].zindex, 301);
    EXPECT_EQ(s.filelist[301].extension(), u"x");
}

// Names that are not valid UTF-8 are collected, and their urls give the original bytes back.
TEST_F(collect, invalidnames) {
    if (windowsrules()) GTEST_SKIP() << "Windows names are UTF-16, and Wine, keeping them as UTF-8 on Linux, stores no lone surrogate";
    const std::string names[] = {"bad\xFF", "\xC3", "sur\xED\xA0\x80.t\xE9xt", "ok\xC3\xA9"};
    for (const std::string& name : names) t.file("p/" + name);
    t.folder("p/dir\x80");
    t.file("p/dir\x80/in\xFE");
    run(t.u("p") + u"\n" + t.u("p/bad\xFF"), true);
    strings got = records();
    std::sort(got.begin(), got.end());
    strings expected{"~/p D0", "~/p/dir\x80 D1", "~/p/dir\x80/in\xFE F2", "~/p/bad\xFF F0"};
    for (const std::string& name : names) expected.push_back("~/p/" + name + " F1");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    for (const fileinfo& f : s.filelist) EXPECT_TRUE(there(plat::namebytes(f.url))) << rel(f.url);
    const auto valid = std::find_if(s.filelist.begin(), s.filelist.end(), [](const fileinfo& f) { return f.filename() == u"oké"; });
    EXPECT_NE(valid, s.filelist.end());
}

// A wide tree under a low limit of open files: every folder is entered, none is skipped.
TEST_F(collect, widetreeunderfdlimit) {
    if (windowsrules()) GTEST_SKIP() << fdlimit::why;
    const int wide = 3000;
    t.folder("p");
    for (int k = 0; k < wide; ++k) t.file("p/s" + std::to_string(k) + "/f");
    const std::size_t open = fdlimit::open();
    std::size_t found = 0, files = 0;
    {
        fdlimit limit(open + 16);
        if (!limit.ok) GTEST_SKIP() << fdlimit::why;
        run(t.u("p"), true);
        found = s.filelist.size();
        for (const fileinfo& f : s.filelist) files += f.type == 1 && f.zindex == 2;
    }
    EXPECT_EQ(found, 1u + 2u * wide);
    EXPECT_EQ(files, std::size_t(wide));
}

// Links that lead back into the tree are recorded but not entered again; a link that leads out
// of it is entered, a dangling one is a file.
TEST_F(collect, folderlinks) {
    if (!canlink()) GTEST_SKIP() << nolinks;
    tree other;
    other.file("o/w");
    t.file("p/a/b/f");
    t.link("../..", "p/a/b/up");
    t.link(".", "p/a/self");
    t.link(other.at("o"), "p/out");
    t.link("nowhere", "p/dangling");
    run(t.u("p"), true);
    EXPECT_EQ(records(), (strings{"~/p D0", "~/p/a D1", "~/p/a/b D2", "~/p/a/b/f F3", "~/p/a/b/up D3", "~/p/a/self D2",
                            "~/p/dangling F1", "~/p/out D1", "~/p/out/w F2"}));
    // A link given directly is a folder and is walked. Its "up" leads above the given folder, so
    // it is entered once, and through it only p/a, already walked, is not entered again.
    run(t.u("p/a/self"), true);
    EXPECT_EQ(records(), (strings{"~/p/a/self D0", "~/p/a/self/b D1", "~/p/a/self/b/f F2", "~/p/a/self/b/up D2",
                                  "~/p/a/self/b/up/a D3", "~/p/a/self/b/up/dangling F3", "~/p/a/self/b/up/out D3",
                                  "~/p/a/self/b/up/out/w F4", "~/p/a/self/self D1"}));
}

// The depth counts levels below the given folder, also where the given path's text recurs deeper.
TEST_F(collect, depthwherethepathrecurs) {
    if (windowsrules()) GTEST_SKIP() << "the given path holds a drive's \":\", which no Windows name may hold";
    const std::string given = t.at("a");
    t.file("a/x" + given + "/f");
    t.file("a/x" + given + "/a/g");
    run(t.u("a"), true);
    const std::size_t slashes = std::count(given.begin(), given.end(), '/');
    for (const fileinfo& f : s.filelist) {
        const std::string url = plat::namebytes(f.url);
        EXPECT_EQ(std::size_t(f.zindex), std::size_t(std::count(url.begin(), url.end(), '/')) - slashes) << url;
    }
    EXPECT_EQ(s.filelist.size(), 2u + slashes + 3u);
    const auto f = std::find_if(s.filelist.begin(), s.filelist.end(), [](const fileinfo& r) { return r.filename() == u"g"; });
    ASSERT_NE(f, s.filelist.end());
    EXPECT_EQ(std::size_t(f->zindex), 3u + slashes);
}

}  // namespace
