// Letter case by Unicode's mapping on Windows: the system's, for the locale of no language.
#include "win32.h"

namespace plat {

namespace {
// Maps a run that holds no lone surrogate; false when the system gave back another length.
bool maprun(std::u16string& text, std::size_t at, std::size_t n, bool upper) {
    if (n == 0) return true;
    std::wstring out(n, L'\0');
    const int got = LCMapStringEx(LOCALE_NAME_INVARIANT, upper ? LCMAP_UPPERCASE : LCMAP_LOWERCASE,
                                  reinterpret_cast<LPCWSTR>(text.data() + at), static_cast<int>(n), out.data(),
                                  static_cast<int>(n), nullptr, nullptr, 0);
    if (got != static_cast<int>(n)) return false;
    for (std::size_t k = 0; k < n; ++k) text[at + k] = static_cast<char16_t>(out[k]);
    return true;
}

bool high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
}  // namespace

void changecase(std::u16string& text, std::size_t from, std::size_t to, bool upper) {
    if (to > text.size()) to = text.size();
    // Runs between lone surrogates go to the system whole; a run whose length would change goes
    // character by character, and a character whose length would change stays.
    std::size_t start = from;
    for (std::size_t i = from; i <= to; ++i) {
        const bool pair = i + 1 < to && high(text[i]) && low(text[i + 1]);
        const bool alone = i < to && !pair && (high(text[i]) || low(text[i]));
        if (i < to && !alone) {
            if (pair) ++i;
            continue;
        }
        if (!maprun(text, start, i - start, upper)) {
            for (std::size_t k = start; k < i;) {
                const std::size_t n = k + 1 < i && high(text[k]) ? 2 : 1;
                maprun(text, k, n, upper);
                k += n;
            }
        }
        start = i + 1;
    }
}

}  // namespace plat
