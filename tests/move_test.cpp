// Moves, directory creation and path queries of the platform layer, on real folders.
#include <cstdlib>
#include <gtest/gtest.h>

#include "disk.h"
#include "fixture.h"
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
    if (canlink()) {
        t.link("d", "todir");
        t.link("f.txt", "tofile");
        t.link("nowhere", "dangling");
        EXPECT_EQ(plat::querypath(t.u("todir")), -2);
        EXPECT_EQ(plat::querypath(t.u("tofile")), 5);
        // A dangling link still occupies its name.
        EXPECT_NE(plat::querypath(t.u("dangling")), -1);
    }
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

// The folders above a path are made, top down, through doubled separators, and the path itself
// is left for its caller; a file on the way stops what lies below it and is left as it was.
TEST(makeparents, makesthemissingfoldersabovethepath) {
    tree t;
    t.folder("a");
    t.file("f", "kept");
    plat::makeparents(t.u("a/b//c/leaf"));
    plat::makeparents(t.u("f/g/leaf"));
    EXPECT_EQ(picture(t.at()), entries({"a/", "a/b/", "a/b/c/", "f=kept"}));
}

TEST(exepath, isthetestprogram) {
    const std::u16string p = plat::exepath();
    ASSERT_FALSE(p.empty());
    if (windowsrules()) {
        ASSERT_GT(p.size(), 3u);
        EXPECT_EQ(p.substr(1, 2), u":\\");
        EXPECT_EQ(plat::namepart(p), u"quillory_tests.exe");
    } else {
        EXPECT_EQ(p.front(), u'/');
        EXPECT_EQ(plat::namepart(p), u"quillory_tests");
    }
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
    tree t;
    if (windowsrules()) {
        // A Windows name may hold a lone surrogate. Wine keeps names as UTF-8 on the Linux side,
        // where a lone surrogate has no encoding.
        const std::u16string bad = t.u() + u"\\bad" + char16_t(0xD800), also = t.u() + u"\\also" + char16_t(0xDFFF);
        if (!makefolderu(bad)) GTEST_SKIP() << "this system cannot store a name holding a lone surrogate (Wine cannot)";
        EXPECT_TRUE(plat::movepath(bad, also));
        EXPECT_EQ(plat::querypath(also), -2);
        EXPECT_EQ(plat::querypath(bad), -1);
        return;
    }
    // Names that are not valid UTF-8 are reached and given exactly.
    t.file("bad\xff", "B");
    EXPECT_TRUE(plat::movepath(t.u("bad\xff"), t.u("also\xfe")));
    EXPECT_EQ(picture(t.at()), entries({"also\xfe=B"}));
    // A lone surrogate that stands for no byte names nothing here: spelt as bytes it would be
    // U+FFFD, another item's name.
    t.file("x\xef\xbf\xbd", "R");
    const std::u16string lone = t.u() + u"/x" + char16_t(0xD800);
    EXPECT_EQ(plat::classify(lone), plat::kind::missing);
    EXPECT_EQ(plat::querypath(lone), -1);
    EXPECT_FALSE(plat::movepath(lone, t.u("moved")));
    EXPECT_FALSE(plat::movepath(t.u("x\xef\xbf\xbd"), lone));
    EXPECT_FALSE(plat::makedir(t.u() + u"/d" + char16_t(0xDFFF)));
    EXPECT_EQ(picture(t.at()), entries({"also\xfe=B", "x\xef\xbf\xbd=R"}));
}

TEST(movepath, neverreplacesandfailsleavingallasitwas) {
    tree t;
    t.file("a", "A");
    t.file("b", "B");
    t.folder("empty");
    t.file("full/x", "X");
    t.folder("d");
    if (canlink()) t.link("nowhere", "dangling");
    const std::set<std::string> before = picture(t.at());
    const struct {
        const char* from;
        const char* to;
        bool link = false;
    } rows[] = {
        {"a", "b"},            // a file
        {"a", "empty"},        // an empty folder, which a plain rename of a folder would replace
        {"d", "empty"},
        {"d", "full"},
        {"a", "dangling", true},  // a link, even one that leads nowhere
        {"d", "d/inside"},     // a folder into itself
        {"missing", "c"},      // a source that is not there
        {"a", "nofolder/a"},   // a target folder that is not there
        {"a", "a"},            // onto itself
        {"a", ""},
    };
    for (const auto& r : rows) {
        if (r.link && !canlink()) continue;
        EXPECT_FALSE(plat::movepath(t.u(r.from), t.u(r.to))) << r.from << " -> " << r.to;
    }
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
    ASSERT_TRUE(hardlink(t.at("a"), t.at("b")));
    EXPECT_FALSE(plat::movepath(t.u("a"), t.u("b")));
    EXPECT_EQ(picture(t.at()), entries({"a=A", "b=A"}));
}
