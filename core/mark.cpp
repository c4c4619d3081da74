// Marking: every plan line that matches a pattern becomes the delete mark "*" or the skip mark "?".
#include "mark.h"

#include <string>

#include <Scintilla.h>

#include "pattern.h"
#include "plan.h"
#include "platform.h"

void marklines(session& s, std::u16string_view patterntext, std::u16string_view mark) {
    readplan(s);
    const pattern p(patterntext);
    if (!p.usable()) return;  // nothing can match: no line would change
    const std::string markbytes = plat::toutf8(mark);
    // Every line is tested against the text as read before the first mark; a replacement keeps the
    // line end, so the editor's line i stays plan line i + 1 throughout.
    const std::vector<std::u16string_view> lines = planlines(s.edittext);
    // One undo step for the whole command, so that undo takes back all its marks at once.
    bool grouped = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!p.matches(lines[i])) continue;
        if (!grouped) {
            s.ui.send(SCI_BEGINUNDOACTION);
            grouped = true;
        }
        const std::intptr_t start = s.ui.send(SCI_POSITIONFROMLINE, i);
        const std::intptr_t end = s.ui.send(SCI_GETLINEENDPOSITION, i);
        s.ui.send(SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(start), end);
        s.ui.send(SCI_REPLACETARGET, static_cast<std::uintptr_t>(-1), reinterpret_cast<std::intptr_t>(markbytes.c_str()));
    }
    if (grouped) s.ui.send(SCI_ENDUNDOACTION);
}
