// A one-off check, not part of the build: the pattern rule as it was on PCRE 8 against the rule on
// PCRE2, over generated patterns and names (Chinese, full-width, outside the BMP, not UTF-8, long),
// printing how many answers differ and examples of each kind of difference.
// Needs libpcre3-dev. Build it from a built tree and run it:
//   g++ -std=c++20 -O2 -Icore -Iplatform bench/compare/pattern-compare.cpp build/core/libcore.a
//       build/platform/libplatform.a $(pkg-config --libs libpcre libpcre2-8 libpcre2-16) -o /tmp/pattern-compare
//   /tmp/pattern-compare [patterns] [names per pattern] [seed]
#include <pcre.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "pattern.h"
#include "platform.h"

namespace {

// The rule as it was: PCRE 8 in UTF-8 mode, recursion bounded at 5,000 levels, match limit 10,000,000.
// Returns 1 match, 0 no match, -1 compile error, or PCRE's negative error code minus 100.
struct oldrule {
    // Null stands both for a pattern that failed to compile and for one the constructor turned
    // away for its length; run answers -1 for either, and main reads this field directly to sort
    // the differences.
    pcre* code = nullptr;
    pcre_extra extra{};
    std::vector<int> offsets;
    explicit oldrule(const std::u16string& text) {
        if (text.size() < 2) return;
        const char* error = nullptr;
        int erroroffset = 0;
        // pcre_compile refuses to work without somewhere to put its message and offset, so both
        // are passed although neither is read afterwards.
        code = pcre_compile(plat::toutf8(text).c_str(), PCRE_UTF8 | PCRE_NO_UTF8_CHECK, &error, &erroroffset, nullptr);
        if (!code) return;
        int captures = 0;
        pcre_fullinfo(code, nullptr, PCRE_INFO_CAPTURECOUNT, &captures);
        // PCRE 8 wants three ints per group, the whole match counting as one: two for the start
        // and end, the third as its workspace. Two captures give (2 + 1) * 3 = 9.
        offsets.assign(static_cast<std::size_t>((captures + 1) * 3), 0);
        // pcre_exec looks only at the fields whose flag is set, so a limit assigned without its
        // flag would be ignored.
        extra.flags = PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
        extra.match_limit = 10000000;
        extra.match_limit_recursion = 5000;
    }
    // The object owns the compiled code, so it must not be copied; main builds one in place for
    // each pattern.
    ~oldrule() {
        if (code) pcre_free(code);
    }
    int run(const std::u16string& subject) {
        if (!code) return -1;
        const std::string s = plat::toutf8(subject);
        // An empty name is never a match, even for a pattern such as a* that could match nothing.
        if (s.empty()) return 0;
        const int rc = pcre_exec(code, &extra, s.data(), static_cast<int>(s.size()), 0, PCRE_NO_UTF8_CHECK,
                                 offsets.data(), static_cast<int>(offsets.size()));
        // On a match rc is the highest group set plus one, so at least 1, given that offsets has
        // room for every group.
        if (rc > 0) return 1;
        if (rc == PCRE_ERROR_NOMATCH) return 0;
        // The shift keeps PCRE's own codes apart from the -1 that means no compiled pattern: a
        // match limit error of -8 comes back as -108. main adds the 100 back.
        return rc - 100;
    }
};

// Patterns and names draw from this one generator, so an extra draw or a longer list changes
// everything generated after it for the same seed.
std::mt19937 rng;
// Gives 0 to n - 1. n must be at least 1, because n - 1 wraps round for 0; callers whose size may
// be zero add one first.
std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); }

// The order matters at the front: long names are built from the first three entries alone.
const std::vector<std::u16string> letters = {
    u"a", u"b", u"c", u"x", u"A", u"B", u"1", u"2", u"9", u".", u"_", u"-", u" ", u"txt", u"jpg",
    u"中", u"文", u"件", u"名", u"の", u"한",                 // CJK
    u"Ａ", u"Ｂ", u"ａ", u"１", u"２", u"．", u"　",          // full-width
    u"\U0001F600", u"\U00020000", u"\U0001D400",             // outside the BMP
    u"é", u"ß", u"Σ", u"σ", u"ς", u"İ", u"ı", u"K", u"\u212A",  // case-folding corners
    u"\u00A0", u"\u2028", u"\u0301"};

