// The command line's paths ("Open with" of a file manager) as the paths of a drop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arguments.h"
#include "platform.h"

TEST(arguments, pathsasadropgivesthem) {
    struct row {
        std::vector<std::string> args;
        std::string expected;  // "@" is the current folder
    };
    const std::vector<row> rows = {
        {{}, ""},
        {{"/srv/photos"}, "/srv/photos"},
        {{"/srv/photos/", "/a//b/./c/."}, "/srv/photos\n/a/b/c"},
        {{"/"}, "/"},
        {{"//"}, "/"},
        {{"."}, "@"},
        {{"x", "./y/", "", "../z"}, "@/x\n@/y\n@/../z"},
        {{"/no/such/thing", "/tmp"}, "/no/such/thing\n/tmp"},
        {{"/a\\b", "/sp ace/\t"}, "/a\\b\n/sp ace/\t"},
        {{"/bad\xff\xfe"}, "/bad\xff\xfe"},
    };
    const std::u16string current = u"/home/u/work";
    for (const row& r : rows) {
        std::vector<std::u16string> args;
        for (const std::string& a : r.args) args.push_back(plat::namefrombytes(a));
        std::string expected;
        for (const char c : r.expected) expected += c == '@' ? std::string("/home/u/work") : std::string(1, c);
        std::u16string joined;
        for (const std::u16string& p : argumentpaths(args, current)) {
            if (!joined.empty()) joined += u'\n';
            joined += p;
        }
        EXPECT_EQ(plat::namebytes(joined), expected) << (r.args.empty() ? "" : r.args[0]);
    }
}

// "--undo" alone loads the last batch's undo plan, "--undo JOURNAL" that journal's (taken from the
// current folder when relative); anything else is paths, and no arguments at all is nothing.
TEST(arguments, undoorpaths) {
    const std::u16string current = u"/home/u";
    const struct {
        std::vector<std::u16string> args;
        eventkind kind;
        std::vector<std::u16string> files;
    } rows[] = {
        {{}, eventkind::other, {}},
        {{u"--undo"}, eventkind::menu, {}},
        {{u"--undo", u"j/20261217-043512-207.txt"}, eventkind::menu, {u"/home/u/j/20261217-043512-207.txt"}},
        {{u"--undo", u"/x/j.txt", u"/y"}, eventkind::menu, {u"/x/j.txt"}},
        {{u"/srv/photos", u"--undo"}, eventkind::drop, {u"/srv/photos", u"/home/u/--undo"}},
    };
    for (const auto& r : rows) {
        const uievent e = startevent(r.args, current);
        EXPECT_EQ(e.kind, r.kind);
        EXPECT_EQ(e.from, r.kind == eventkind::menu ? origin::undo : origin::none);
        EXPECT_EQ(e.files, r.files);
    }
}
