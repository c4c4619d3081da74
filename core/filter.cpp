// Filtering: showlist rebuilt from filelist by the include and exclude patterns, then rendered.
#include "filter.h"

#include <cstdint>
#include <string>
#include <vector>

#include "meter.h"
#include "pattern.h"
#include "plan.h"

bool filteritems(session& s) {
    // The boxes and edits are read once, before the first item is tested; an edit is read only
    // while its box is on, so a pattern left in an unticked edit is ignored.
    const bool includeon = s.ui.ticked(control::includeon);
    const std::u16string includetext = includeon ? s.ui.text(control::includepattern) : std::u16string();
    const std::u16string excludetext = s.ui.ticked(control::excludeon) ? s.ui.text(control::excludepattern) : std::u16string();
    const bool fullpath = s.ui.ticked(control::filterfullpath);

    if (s.filelist.empty()) {
        s.ui.notice(emptylistnotice);
    } else {
        // Each pattern is compiled once for the whole run; the records' UTF-16 texts are searched
        // as they are. An exclude pattern that cannot match (empty, too short, broken) removes nothing.
        const pattern include(includetext);
        const pattern exclude(excludetext);
        // The new list is built beside the old one, which stays whole until every item is tested;
        // it holds the positions of the records that pass, and shares the records themselves.
        const bool both = includeon && include.usable() && exclude.usable();
        std::vector<std::uint32_t> shown;
        meter m(s, stage::filter, s.filelist.size());
        for (std::size_t i = 0; i < s.filelist.size(); ++i) {
            if (m.stop(i)) return false;
            const fileinfo& f = s.filelist[i];
            const std::u16string_view subject = fullpath ? f.url : f.filename();
            // A subject that may hold lone surrogates (a name that was not UTF-8 holds its bytes
            // as such) is looked through for them once, not once per pattern; most urls are
            // known to hold no surrogate at all since they were collected.
            if (f.plain || (both && pattern::whole(subject))) {
                if (includeon && !include.matcheswhole(subject)) continue;
                if (exclude.matcheswhole(subject)) continue;
            } else {
                if (includeon && !include.matches(subject)) continue;
                if (exclude.matches(subject)) continue;
            }
            shown.push_back(static_cast<std::uint32_t>(i));
        }
        s.showlist = itemlist::picked(s.filelist, std::move(shown));
    }
    return true;
}

void applyfilter(session& s) {
    if (filteritems(s)) renderplan(s);
}