// One draw out of 50 settles the shape: 0 is raw bytes, 1 a long name, 2 and 3 a short name with
// an extra surrogate, and 2 to 19 also get a file ending.
std::u16string randomname() {
    std::u16string name;
    const std::size_t kind = pick(50);
    if (kind == 0) {
        // Bytes that are not all UTF-8, as a name read from the disk would come.
        std::string bytes;
        for (std::size_t n = 1 + pick(12); n > 0; --n) bytes += static_cast<char>(pick(256));
        return plat::namefrombytes(bytes);
    }
    if (kind == 1) {
        // A long name, where deep backtracking shows.
        const std::size_t n = 2000 + pick(8000);
        for (std::size_t i = 0; i < n; ++i) name += letters[pick(3)];
        name += letters[pick(letters.size())];
        return name;
    }
    // Up to 13 picks, possibly none, so empty names do come up.
    for (std::size_t n = pick(14); n > 0; --n) name += letters[pick(letters.size())];
    // A low surrogate from DC80 to DCFF, at any position including the end. It may land inside a
    // pair: DC80 put into D83D DE00 joins D83D and leaves DE00 alone.
    if (kind == 2) name.insert(pick(name.size() + 1), 1, char16_t(0xDC80 + pick(128)));
    if (kind == 3) name.insert(pick(name.size() + 1), 1, char16_t(0xD800 + pick(0x400)));
    if (kind < 20) name += pick(2) ? u".txt" : u".jpg";
    return name;
}

// What people type most: literal text, classes, anchors, the common escapes.
const std::vector<std::u16string> plainatoms = {
    u"a", u"b", u"c", u"x", u"A", u"1", u"9", u"中", u"文", u"件", u"Ａ", u"１", u"\U0001F600", u"é", u"σ", u"ß",
    u".", u".", u"\\w", u"\\d", u"\\s", u"\\W", u"\\b", u"\\.", u"[a-c]", u"[^a]", u"[0-9]", u"[中文]", u"^", u"$",
    u"(?i)", u"txt", u"jpg", u"\\.txt", u" "};

// Everything else, broken syntax included.
const std::vector<std::u16string> atoms = {
    u"a", u"b", u"c", u"x", u"A", u"1", u"中", u"文", u"Ａ", u"１", u"\U0001F600", u"é", u"σ", u"K", u"ı",
    u".", u"\\w", u"\\W", u"\\d", u"\\D", u"\\s", u"\\S", u"\\b", u"\\B", u"\\h", u"\\v", u"\\R", u"\\X",
    u"\\C", u"\\N", u"\\.", u"\\x{4e2d}", u"\\x{1F600}", u"\\x41", u"\\p{Han}", u"\\P{L}", u"\\p{Lu}",
    u"\\p{Xwd}", u"[a-c]", u"[^a]", u"[中文]", u"[[:alpha:]]", u"[[:^digit:]]", u"[\\w-]", u"[]a]", u"[^]]",
    u"[Ａ-Ｚ]", u"^", u"$", u"\\A", u"\\z", u"\\Z", u"\\G", u"\\K", u"\\1", u"\\g{-1}", u"\\k<n>", u"(?R)",
    u"(?1)", u"(?i)", u"(?-i)", u"(?x)", u"(?s)", u"(?m)", u"(?U)", u"(?J)", u"\\Q.*\\E", u"\\E", u"\\cA",
    u"\\e", u"\\0", u"\\8", u"\\o{101}", u"\\N{U+4E2D}", u"(*UTF)", u"(*UCP)", u"(*LIMIT_MATCH=100)",
    u"(*pla:a)", u"(*atomic:a+)", u"(?*a)", u"(*sr:a)", u"\\p{Greek}", u"(*ACCEPT)", u"(*FAIL)", u"(*SKIP)",
    u"(*PRUNE)", u"(*COMMIT)", u"(*THEN)", u"(*MARK:x)", u"(?C)", u"(?#c)", u"#", u" ", u"\\",
    u"(", u")", u"[", u"]", u"{", u"}", u"{2,1}", u"(?<", u"\\p{Xx}", u"\\xD800", u"\\x{d800}", u"\\x{110000}",
    u"\xDC80", u"\xD800", u"\\ca", u"[\\d-z]", u"(?|(a)|(b))", u"\\g<1>", u"(?&n)", u"(?P<n>a)", u"(?P=n)",
    u"\\u0041", u"[[:<:]]", u"[z-a]", u"\\X+", u"\\b\\w", u"\\7", u"(?<=\\C)", u"(?<=a|bc)", u"(?<!\\d)"};

const std::vector<std::u16string> quantifiers = {u"", u"", u"", u"*", u"+", u"?", u"{2}", u"{1,3}", u"{0,}",
                                                   u"*?", u"+?", u"++", u"*+", u"{,3}", u"{2,}?"};

