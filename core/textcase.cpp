// Title case over the editor's selections: each range read, changed and written back in place.
#include "textcase.h"

#include <Scintilla.h>

#include "platform.h"

namespace {
// What parts words: spaces and the punctuation of names, ASCII and CJK alike. Letters, digits,
// marks and everything else belong to a word.
bool parts(char16_t c) {
    if (c == u'\'') return false;
    if (c <= u' ') return true;
    if (c < 0x80) return !((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'));
    constexpr std::u16string_view wide = u"\u3000\u3001\u3002\u00B7\u300C\u300D\u300E\u300F\u3010\u3011\uFF08\uFF09\uFF0C\uFF0E\uFF1B\uFF1A\u2014\u2013\u00A0";
    return wide.find(c) != std::u16string_view::npos;
}

bool high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
}  // namespace

std::u16string titlecased(std::u16string_view text) {
    std::u16string out(text);
    std::size_t i = 0;
    while (i < out.size()) {
        if (parts(out[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < out.size() && !parts(out[end])) ++end;
        const std::size_t first = high(out[i]) && i + 1 < end && low(out[i + 1]) ? 2 : 1;
        plat::changecase(out, i, i + first, true);
        plat::changecase(out, i + first, end, false);
        i = end;
    }
    return out;
}

void titlecase(const sender& send) {
    const std::intptr_t count = send(SCI_GETSELECTIONS, 0, 0);
    send(SCI_BEGINUNDOACTION, 0, 0);
    std::string bytes;
    for (std::intptr_t k = 0; k < count; ++k) {
        const std::uintptr_t n = static_cast<std::uintptr_t>(k);
        // Read afresh each time: a change before this range may have moved it.
        const std::intptr_t start = send(SCI_GETSELECTIONNSTART, n, 0);
        const std::intptr_t end = send(SCI_GETSELECTIONNEND, n, 0);
        if (start >= end) continue;
        const bool forward = send(SCI_GETSELECTIONNANCHOR, n, 0) <= send(SCI_GETSELECTIONNCARET, n, 0);
        send(SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(start), end);
        bytes.assign(static_cast<std::size_t>(end - start) + 1, '\0');
        send(SCI_GETTARGETTEXT, 0, reinterpret_cast<std::intptr_t>(bytes.data()));
        bytes.resize(static_cast<std::size_t>(end - start));
        const std::u16string text = plat::namefrombytes(bytes);
        const std::u16string changed = titlecased(text);
        if (changed == text) continue;
        const std::string written = plat::namebytes(changed);
        send(SCI_REPLACETARGET, written.size(), reinterpret_cast<std::intptr_t>(written.data()));
        // The replaced range lost its selection: it is given back over the new text, its caret at
        // the same end as before.
        const std::intptr_t newend = start + static_cast<std::intptr_t>(written.size());
        send(SCI_SETSELECTIONNANCHOR, n, forward ? start : newend);
        send(SCI_SETSELECTIONNCARET, n, forward ? newend : start);
    }
    send(SCI_ENDUNDOACTION, 0, 0);
}
