// Numbering in the plan: numbers at the carets of a column or of several selections, or before or
// after the names of the selected lines, counted per plan or per folder.
#include "numbering.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <Scintilla.h>

#include "lineedits.h"
#include "plan.h"
#include "platform.h"

namespace {
struct caret {
    std::intptr_t start, end;  // the selection's bytes
    std::size_t index;         // its number among the selections
};

rewritecount numbercarets(session& s, const numbering& n) {
    rewritecount count;
    host& ui = s.ui;
    std::vector<caret> carets;
    const std::size_t selections = static_cast<std::size_t>(ui.send(SCI_GETSELECTIONS));
    for (std::size_t k = 0; k < selections; ++k)
        carets.push_back({ui.send(SCI_GETSELECTIONNSTART, k), ui.send(SCI_GETSELECTIONNEND, k), k});
    // Numbered from the top down, whatever order the selections were made in.
    std::sort(carets.begin(), carets.end(), [](const caret& a, const caret& b) { return a.start < b.start; });
    // Folders come from the records, so the plan is read only when they count.
    std::optional<lineedits> lines;
    if (n.perfolder) {
        lines.emplace(s);
        if (!itemsfit(s, *lines)) {
            count.refusedplan = true;
            return count;
        }
    }
    counters numbers(n.start, n.step, n.perfolder);
    std::vector<std::string> texts(carets.size());
    std::u16string digits;
    for (std::size_t k = 0; k < carets.size(); ++k) {
        const caret& c = carets[k];
        const std::size_t line = static_cast<std::size_t>(ui.send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(c.start)));
        if (ui.send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(c.end)) != static_cast<std::intptr_t>(line)) {
            ++count.refused;
            if (count.firstrefused == 0) count.firstrefused = line + 1;
            continue;
        }
        std::int64_t& value = numbers.of(lines && line < lines->count() ? lines->folder(line) : std::u16string_view());
        digits.clear();
        appendnumber(digits, value, n.width);
        numbers.advance(value);
        texts[k] = plat::toutf8(digits);
        ++count.changed;
    }
    if (count.changed == 0) return count;
    const std::intptr_t mainindex = ui.send(SCI_GETMAINSELECTION);
    const quietedits quiet(ui);
    ui.send(SCI_BEGINUNDOACTION);
    // From the bottom up, so that every selection still stands where it was read.
    for (std::size_t k = carets.size(); k-- > 0;) {
        if (texts[k].empty()) continue;
        ui.send(SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(carets[k].start), carets[k].end);
        ui.send(SCI_REPLACETARGET, texts[k].size(), reinterpret_cast<std::intptr_t>(texts[k].data()));
    }
    // Every caret then stands behind its number, ready for more typing at all of them.
    std::intptr_t shift = 0;
    std::size_t made = 0;
    std::size_t mainafter = 0;
    for (std::size_t k = 0; k < carets.size(); ++k) {
        const caret& c = carets[k];
        std::intptr_t at = c.end + shift;
        if (!texts[k].empty()) {
            at = c.start + shift + static_cast<std::intptr_t>(texts[k].size());
            shift += static_cast<std::intptr_t>(texts[k].size()) - (c.end - c.start);
        }
        if (made++ == 0) {
            ui.send(SCI_SETSELECTION, static_cast<std::uintptr_t>(at), at);
        } else {
            ui.send(SCI_ADDSELECTION, static_cast<std::uintptr_t>(at), at);
        }
        if (static_cast<std::intptr_t>(c.index) == mainindex) mainafter = k;
    }
    ui.send(SCI_SETMAINSELECTION, mainafter);
    ui.send(SCI_ENDUNDOACTION);
    return count;
}

rewritecount numbernames(session& s, const numbering& n) {
    rewritecount count;
    lineedits lines(s);
    if (n.perfolder && !itemsfit(s, lines)) {
        count.refusedplan = true;
        return count;
    }
    const std::vector<char> chosen = n.selected ? lines.selectedlines() : std::vector<char>();
    counters numbers(n.start, n.step, n.perfolder);
    // First the places, found in the editor's bytes (nothing of a million lines is converted);
    // then the numbers, made and written one by one: no line's new text is held.
    std::vector<std::size_t> places;
    std::vector<std::size_t> which;  // the line of each place, where folders count
    places.reserve(n.selected ? 0 : lines.count());
    for (std::size_t i = 0; i < lines.count(); ++i) {
        if (n.selected && !chosen[i]) continue;
        const auto [begin, end] = lines.namespan(i, lines.facts(i).folder);
        places.push_back(n.place == numberplace::front ? begin : end);
        if (n.perfolder) which.push_back(i);
    }
    numbertext text(n.width);
    writespans(s, places.size(), [&](std::size_t k) {
        std::int64_t& value = numbers.of(n.perfolder ? lines.folder(which[k]) : std::u16string_view());
        const std::string_view bytes = text.of(value);
        numbers.advance(value);
        return linespan{places[k], places[k], bytes};
    });
    count.changed = places.size();
    return count;
}
}  // namespace

rewritecount numberlines(session& s, const numbering& n) {
    return n.place == numberplace::carets ? numbercarets(s, n) : numbernames(s, n);
}