// Joins one to five pieces, each with a quantifier drawn for it. Groups recurse only while depth
// is below 3, which bounds the nesting and ends the recursion.
std::u16string randompattern(int depth = 0) {
    std::u16string p;
    for (std::size_t n = 1 + pick(5); n > 0; --n) {
        std::u16string piece;
        const std::size_t kind = pick(10);
        if (kind < 2 && depth < 3) {
            static const std::vector<std::u16string> opens = {u"(", u"(?:", u"(?=", u"(?!", u"(?<=", u"(?<!",
                                                               u"(?>", u"(?<n>", u"(?i:", u"(?|"};
            piece = opens[pick(opens.size())] + randompattern(depth + 1);
            if (pick(3) == 0) piece += u"|" + randompattern(depth + 1);
            // One group in 40 is left open, to exercise patterns with broken syntax.
            if (pick(40) != 0) piece += u")";
        } else {
            piece = pick(5) ? plainatoms[pick(plainatoms.size())] : atoms[pick(atoms.size())];
        }
        // The quantifier binds to the last item of the piece, not the whole: txt with + repeats
        // only the final t.
        p += piece + quantifiers[pick(quantifiers.size())];
    }
    // These endings apply at every depth, so anchors also turn up inside groups and branches.
    if (pick(8) == 0) p = u"^" + p;
    if (pick(8) == 0) p += u"$";
    if (pick(6) == 0) p += u"\\.txt$";
    return p;
}

std::string show(const std::u16string& text) {
    std::string out;
    for (const char16_t u : text) {
        // Surrogates are printed unit by unit, so a valid pair shows as <D83D><DE00> and an
        // unpaired one stays visible.
        if (u >= 0xD800 && u <= 0xDFFF) {
            char b[16];
            std::snprintf(b, sizeof b, "<%04X>", static_cast<unsigned>(u));
            out += b;
        } else {
            out += plat::toutf8(std::u16string(1, u));
        }
    }
    // The limit counts UTF-8 bytes but the note counts UTF-16 units: 27 times 中 is 81 bytes, so it
    // is cut to 20 characters and marked 27 units.
    return out.size() > 80 ? out.substr(0, 60) + "...(" + std::to_string(text.size()) + " units)" : out;
}

}  // namespace

int main(int argc, char** argv) {
    const long patterns = argc > 1 ? std::atol(argv[1]) : 30000;
    const long perpattern = argc > 2 ? std::atol(argv[2]) : 10;
    // Must come before the first draw; the fixed default makes runs without a seed repeat.
    rng.seed(argc > 3 ? static_cast<unsigned>(std::atol(argv[3])) : 1);
    std::map<std::string, long> counts;
    std::map<std::string, std::vector<std::string>> examples;
    long pairs = 0, differing = 0, oldmatched = 0, newmatched = 0;
    for (long i = 0; i < patterns; ++i) {
        const std::u16string text = randompattern();
        oldrule old(text);
        const pattern now(text);
        for (long j = 0; j < perpattern; ++j) {
            const std::u16string name = randomname();
            const int a = old.run(name);
            const int b = now.search(name);
            ++pairs;
            oldmatched += a == 1;
            newmatched += b == 1;
            // Only match against anything else is compared, so an error or a limit on one side
            // agrees with a plain no on the other.
            if ((a == 1) == (b == 1)) continue;
            ++differing;
            std::string kind;
            // The order of tests counts: compile differences first, then the two named limits,
            // before the general error case that would also take them.
            if (!old.code && now.usable()) kind = "compiles only on PCRE2";
            else if (old.code && !now.usable()) kind = "compiles only on PCRE 8";
            else if (a == PCRE_ERROR_RECURSIONLIMIT - 100) kind = "PCRE 8 stopped at its recursion bound";
            else if (a == PCRE_ERROR_MATCHLIMIT - 100) kind = "PCRE 8 stopped at its match limit";
            else if (a < -1) kind = "PCRE 8 error " + std::to_string(a + 100);
            else if (b < 0) kind = "PCRE2 gave up (match or heap limit)";
            else kind = std::string("both searched: PCRE 8 says ") + (a == 1 ? "true" : "false");
            ++counts[kind];
            std::vector<std::string>& seen = examples[kind];
            const std::string shown = show(text);
            // Names for one pattern come in a row, so checking the last example keeps a pattern
            // from filling the 12 places. Including "  on" in the prefix stops ab from passing for
            // abc.
            if (seen.size() < 12 && (seen.empty() || seen.back().rfind(shown + "  on", 0) != 0))
                seen.push_back(shown + "  on  " + show(name));
        }
    }
    std::printf("%ld patterns, %ld pairs; PCRE 8 true %ld, PCRE2 true %ld; differing answers %ld\n", patterns,
                pairs, oldmatched, newmatched, differing);
    for (const auto& [kind, n] : counts) {
        std::printf("\n%s: %ld\n", kind.c_str(), n);
        // Every counted kind has at least one example, since the first difference of a kind always
        // finds its list empty.
        for (const std::string& e : examples[kind]) std::printf("    %s\n", e.c_str());
    }
    return 0;
}
