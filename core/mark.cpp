// Marking: every plan line that matches a pattern becomes the delete mark "*" or the skip mark "?".
#include "mark.h"

#include <cstring>
#include <string>
#include <vector>

#include <Scintilla.h>

#include "meter.h"
#include "pattern.h"
#include "plan.h"
#include "platform.h"

void marklines(session& s, std::u16string_view patterntext, std::u16string_view mark) {
    std::string bytes;
    bool valid = false;
    readplan(s, bytes, valid);
    const pattern p(patterntext);
    if (!p.usable()) return;  // nothing can match: no line would change
    const std::string markbytes = plat::toutf8(mark);
    const std::intptr_t marklength = static_cast<std::intptr_t>(std::strlen(markbytes.c_str()));
    // The text read stops at a NUL; the editor's line holding it still ends where the editor says.
    const bool cut = s.ui.send(SCI_GETLENGTH) > static_cast<std::intptr_t>(bytes.size());
    // Every line is tested against the text as read before the first mark. When that text is valid
    // UTF-8, each line's bytes are exactly what matching its line of edittext would convert it to,
    // so the bytes are searched as they are (by the 8-bit library: several times faster than
    // converting each line for the 16-bit one); otherwise each line of edittext is converted, as it
    // always was (a byte that is not UTF-8 becomes U+FFFD there).
    const std::vector<std::u16string_view> lines = valid ? std::vector<std::u16string_view>() : planlines(s.edittext);
    // The lines are walked in the bytes read, whose line ends are the editor's: CR LF, CR or LF.
    // First every line is tested, changing nothing, so that a stop leaves the editor untouched;
    // then the hits are marked.
    struct hit {
        std::size_t line, start, end;
    };
    std::vector<hit> hits;
    const char* const text = bytes.c_str();
    const std::size_t size = bytes.size();
    {
        meter m(s, stage::mark, static_cast<std::size_t>(s.ui.send(SCI_GETLINECOUNT)));
        std::size_t start = 0;
        for (std::size_t i = 0;; ++i) {
            if (m.stop(i)) return;
            // A plain scan: strcspn would do, but a checking build measures the whole rest of the
            // text on every call, which makes a million lines quadratic there.
            std::size_t end = start;
            while (end < size && text[end] != '\r' && text[end] != '\n') ++end;
            const bool matched = valid ? p.matchesutf8(std::string_view(text + start, end - start))
                                       : i < lines.size() && p.matches(lines[i]);
            if (matched) hits.push_back({i, start, end});
            if (end >= size) break;
            start = end + (text[end] == '\r' && end + 1 < size && text[end + 1] == '\n' ? 2 : 1);
        }
    }
    if (hits.empty()) return;
    // A replacement changes only its own line, so where a line now starts is where it started
    // plus what the replacements before it added or took away; the editor need not be asked.
    std::intptr_t shift = 0;
    const quietedits quiet(s.ui);
    // One undo step for the whole command, so that undo takes back all its marks at once.
    s.ui.send(SCI_BEGINUNDOACTION);
    // Reported, never stopped: the marks of one command go in together or not at all.
    meter m(s, stage::render, hits.size());
    for (std::size_t k = 0; k < hits.size(); ++k) {
        m.tell(k);
        const hit& h = hits[k];
        const std::intptr_t from = static_cast<std::intptr_t>(h.start) + shift;
        const std::intptr_t to = cut && h.end >= size ? s.ui.send(SCI_GETLINEENDPOSITION, h.line)
                                                      : static_cast<std::intptr_t>(h.end) + shift;
        s.ui.send(SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(from), to);
        s.ui.send(SCI_REPLACETARGET, static_cast<std::uintptr_t>(-1), reinterpret_cast<std::intptr_t>(markbytes.c_str()));
        shift += marklength - (to - from);
    }
    s.ui.send(SCI_ENDUNDOACTION);
}
