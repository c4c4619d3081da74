// Directory, name and extension parts of paths under the Windows and the POSIX rules.
#include <gtest/gtest.h>

#include <string>

#include "fixture.h"
#include "platform.h"

namespace {

// One path and the parts expected of it. The directory keeps its closing separator, so it and the
// name join back into the path with nothing added.
struct partcase {
    std::u16string path;
    std::u16string dir;
    std::u16string name;
    // Text after the last dot of the name, without the dot. It is empty when that dot starts or
    // ends the name, or when a space follows it, as in "a.b c".
    std::u16string ext;
};

// The array is taken by reference so that n is deduced, and a row added to either table is checked
// without a count to update.
template <std::size_t n>
void check(const partcase (&cases)[n], const plat::pathrules& rules) {
    for (const partcase& c : cases) {
        // Both tables share this loop, so a failure is traced to its row by the path itself.
        SCOPED_TRACE(plat::toutf8(c.path));
        EXPECT_EQ(plat::dirpart(c.path, rules), c.dir);
        EXPECT_EQ(plat::namepart(c.path, rules), c.name);
        EXPECT_EQ(plat::extpart(c.path, rules), c.ext);
        // The two parts always make up the whole path again.
        EXPECT_EQ(std::u16string(plat::dirpart(c.path, rules)) + std::u16string(plat::namepart(c.path, rules)), c.path);
    }
}

// Either slash splits, whichever comes last: "C:\\x/y\\z.md" gives "C:\\x/y\\" and "z.md". A colon
// does not split, so "C:" is all name.
const partcase windowscases[] = {
    {u"", u"", u"", u""},
    {u"report.txt", u"", u"report.txt", u"txt"},
    {u"archive.tar.gz", u"", u"archive.tar.gz", u"gz"},
    {u".profile", u"", u".profile", u""},
    {u"notes.", u"", u"notes.", u""},
    {u"a.b c", u"", u"a.b c", u""},
    {u"a b.txt", u"", u"a b.txt", u"txt"},
    {u"C:\\d.x\\readme", u"C:\\d.x\\", u"readme", u""},
    {u"C:\\d.x\\.hidden", u"C:\\d.x\\", u".hidden", u""},
    {u"C:\\d\\a.b.c", u"C:\\d\\", u"a.b.c", u"c"},
    {u"D:\\", u"D:\\", u"", u""},
    {u"C:\\a\\", u"C:\\a\\", u"", u""},
    {u"C:", u"", u"C:", u""},
    {u"C:/x/y.txt", u"C:/x/", u"y.txt", u"txt"},
    {u"C:\\x/y\\z.md", u"C:\\x/y\\", u"z.md", u"md"},
    {u"C:\\x.d/z", u"C:\\x.d/", u"z", u""},
    {u"\\\\server\\share\\f.doc", u"\\\\server\\share\\", u"f.doc", u"doc"},
    {u"C:\\x\\文件.文档", u"C:\\x\\", u"文件.文档", u"文档"},
};

// With only the forward slash splitting, "C:\\d.x\\readme" is one name, and its last dot makes the
// extension "x\\readme". Repeated slashes stay in the directory as written.
const partcase posixcases[] = {
    {u"", u"", u"", u""},
    {u"/", u"/", u"", u""},
    {u"/home/u/report.txt", u"/home/u/", u"report.txt", u"txt"},
    {u"/home/u/archive.tar.gz", u"/home/u/", u"archive.tar.gz", u"gz"},
    {u"/home/u/.profile", u"/home/u/", u".profile", u""},
    {u"/home/u/notes.", u"/home/u/", u"notes.", u""},
    {u"/home/u/a.b c", u"/home/u/", u"a.b c", u""},
    {u"/d.x/readme", u"/d.x/", u"readme", u""},
    {u"/a/", u"/a/", u"", u""},
    {u"relative/x.y", u"relative/", u"x.y", u"y"},
    // A backslash is an ordinary character of a name.
    {u"/a\\b.txt", u"/", u"a\\b.txt", u"txt"},
    {u"/x/a.b\\c", u"/x/", u"a.b\\c", u"b\\c"},
    {u"/x/a\\.b", u"/x/", u"a\\.b", u"b"},
    {u"C:\\d.x\\readme", u"", u"C:\\d.x\\readme", u"x\\readme"},
    {u"D:\\", u"", u"D:\\", u""},
    {u"//x//y.z", u"//x//", u"y.z", u"z"},
};

// The rules are passed explicitly, so both tables run on every platform.
TEST(paths, windowsrules) { check(windowscases, plat::windowsrules); }

TEST(paths, posixrules) { check(posixcases, plat::posixrules); }

TEST(paths, separators) {
    EXPECT_TRUE(plat::isseparator(u'/', plat::windowsrules));
    EXPECT_TRUE(plat::isseparator(u'\\', plat::windowsrules));
    EXPECT_TRUE(plat::isseparator(u'/', plat::posixrules));
    EXPECT_FALSE(plat::isseparator(u'\\', plat::posixrules));
    EXPECT_FALSE(plat::isseparator(u':', plat::windowsrules));
    EXPECT_EQ(plat::windowsrules.join, u'\\');
    EXPECT_EQ(plat::posixrules.join, u'/');
    // The native rules are the platform's own, and the functions take them when given none.
    EXPECT_EQ(plat::nativerules.backslash, windowsrules());
    // The unqualified windowsrules() is a call that tells the platform, unlike the rule set
    // plat::windowsrules.
    EXPECT_EQ(plat::nativerules.join, windowsrules() ? u'\\' : u'/');
    // No rules are given here, so the expected part depends on the platform: the last separator is
    // the backslash under Windows rules, the slash before "a" otherwise.
    EXPECT_EQ(plat::namepart(u"/x/a\\b"), windowsrules() ? u"b" : u"a\\b");
    EXPECT_EQ(plat::dirpart(u"C:\\d\\e"), windowsrules() ? u"C:\\d\\" : u"");
}

// Only the separators at the end go, under each platform's rules; the first character stays, so a
// root or a path of separators alone is never emptied.
TEST(paths, withoutseparators) {
    // Each path has one expected result per rule set. Only the first character is protected, so
    // "//" shrinks to "/", while "C:\\" becomes "C:" under the Windows rules.
    const struct {
        std::u16string path;
        std::u16string windows;
        std::u16string posix;
    } rows[] = {
        {u"", u"", u""},           {u"/", u"/", u"/"},         {u"//", u"/", u"/"},
        {u"a/b//", u"a/b", u"a/b"}, {u"a\\", u"a", u"a\\"}, {u"C:\\", u"C:", u"C:\\"},
        {u"\\\\srv\\x\\", u"\\\\srv\\x", u"\\\\srv\\x\\"}, {u"name", u"name", u"name"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(plat::withoutseparators(r.path, plat::windowsrules), r.windows) << plat::toutf8(r.path);
        EXPECT_EQ(plat::withoutseparators(r.path, plat::posixrules), r.posix) << plat::toutf8(r.path);
    }
}

}  // namespace
