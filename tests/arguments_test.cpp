// The command line's paths ("Open with" of a file manager, drops onto the program's icon in
// Explorer) as the paths of a drop, under the POSIX and the Windows rules alike on either system,
// and the folder the program was started in let go once they are read.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "arguments.h"
#include "disk.h"
#include "fixture.h"
#include "platform.h"
#include "tree.h"

namespace {
struct row {
    std::vector<std::string> args;
    std::string expected;  // the paths joined by "\n"; "@" is the current folder
};

void check(const std::vector<row>& rows, const std::string& current, const plat::pathrules& rules) {
    for (const row& r : rows) {
        std::vector<std::u16string> args;
        for (const std::string& a : r.args) args.push_back(plat::namefrombytes(a));
        std::string expected;
        for (const char c : r.expected) expected += c == '@' ? current : std::string(1, c);
        std::u16string joined;
        for (const std::u16string& p : argumentpaths(args, plat::namefrombytes(current), rules)) {
            if (!joined.empty()) joined += u'\n';
            joined += p;
        }
        EXPECT_EQ(plat::namebytes(joined), expected) << (r.args.empty() ? "" : r.args[0]);
    }
}
}  // namespace

TEST(arguments, posixpathsasadropgivesthem) {
    check({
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
          },
          "/home/u/work", plat::posixrules);
}

TEST(arguments, windowspathsasadropgivesthem) {
    const std::vector<row> rows = {
        {{"C:\\Photos\\2024"}, "C:\\Photos\\2024"},
        // A drive's root stays whole, as a drop of the drive gives it; other trailing separators go.
        {{"D:\\", "D:/a/b/", "e:\\x\\\\y\\.\\"}, "D:\\\nD:\\a\\b\ne:\\x\\y"},
        {{"with space\\a b.txt", ".\\x", "."}, "@\\with space\\a b.txt\n@\\x\n@"},
        // The folder menu's command for a folder's background passes "%V\." so that a drive's root
        // arrives whole ("D:\" in quotes would end in an escaped quote): the "." part goes.
        {{"D:\\.", "D:\\photos\\."}, "D:\\\nD:\\photos"},
        // ".." is read by the text, as Windows reads it, never above the root.
        {{"..\\up", "C:\\a\\..\\..\\..\\b"}, "C:\\work\\up\nC:\\b"},
        // The current folder's drive, and a drive's own current folder.
        {{"\\top", "C:sub", "c:", "D:sub"}, "C:\\top\n@\\sub\n@\nD:\\sub"},
        {{"\\\\server\\share\\dir\\", "\\\\server\\share"}, "\\\\server\\share\\dir\n\\\\server\\share"},
        {{"\\\\?\\C:\\very\\long\\.", "\\\\.\\pipe\\x"}, "\\\\?\\C:\\very\\long\\.\n\\\\.\\pipe\\x"},
        {{"", "a\nb"}, "@\\a\nb"},
    };
    check(rows, "C:\\work\\here", plat::windowsrules);
    // On a network share the share is the root.
    check({{{"\\top", "..\\..\\..\\x"}, "\\\\srv\\sh\\top\n\\\\srv\\sh\\x"}}, "\\\\srv\\sh\\dir", plat::windowsrules);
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
        const uievent e = startevent(r.args, current, plat::posixrules);
        EXPECT_EQ(e.kind, r.kind);
        EXPECT_EQ(e.from, r.kind == eventkind::menu ? origin::undo : origin::none);
        EXPECT_EQ(e.files, r.files);
    }
}

// Once the command line is read the program lets go of the folder it was started in: its relative
// paths were taken from there, the program's own folder is current now, and the batch may rename
// the folder it was started in (Windows, and Wine, refuse to rename a process's current folder).
TEST(arguments, startupletsgoofthefolderitwasstartedin) {
    tree t;
    t.file("w/a", "A");
    t.folder("w/sub");
    const std::u16string before = plat::currentfolder();
    ASSERT_FALSE(before.empty());
    struct restore {
        std::u16string folder;
        ~restore() { plat::setcurrentfolder(folder); }
    } guard{before};
    ASSERT_TRUE(plat::setcurrentfolder(t.u("w")));
    EXPECT_EQ(idat(plat::namebytes(plat::currentfolder())), idat(t.at("w")));

    const uievent drop = startup({u"a", u"sub"}, plat::exepath());
    EXPECT_EQ(drop.kind, eventkind::drop);
    EXPECT_EQ(drop.files, (std::vector<std::u16string>{t.u("w/a"), t.u("w/sub")}));
    EXPECT_EQ(idat(plat::namebytes(plat::currentfolder())), idat(plat::namebytes(plat::dirpart(plat::exepath()))));
    EXPECT_TRUE(plat::movepath(t.u("w"), t.u("renamed"), idat(t.at("w"))));

    ASSERT_TRUE(plat::setcurrentfolder(t.u("renamed")));
    const uievent undo = startup({u"--undo", u"sub/j.txt"}, plat::exepath());
    EXPECT_EQ(undo.files, (std::vector<std::u16string>{t.u("renamed/sub/j.txt")}));
    EXPECT_TRUE(plat::movepath(t.u("renamed"), t.u("again"), idat(t.at("renamed"))));
    EXPECT_EQ(picture(t.at()), (std::set<std::string>{"again/", "again/a=A", "again/sub/"}));
}
