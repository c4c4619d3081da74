// UTF-16 <-> UTF-8 conversions: the strict ones with U+FFFD, and the reversible ones for names.
#include "platform.h"

#include <cstdint>
#include <cstring>

namespace plat {
namespace {

bool ishigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool islow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Writes one code point at p and returns the position after it.
char* putcode(char* p, char32_t c) {
    if (c < 0x80) {
        *p++ = char(c);
    } else if (c < 0x800) {
        *p++ = char(0xC0 | (c >> 6));
        *p++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *p++ = char(0xE0 | (c >> 12));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
        *p++ = char(0x80 | (c & 0x3F));
    } else {
        *p++ = char(0xF0 | (c >> 18));
        *p++ = char(0x80 | ((c >> 12) & 0x3F));
        *p++ = char(0x80 | ((c >> 6) & 0x3F));
        *p++ = char(0x80 | (c & 0x3F));
    }
    return p;
}

// The bytes a text takes in UTF-8, where lone(u) tells those of a lone surrogate (npos: the text
// has none, and the measure stops there).
template <typename loner>
std::size_t measure(std::u16string_view text, loner lone) {
    const std::size_t n = text.size();
    const char16_t* const t = text.data();
    std::size_t size = n;
    for (std::size_t i = 0; i < n; ++i) {
        // Names and paths are mostly ASCII: four such units at a time.
        while (i + 4 <= n) {
            std::uint64_t four;
            std::memcpy(&four, t + i, sizeof four);
            if (four & 0xFF80FF80FF80FF80u) break;
            i += 4;
        }
        if (i == n) break;
        const char16_t u = t[i];
        if (u < 0x80) continue;
        if (u < 0x800) {
            size += 1;
        } else if (u < 0xD800 || u > 0xDFFF) {
            size += 2;
        } else if (ishigh(u) && i + 1 < n && islow(t[i + 1])) {
            size += 2;  // four bytes for the pair's two units
            ++i;
        } else {
            const std::size_t bytes = lone(u);
            if (bytes == std::u16string_view::npos) return bytes;
            size += bytes - 1;
        }
    }
    return size;
}

// The exact number of bytes that encode writes for a text.
std::size_t encodedsize(std::u16string_view text, bool escapebytes) {
    return measure(text, [escapebytes](char16_t u) -> std::size_t { return escapebytes && u >= 0xDC80 && u <= 0xDCFF ? 1 : 3; });
}

// escapebytes: a lone surrogate U+DC80..U+DCFF stands for one raw byte. The result goes straight
// into room made beforehand (no unit takes more than three bytes, a pair four for its two units):
// these conversions run over every name of a million-item plan, where a push_back per byte shows.
char* encodeat(char* p, std::u16string_view text, bool escapebytes) {
    const std::size_t n = text.size();
    const char16_t* t = text.data();
    for (std::size_t i = 0; i < n; ++i) {
        // Names and paths are mostly ASCII: four such units at a time.
        while (i + 4 <= n) {
            std::uint64_t four;
            std::memcpy(&four, t + i, sizeof four);
            if (four & 0xFF80FF80FF80FF80u) break;
            p[0] = char(t[i]);
            p[1] = char(t[i + 1]);
            p[2] = char(t[i + 2]);
            p[3] = char(t[i + 3]);
            p += 4;
            i += 4;
        }
        if (i == n) break;
        const char16_t u = t[i];
        if (u < 0x80) {
            *p++ = char(u);
        } else if (u < 0xD800 || u > 0xDFFF) {
            p = putcode(p, u);
        } else if (ishigh(u) && i + 1 < n && islow(t[i + 1])) {
            p = putcode(p, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(t[i + 1]) - 0xDC00));
            ++i;
        } else if (escapebytes && u >= 0xDC80 && u <= 0xDCFF) {
            *p++ = char(u - 0xDC00);
        } else {
            p = putcode(p, 0xFFFD);
        }
    }
    return p;
}

void encode(std::string& out, std::u16string_view text, bool escapebytes) {
    // A name goes through a buffer on the stack: making room in out would first fill three bytes
    // a unit with zeros, over a million labels far more than is written.
    constexpr std::size_t few = 256;
    if (text.size() <= few) {
        char room[3 * few];
        out.append(room, static_cast<std::size_t>(encodeat(room, text, escapebytes) - room));
        return;
    }
    const std::size_t old = out.size();
    // A whole plan is measured first, so that its bytes take no more memory than they need.
    out.resize(old + (text.size() > 65536 ? encodedsize(text, escapebytes) : 3 * text.size()));
    char* const begin = out.data() + old;
    out.resize(old + static_cast<std::size_t>(encodeat(begin, text, escapebytes) - begin));
}

// Length of the valid UTF-8 sequence starting at bytes[i], or 0 when the bytes there do not form
// one; *subpart is then the length of the maximal ill-formed subpart (at least 1).
std::size_t validlength(std::string_view bytes, std::size_t i, std::size_t* subpart, char32_t* code) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char c = b(i);
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    char32_t value = 0;
    if (c < 0x80) {
        *code = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
        value = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        need = 2;
        value = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no encoded surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        need = 3;
        value = c & 0x07;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        *subpart = 1;
        return 0;
    }
    std::size_t k = 1;
    for (; k <= need; ++k) {
        if (i + k >= bytes.size()) break;
        const unsigned char t = b(i + k);
        const unsigned char tlo = (k == 1) ? lo : 0x80;
        const unsigned char thi = (k == 1) ? hi : 0xBF;
        if (t < tlo || t > thi) break;
        value = (value << 6) | (t & 0x3F);
    }
    if (k <= need) {
        *subpart = k;
        return 0;
    }
    *code = value;
    return need + 1;
}

