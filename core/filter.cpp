// Filtering: showlist rebuilt from filelist by the include and exclude patterns, then rendered.
#include "filter.h"

#include <string>

#include "pattern.h"
#include "plan.h"
#include "platform.h"

namespace {

// The subject in UTF-8, in a buffer reused for every item. Most names are plain ASCII, which
// needs no real conversion and no new buffer.
void utf8of(std::u16string_view text, std::string& out) {
    out.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0x80) {
            out = plat::toutf8(text);
            return;
        }
        out[i] = static_cast<char>(text[i]);
    }
}

}  // namespace

void filteritems(session& s) {
    // The boxes and edits are read once, before the first item is tested; an edit is read only
    // while its box is on, so a pattern left in an unticked edit is ignored.
    const bool includeon = s.ui.ticked(control::includeon);
    const std::u16string includetext = includeon ? s.ui.text(control::includepattern) : std::u16string();
    const std::u16string excludetext = s.ui.ticked(control::excludeon) ? s.ui.text(control::excludepattern) : std::u16string();
    const bool fullpath = s.ui.ticked(control::filterfullpath);

    if (s.filelist.empty()) {
        s.ui.notice(emptylistnotice);
    } else {
        // Each pattern is compiled once for the whole run, and each subject converted once for both
        // tests. An exclude pattern that cannot match (empty, too short, broken) removes nothing.
        const pattern include(includetext);
        const pattern exclude(excludetext);
        s.showlist.clear();
        std::string subject;
        for (const fileinfo& f : s.filelist) {
            utf8of(fullpath ? f.url : f.filename, subject);
            if (includeon && !include.matchesutf8(subject)) continue;
            if (exclude.matchesutf8(subject)) continue;
            s.showlist.append(f);
        }
    }
}

void applyfilter(session& s) {
    filteritems(s);
    renderplan(s);
}
