// The UTF-8 <-> UTF-16 conversions against invalid, boundary and exhaustive byte sequences.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform.h"

namespace {

// Shows bytes and units in hex, so a failing case can be read.
std::string hex(std::string_view bytes) {
    // Both overloads turn each element into fixed-width digits and a space, so two results compare
    // equal as hex exactly when their elements are equal, and a NUL or an ill-formed byte stays
    // visible in the failure message.
    std::string out;
    // Two digits, the space and the terminating NUL.
    char buffer[4];
    // Taken as unsigned char: where plain char is signed, 0xC3 would be widened to a negative int
    // and print as FFFFFFC3, cut to "FF" by the buffer.
    for (unsigned char c : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", c);
        out += buffer;
    }
    return out;
}
std::string hex(std::u16string_view units) {
    std::string out;
    // Four digits, the space and the NUL; a char16_t never needs more than four digits.
    char buffer[6];
    for (char16_t u : units) {
        std::snprintf(buffer, sizeof buffer, "%04X ", unsigned(u));
        out += buffer;
    }
    return out;
}

// One input with the result expected from each of the two decoders. The fields are strings with a
// length, not char pointers, so a NUL can stand inside a case.
struct decodecase {
    const char* what;
    std::string bytes;
    std::u16string strict;      // fromutf8: each maximal ill-formed subpart one U+FFFD
    std::u16string reversible;  // namefrombytes: each byte of such a subpart U+DC00 + byte
};

// A subpart runs as long as the bytes could still begin a valid sequence. F0 9F C3 A9: F0 9F is a
// good start that C3 breaks, so strict gives one U+FFFD, then U+00E9. E0 80 AF: 80 may not follow
// E0, so each byte fails by itself and gives three. A literal is split before a letter such as "b"
// because a hex escape would take it as another digit.
const decodecase decodecases[] = {
    {"empty", "", u"", u""},
    {"ascii with nul", std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::u16string(u"a\0b", 3)},
    {"last one-byte", "\x7F", u"\x7F", u"\x7F"},
    {"first two-byte", "\xC2\x80", u"\x80", u"\x80"},
    {"last two-byte", "\xDF\xBF", u"\x7FF", u"\x7FF"},
    {"first three-byte", "\xE0\xA0\x80", u"\x800", u"\x800"},
    {"before surrogates", "\xED\x9F\xBF", u"\xD7FF", u"\xD7FF"},
    {"after surrogates", "\xEE\x80\x80", u"\xE000", u"\xE000"},
    {"U+FFFF", "\xEF\xBF\xBF", u"\xFFFF", u"\xFFFF"},
    {"U+10000", "\xF0\x90\x80\x80", u"\xD800\xDC00", u"\xD800\xDC00"},
    {"U+10FFFF", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF", u"\xDBFF\xDFFF"},
    {"chinese", "\xE6\x96\x87\xE4\xBB\xB6", u"文件", u"文件"},
    {"lone continuation", "\x80", u"\xFFFD", u"\xDC80"},
    {"continuation between letters", "a\xBF" "b", u"a\xFFFD" "b", u"a\xDCBF" "b"},
    {"overlong two-byte nul", "\xC0\x80", u"\xFFFD\xFFFD", u"\xDCC0\xDC80"},
    {"overlong two-byte slash", "\xC1\xAF", u"\xFFFD\xFFFD", u"\xDCC1\xDCAF"},
    {"overlong three-byte", "\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD", u"\xDCE0\xDC80\xDCAF"},
    {"overlong four-byte", "\xF0\x8F\xBF\xBF", u"\xFFFD\xFFFD\xFFFD\xFFFD", u"\xDCF0\xDC8F\xDCBF\xDCBF"},
    {"encoded high surrogate", "\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD", u"\xDCED\xDCA0\xDC80"},
    {"encoded low surrogate", "\xED\xBF\xBF", u"\xFFFD\xFFFD\xFFFD", u"\xDCED\xDCBF\xDCBF"},
    {"encoded escape unit", "\xED\xB2\x80", u"\xFFFD\xFFFD\xFFFD", u"\xDCED\xDCB2\xDC80"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD", u"\xDCF4\xDC90\xDC80\xDC80"},
    {"F5 lead", "\xF5\x80\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD", u"\xDCF5\xDC80\xDC80\xDC80"},
    {"FE and FF", "\xFE\xFF", u"\xFFFD\xFFFD", u"\xDCFE\xDCFF"},
    {"truncated two-byte at end", "a\xC3", u"a\xFFFD", u"a\xDCC3"},
    {"truncated three-byte at end", "\xE2\x82", u"\xFFFD", u"\xDCE2\xDC82"},
    {"truncated four-byte at end", "\xF0\x9F\x98", u"\xFFFD", u"\xDCF0\xDC9F\xDC98"},
    {"truncated three-byte then ascii", "\xE2\x82" "A", u"\xFFFD" "A", u"\xDCE2\xDC82" "A"},
    {"truncated then valid", "\xF0\x9F\xC3\xA9", u"\xFFFD\xE9", u"\xDCF0\xDC9F\xE9"},
    {"lead then lead", "\xC3\xC3\xA9", u"\xFFFD\xE9", u"\xDCC3\xE9"},
};

TEST(text, decodescases) {
    for (const decodecase& c : decodecases) {
        // Names the row in a failure message, since all rows share these expectations.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hex(plat::fromutf8(c.bytes)), hex(c.strict));
        EXPECT_EQ(hex(plat::namefrombytes(c.bytes)), hex(c.reversible));
        // The way back must restore the input bytes for ill-formed rows too, which the strict pair
        // cannot do once a byte has become U+FFFD.
        EXPECT_EQ(hex(plat::namebytes(plat::namefrombytes(c.bytes))), hex(c.bytes));
    }
}

// The opposite direction: one text and the bytes expected from each encoder. They differ only
// where an unpaired unit lies in U+DC80..U+DCFF.
struct encodecase {
    const char* what;
    std::u16string text;
    std::string strict;      // toutf8: an unpaired surrogate is U+FFFD
    std::string reversible;  // namebytes: U+DC80..U+DCFF is its byte, other unpaired ones U+FFFD
};

// Pairing comes before unescaping: in D800 DC80 the second unit would be an escape if it stood
// alone, but after a high surrogate the two are U+10080, so both encoders give F0 90 82 80.
const encodecase encodecases[] = {
    {"empty", u"", "", ""},
    {"nul", std::u16string(u"\0", 1), std::string("\0", 1), std::string("\0", 1)},
    {"boundaries", u"\x7F\x80\x7FF\x800\xFFFF", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF",
     "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
    {"pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    {"highest pair", u"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"high alone at end", u"a\xD800", "a\xEF\xBF\xBD", "a\xEF\xBF\xBD"},
    {"high before letter", u"\xD800" "b", "\xEF\xBF\xBD" "b", "\xEF\xBF\xBD" "b"},
    {"high high low", u"\xD800\xD801\xDC01", "\xEF\xBF\xBD\xF0\x90\x90\x81", "\xEF\xBF\xBD\xF0\x90\x90\x81"},
    {"low alone", u"\xDC00", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
    {"low before high", u"\xDC00\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"escaped bytes", u"\xDC80\xDCFF", "\xEF\xBF\xBD\xEF\xBF\xBD", "\x80\xFF"},
    {"just outside the escapes", u"\xDC7F\xDD00", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"escape after a high surrogate", u"\xD800\xDC80", "\xF0\x90\x82\x80", "\xF0\x90\x82\x80"},
};

TEST(text, encodescases) {
    for (const encodecase& c : encodecases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hex(plat::toutf8(c.text)), hex(c.strict));
        EXPECT_EQ(hex(plat::namebytes(c.text)), hex(c.reversible));
        // Starts non-empty, so an append that overwrote its target would show.
        std::string appended = "x";
        plat::appendnamebytes(appended, c.text);
        EXPECT_EQ(hex(appended), hex("x" + c.reversible));
        // The bytes spell the text exactly when, and only when, they give it back.
        EXPECT_EQ(plat::exactbytes(c.text), plat::namefrombytes(plat::namebytes(c.text)) == c.text);
    }
}

// Every code point goes to UTF-8 and back unchanged, through both pairs of conversions.
TEST(text, everycodepointroundtrips) {
    std::u16string text;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        // Surrogates have no UTF-8 form; toutf8 would turn one into U+FFFD and the round trip
        // would fail.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        text.clear();
        if (c < 0x10000) {
            text.push_back(char16_t(c));
        } else {
            // U+1F600: less 0x10000 leaves 0xF600; its top bits 0x3D give D83D, its low ten bits
            // 0x200 give DE00.
            text.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            text.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        const std::string bytes = plat::toutf8(text);
        const std::size_t length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        // ASSERT ends the test at the first bad code point instead of reporting up to a million.
        ASSERT_EQ(bytes.size(), length) << std::hex << unsigned(c);
        ASSERT_EQ(plat::fromutf8(bytes), text) << std::hex << unsigned(c);
        ASSERT_EQ(plat::namefrombytes(bytes), text) << std::hex << unsigned(c);
        ASSERT_EQ(plat::namebytes(text), bytes) << std::hex << unsigned(c);
    }
}

// Over all strings of two bytes, and of three bytes that start with a lead byte: the reversible
// pair gives every string back exactly, and the strict pair does so exactly for the valid ones,
// whose number Unicode fixes: 128 * 128 + 1,920 two-byte strings; with a lead byte first, 1,920 *
// 128 two-byte sequences followed by ASCII and 61,440 three-byte sequences.
TEST(text, shortbytestrings) {
    std::string bytes;
    std::size_t valid = 0;
    for (unsigned a = 0; a < 256; ++a)
        for (unsigned b = 0; b < 256; ++b) {
            bytes = {char(a), char(b)};
            ASSERT_EQ(plat::namebytes(plat::namefrombytes(bytes)), bytes) << hex(bytes);
            // An ill-formed string decodes to some U+FFFD, which encodes as EF BF BD and so cannot
            // give the input back; only valid strings are counted.
            if (plat::toutf8(plat::fromutf8(bytes)) == bytes) ++valid;
        }
    // 1,920 is 30 lead bytes, C2 to DF, times 64 continuation bytes.
    EXPECT_EQ(valid, 128u * 128u + 1920u);
    valid = 0;
    // C0, C1 and F5 to FF begin no valid sequence, and F0 to F4 need four bytes; these add nothing
    // to the count but still test the reversible pair.
    for (unsigned a = 0xC0; a < 256; ++a)
        for (unsigned b = 0; b < 256; ++b)
            for (unsigned c = 0; c < 256; ++c) {
                bytes = {char(a), char(b), char(c)};
                const std::u16string reversible = plat::namefrombytes(bytes);
                ASSERT_EQ(plat::namebytes(reversible), bytes) << hex(bytes);
                const std::u16string strict = plat::fromutf8(bytes);
                if (plat::toutf8(strict) == bytes) {
                    ++valid;
                    // On valid input both decoders must agree: escapes may appear only for
                    // ill-formed bytes.
                    ASSERT_EQ(reversible, strict) << hex(bytes);
                }
            }
    // 61,440 is the 63,488 values from U+0800 to U+FFFF less the 2,048 surrogates.
    EXPECT_EQ(valid, 1920u * 128u + 61440u);
}

}  // namespace
