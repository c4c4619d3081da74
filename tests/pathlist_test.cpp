// The path list of a drop or a folder choice: paths holding line breaks left out and named, lost
// names told apart from real ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixture.h"
#include "pathlist.h"
#include "tree.h"

TEST(pathlistof, leavesoutpathsholdinglinebreaks) {
    const struct {
        const char* name;
        std::vector<std::u16string> paths;
        std::u16string list;
        std::vector<std::u16string> refused;
    } rows[] = {
        {"one path", {u"/a"}, u"/a", {}},
        {"in the given order", {u"/z", u"/a b", u"/m"}, u"/z\n/a b\n/m", {}},
        {"a line feed inside", {u"/d/x\nlist", u"/f"}, u"/f", {u"/d/x\nlist"}},
        {"a carriage return at the end", {u"/a", u"/r\r"}, u"/a", {u"/r\r"}},
        {"CR LF between", {u"/a\r\n/b"}, u"", {u"/a\r\n/b"}},
        {"every path refused", {u"\n", u"/x\n"}, u"", {u"\n", u"/x\n"}},
        {"empty paths add nothing", {u"", u"/a", u""}, u"/a", {}},
        {"nothing", {}, u"", {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const takenpaths t = pathlistof(r.paths);
        EXPECT_EQ(t.list, r.list);
        EXPECT_EQ(t.refused, r.refused);
    }
}

TEST(pathlistof, thenoticenameseachpathonitsownline) {
    EXPECT_EQ(linebreaknotice({u"/d/x\nlist", u"/r\r"}),
              u"以下文件(夹)的路径中含有换行符，无法处理，已略过：\r\n/d/x\u240alist\r\n/r\u240d");
    // A drop of many such paths names ten and counts the rest.
    std::vector<std::u16string> many(25, u"/a\nb");
    const std::u16string text = linebreaknotice(many);
    EXPECT_EQ(std::count(text.begin(), text.end(), u'\u240a'), 10);
    EXPECT_NE(text.find(u"……另有15项。"), std::u16string::npos);
}

TEST(unreadablename, onlyalostnamethatnamesnothing) {
    tree t;
    t.folder("real\xef\xbf\xbdname");  // U+FFFD really is part of this name
    // A name that is not valid UTF-8, where names are bytes.
    if (!windowsrules()) t.folder("bad\xffname");
    t.folder("plain");
    EXPECT_TRUE(unreadablename(t.u() + u"/bad\ufffdname"));
    EXPECT_TRUE(unreadablename(t.u() + u"/bad\ufffdname/inner"));
    EXPECT_FALSE(unreadablename(t.u("real\xef\xbf\xbdname")));
    if (!windowsrules()) {
        EXPECT_FALSE(unreadablename(t.u("bad\xffname")));  // the exact bytes, as a drop gives them
    }
    EXPECT_FALSE(unreadablename(t.u("plain")));
    EXPECT_FALSE(unreadablename(t.u("missing")));  // missing, but nothing was lost on the way
}