char16_t* putunits(char16_t* p, char32_t c) {
    if (c < 0x10000) {
        *p++ = char16_t(c);
    } else {
        c -= 0x10000;
        *p++ = char16_t(0xD800 + (c >> 10));
        *p++ = char16_t(0xDC00 + (c & 0x3FF));
    }
    return p;
}

// No byte gives more than one unit (four bytes give two), so room for one unit per byte is made
// once and filled through a pointer. out's buffer is reused where it is large enough.
void decodeinto(std::u16string& out, std::string_view bytes, bool escapebytes) {
    const std::size_t n = bytes.size();
    out.resize(n);
    char16_t* const begin = out.data();
    char16_t* p = begin;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            *p++ = c;
            ++i;
            continue;
        }
        std::size_t subpart = 0;
        char32_t code = 0;
        const std::size_t len = validlength(bytes, i, &subpart, &code);
        if (len) {
            p = putunits(p, code);
            i += len;
        } else if (escapebytes) {
            for (std::size_t k = 0; k < subpart; ++k) *p++ = char16_t(0xDC00 + b[i + k]);
            i += subpart;
        } else {
            *p++ = 0xFFFD;
            i += subpart;
        }
    }
    out.resize(static_cast<std::size_t>(p - begin));
}

std::u16string decode(std::string_view bytes, bool escapebytes) {
    std::u16string out;
    decodeinto(out, bytes, escapebytes);
    // Text that was mostly multi-byte leaves much room unused; a long-lived text gives it back.
    const std::size_t n = bytes.size();
    if (n > 65536 && out.size() < n - n / 8) out.shrink_to_fit();
    return out;
}

}  // namespace

std::string toutf8(std::u16string_view text) {
    std::string out;
    encode(out, text, false);
    return out;
}
std::u16string fromutf8(std::string_view bytes) { return decode(bytes, false); }
std::string namebytes(std::u16string_view text) {
    std::string out;
    encode(out, text, true);
    return out;
}

// Four units at a time: a lane of x is zero exactly for a surrogate, and the test for a zero lane
// is exact about whether there is one. Every subject of a filter may pass here, so the scan must
// cost little beside a search.
bool anysurrogate(std::u16string_view text) noexcept {
    const char16_t* p = text.data();
    const std::size_t n = text.size();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t w;
        std::memcpy(&w, p + i, sizeof w);
        const std::uint64_t x = (w & 0xF800F800F800F800u) ^ 0xD800D800D800D800u;
        if (((x - 0x0001000100010001u) & ~x & 0x8000800080008000u) != 0) return true;
    }
    for (; i < n; ++i)
        if ((p[i] & 0xF800) == 0xD800) return true;
    return false;
}

std::size_t utf8size(std::u16string_view text) {
    return measure(text, [](char16_t) { return std::u16string_view::npos; });
}

void appendnamebytes(std::string& out, std::u16string_view text) { encode(out, text, true); }
char* putnamebytes(char* out, std::u16string_view text) { return encodeat(out, text, true); }
void appendutf8(std::string& out, std::u16string_view text) { encode(out, text, false); }
std::u16string namefrombytes(std::string_view bytes) { return decode(bytes, true); }
void namefrombytes(std::string_view bytes, std::u16string& out) { decodeinto(out, bytes, true); }

bool exactbytes(std::u16string_view text) {
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t u = text[i];
        if (u < 0xD800 || u > 0xDFFF) continue;
        if (ishigh(u) && i + 1 < n && islow(text[i + 1])) {
            ++i;
            continue;
        }
        if (u < 0xDC80 || u > 0xDCFF) return false;
    }
    return true;
}

}  // namespace plat
