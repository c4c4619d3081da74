// UTF-16 <-> UTF-8 conversions: the strict ones with U+FFFD, and the reversible ones for names.
#include "platform.h"

namespace plat {
namespace {

bool ishigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool islow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void putcode(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// escapebytes: a lone surrogate U+DC80..U+DCFF stands for one raw byte.
void encode(std::string& out, std::u16string_view text, bool escapebytes) {
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t u = text[i];
        if (u < 0x80) {
            out.push_back(char(u));
        } else if (ishigh(u) && i + 1 < n && islow(text[i + 1])) {
            putcode(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (ishigh(u) || islow(u)) {
            if (escapebytes && u >= 0xDC80 && u <= 0xDCFF)
                out.push_back(char(u - 0xDC00));
            else
                putcode(out, 0xFFFD);
        } else {
            putcode(out, u);
        }
    }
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

void putunits(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(char16_t(c));
    } else {
        c -= 0x10000;
        out.push_back(char16_t(0xD800 + (c >> 10)));
        out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    }
}

std::u16string decode(std::string_view bytes, bool escapebytes) {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        std::size_t subpart = 0;
        char32_t code = 0;
        const std::size_t len = validlength(bytes, i, &subpart, &code);
        if (len) {
            putunits(out, code);
            i += len;
        } else if (escapebytes) {
            for (std::size_t k = 0; k < subpart; ++k)
                out.push_back(char16_t(0xDC00 + static_cast<unsigned char>(bytes[i + k])));
            i += subpart;
        } else {
            out.push_back(0xFFFD);
            i += subpart;
        }
    }
    return out;
}

}  // namespace

std::string toutf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    encode(out, text, false);
    return out;
}
std::u16string fromutf8(std::string_view bytes) { return decode(bytes, false); }
std::string namebytes(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    encode(out, text, true);
    return out;
}
void appendnamebytes(std::string& out, std::u16string_view text) { encode(out, text, true); }
std::u16string namefrombytes(std::string_view bytes) { return decode(bytes, true); }

}  // namespace plat
