// The pattern rule: the length gate, PCRE in UTF-8 mode without UCP, and the bound on recursion.
#include <gtest/gtest.h>

#include <string>

#include "pattern.h"

namespace {

struct row {
    std::u16string_view pattern;
    std::u16string_view subject;
    bool expected;
};

const row rows[] = {
    // Fewer than two UTF-16 units never match; nothing is compiled.
    {u"", u"abc", false},
    {u"a", u"abc", false},
    {u".", u"abc", false},
    {u"ab", u"cab", true},
    // In UTF-8 mode a dot is one character, not one byte.
    {u"..", u"ab", true},
    {u"..", u"a", false},
    {u"..", u"中文", true},
    {u"..", u"\U0001F600", false},  // one character in two UTF-16 units
    // A character outside the BMP is two units, so on its own it passes the gate.
    {u"\U0001F600", u"x\U0001F600y", true},
    {u"\U0001F600", u"xy", false},
    // An empty subject is never searched, even by patterns that match the empty string.
    {u".*", u"", false},
    {u"^$", u"", false},
    {u"^$", u"abc", false},
    {u"x*", u"abc", true},  // an empty match counts
    // Case and width are exact unless the pattern itself says otherwise.
    {u"ABC", u"abc", false},
    {u"(?i)ABC", u"abc", true},
    {u"ＡＢ", u"AB", false},
    {u"ＡＢ", u"xＡＢ", true},
    // Without UCP the classes know ASCII only.
    {u"\\w+", u"中文", false},
    {u"\\w+", u"a中", true},
    {u"\\d\\d", u"１２", false},
    // Patterns that do not compile match nothing.
    {u"a(", u"a(", false},
    {u"[z-a]", u"z", false},
    {u"ab\\", u"ab\\", false},
    // Unanchored unless anchors are written.
    {u"\\.txt$", u"a.txt", true},
    {u"\\.txt$", u"a.txt.bak", false},
    {u"\\.txt$", u"a_txt", false},
    {u"abc", u"xxabcxx", true},
    {u"^abc$", u"xxabcxx", false},
    {u"^abc$", u"abc", true},
    {u"^C:", u"C:\\x\\y.txt", true},
    // Unpaired surrogates reach PCRE as U+FFFD, never as invalid UTF-8.
    {u"a.", u"a\xD800", true},
    {u"\xDC00.", u"\xD800x", true},
    {u"ab", u"\xDFFF\xD800" u"ab", true},
};

TEST(pattern, ruletable) {
    for (const row& r : rows) {
        const std::string where = "pattern " + std::to_string(&r - rows);
        EXPECT_EQ(patternmatches(r.pattern, r.subject), r.expected) << where;
        // The compiled form answers the same, and keeps answering the same on a second subject.
        const pattern p(r.pattern);
        EXPECT_EQ(p.matches(r.subject), r.expected) << where;
        EXPECT_EQ(p.matches(r.subject), r.expected) << where;
    }
}

TEST(pattern, usableonlyafterthegateandthecompiler) {
    EXPECT_FALSE(pattern(u"").usable());
    EXPECT_FALSE(pattern(u"a").usable());
    EXPECT_FALSE(pattern(u"a(").usable());
    EXPECT_TRUE(pattern(u"ab").usable());
    EXPECT_TRUE(pattern(u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)").usable());
}

TEST(pattern, manycapturesstillreportamatch) {
    // The offset vector must hold every group, or PCRE answers 0 for a real match.
    const pattern p(u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)");
    EXPECT_TRUE(p.matches(u"xabcdefghijklx"));
    EXPECT_TRUE(p.matchesutf8("abcdefghijkl"));
    EXPECT_FALSE(p.matchesutf8(""));
}

// A repeated group recurses once or twice per character; on a long line unbounded recursion
// overflows the stack (PCRE here recurses on the machine stack). Bounded, the search says no.
TEST(pattern, deeprecursionanswersfalseinsteadofcrashing) {
    std::u16string line;
    for (int i = 0; i < 100000; ++i) line += (i % 2) ? u'a' : u'b';
    EXPECT_FALSE(patternmatches(u"(a|b)*c", line));
    EXPECT_FALSE(patternmatches(u"(.)*x", line));
    EXPECT_FALSE(patternmatches(u"(?:a|b)*c", line));
    // Searches that need no deep recursion still answer on the same long line.
    EXPECT_TRUE(patternmatches(u"ba$", line));
    EXPECT_TRUE(patternmatches(u".*", line));
    EXPECT_FALSE(patternmatches(u"abba", line));
    // A modest line still matches a group repeat.
    const std::u16string shortline = line.substr(0, 500) + u"c";
    EXPECT_TRUE(patternmatches(u"(a|b)*c", shortline));
    EXPECT_TRUE(patternmatches(u"^(.)*c$", shortline));
}

}  // namespace
