// Letter case by Unicode's mapping on POSIX: the C library's, in its UTF-8 locale of no language.
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

#include "platform.h"

namespace plat {

namespace {
// C.UTF-8 maps every Unicode letter and knows no language's exceptions (no Turkish dotless i); a
// system without it still maps A-Z.
locale_t neutral() {
    static const locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return made;
}

char32_t mapped(char32_t c, bool upper) {
    if (c < 0x80) {
        if (upper) return c >= U'a' && c <= U'z' ? c - 32 : c;
        return c >= U'A' && c <= U'Z' ? c + 32 : c;
    }
    const locale_t l = neutral();
    if (!l) return c;
    return static_cast<char32_t>(upper ? towupper_l(static_cast<wint_t>(c), l) : towlower_l(static_cast<wint_t>(c), l));
}
}  // namespace

void changecase(std::u16string& text, std::size_t from, std::size_t to, bool upper) {
    if (to > text.size()) to = text.size();
    for (std::size_t i = from; i < to; ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < to && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            const char32_t c = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            const char32_t m = mapped(c, upper);
            if (m >= 0x10000 && m <= 0x10FFFF) {
                text[i] = char16_t(0xD800 + ((m - 0x10000) >> 10));
                text[i + 1] = char16_t(0xDC00 + ((m - 0x10000) & 0x3FF));
            }
            ++i;
            continue;
        }
        if (u >= 0xD800 && u <= 0xDFFF) continue;  // alone: half a character, or a byte of a name
        const char32_t m = mapped(u, upper);
        if (m < 0x10000 && !(m >= 0xD800 && m <= 0xDFFF)) text[i] = char16_t(m);
    }
}

}  // namespace plat
