// The pattern rule: the length gate, UTF mode without UCP, the same answers with and without the JIT
// and from UTF-8 subjects, long names, and the limits on runaway searches.
#include <gtest/gtest.h>

#include <string>

#include "pattern.h"
#include "platform.h"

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
    // Unpaired surrogates (the bytes of names that are not UTF-8) are searched as U+FFFD, in the
    // pattern as in the subject; a pair is one character.
    {u"a.", u"a\xD800", true},
    {u"\xDC00.", u"\xD800x", true},
    {u"ab", u"\xDFFF\xD800" u"ab", true},
    {u"a\xFFFD", u"a\xDCFF", true},
    {u"^..$", u"\xDCC3\xDCA9", true},  // two invalid bytes: two characters
    {u"^.$", u"\xD83D\xDE00", true},  // a pair: one character
    {u"^.\xFFFD", u"\xD83D\xDE00\xDC80", true},
    // \C is one code unit: a byte of the UTF-8 form, as it always was, whatever form the subject has.
    {u"^\\C\\C\\C$", u"中", true},
    {u"^\\C$", u"中", false},
    {u"^\\C\\C\\C\\C$", u"\U0001F600", true},
    {u"x\\C", u"x\xDC80", true},
    // A pattern ends at its first NUL, as a zero-terminated pattern always did; the gate counts it all.
    {std::u16string_view(u"ab\0zz", 5), u"xab", true},
    {std::u16string_view(u"a\0", 2), u"xa", true},
    // Later syntax compiles and works.
    {u"(*pla:a)a", u"xa", true},
    {u"\\N{U+4E2D}", u"x中", true},
};

// Whether a subject is the UTF-8 form of itself, so that it can also be searched as UTF-8.
bool validutf16(std::u16string_view text) { return plat::fromutf8(plat::toutf8(text)) == text; }

TEST(pattern, ruletable) {
    for (const row& r : rows) {
        const std::string where = "pattern " + std::to_string(&r - rows);
        EXPECT_EQ(patternmatches(r.pattern, r.subject), r.expected) << where;
        // The compiled form answers the same, and keeps answering the same on a second subject.
        const pattern p(r.pattern);
        EXPECT_EQ(p.matches(r.subject), r.expected) << where;
        EXPECT_EQ(p.matches(r.subject), r.expected) << where;
        // Without the JIT the interpreter gives the same answers.
        EXPECT_EQ(pattern(r.pattern, false).matches(r.subject), r.expected) << where;
        // So does the UTF-8 form of the subject, with and without the JIT.
        if (validutf16(r.subject)) {
            EXPECT_EQ(p.matchesutf8(plat::toutf8(r.subject)), r.expected) << where;
            EXPECT_EQ(pattern(r.pattern, false).matchesutf8(plat::toutf8(r.subject)), r.expected) << where;
        }
    }
}

// Subjects are scanned for surrogates several units at a time: a lone one is found, and a pair
// is kept, wherever it stands in a subject longer than one step of the scan.
TEST(pattern, surrogatesfoundateveryplace) {
    const pattern replaced(u"\\x{FFFD}");
    const pattern paired(u"\\x{1F600}");
    for (std::size_t at = 0; at <= 11; ++at) {
        std::u16string lone(11, u'a');
        lone.insert(at, 1, u'\xDC80');
        EXPECT_TRUE(replaced.matches(lone)) << at;
        EXPECT_FALSE(paired.matches(lone)) << at;
        std::u16string pair(11, u'a');
        pair.insert(at, u"\xD83D\xDE00");
        EXPECT_FALSE(replaced.matches(pair)) << at;
        EXPECT_TRUE(paired.matches(pair)) << at;
        std::u16string high = pair.substr(0, at + 1) + u"b" + pair.substr(at + 2);  // the pair broken
        EXPECT_TRUE(replaced.matches(high)) << at;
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

// A group repeated over a whole long line keeps one backtracking point per repetition: the JIT
// grows its stack for it, and the interpreter keeps them on the heap. A true match is found on a
// line of 100,000 characters; a false one is still false. (The interpreter, which takes over only
// where the JIT cannot, is slow on such lines: it is tried on a shorter one.)
TEST(pattern, grouprepeatsoverlonglines) {
    for (const bool usejit : {true, false}) {
        SCOPED_TRACE(usejit ? "jit" : "interpreter");
        std::u16string line;
        for (int i = 0; i < (usejit ? 100000 : 6000); ++i) line += (i % 2) ? u'a' : u'b';
        const struct {
            std::u16string_view pattern;
            std::u16string subject;
            bool expected;
        } rows[] = {
            {u"(a|b)*c", line, false},
            {u"(.)*x", line, false},
            {u"(?:a|b)*c", line, false},
            {u"ba$", line, true},
            {u".*", line, true},
            {u"abba", line, false},
            {u"(a|b)*c", line + u"c", true},
            {u"^(a|b)*c$", line + u"c", true},
            {u"(.)*x", line + u"x", true},
            {u"^(.)*c$", line + u"c", true},
            {u"^(?:a|b)*c$", line + u"c", true},
            {u"^(ba)+$", line, true},
            {u"^((b)(a))+$", line, true},
            {u"^(?:(中)|(a|b))*x$", line + u"中x", true},
            {u"(a|b)*c", line.substr(0, 500) + u"c", true},
        };
        for (const auto& r : rows) {
            SCOPED_TRACE(std::string(r.pattern.begin(), r.pattern.end()));
            const pattern p(r.pattern, usejit);
            EXPECT_EQ(p.search(r.subject), r.expected ? 1 : 0);
            EXPECT_EQ(p.matchesutf8(plat::toutf8(r.subject)), r.expected);
        }
    }
}

// A search that runs away gives up and answers false: exponential backtracking stops at the match
// limit, and a line too long for the heap limit stops there; both say so through search().
TEST(pattern, runawaysearchesgiveupandanswerfalse) {
    const std::u16string run = std::u16string(40, u'a') + u"b";
    for (const bool usejit : {true, false}) {
        SCOPED_TRACE(usejit ? "jit" : "interpreter");
        const pattern p(u"(a+)+$", usejit);
        EXPECT_EQ(p.search(run), -1);
        EXPECT_FALSE(p.matches(run));
        EXPECT_EQ(p.searchutf8(plat::toutf8(run)), -1);
        // The same pattern still answers on the next subject.
        EXPECT_EQ(p.search(u"xaa"), 1);
        EXPECT_EQ(p.search(u"aab"), 0);
        EXPECT_TRUE(patternmatches(u"(a+)+$", u"baaa"));
    }
}

}  // namespace
