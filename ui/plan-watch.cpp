// The live check of the plan in the editor: full checks in steps, edits checked at once, and the
// marks, tips and counts that show the result.
#include "plan-watch.h"

#include <Scintilla.h>

#include <algorithm>
#include <optional>
#include <string>

#include "plan.h"
#include "platform.h"

namespace {

// Markers and indicators of the program's own: Scintilla keeps 0..24 and 8..31 free for them.
constexpr int failmarker = 20;
constexpr int notemarker = 21;
constexpr int failindicator = 8;
constexpr int noteindicator = 9;
constexpr int symbolmargin = 2;

constexpr std::intptr_t rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// Work is done in slices this long, so the window answers between them.
constexpr auto slice = std::chrono::milliseconds(30);
// Lines between two looks at the clock.
constexpr std::size_t batch = 2048;
// Up to this many marks are drawn one by one; more are drawn once, together.
constexpr std::size_t fewmarks = 256;

}  // namespace

planwatch::planwatch(session& s) : s(s), checker(std::make_unique<plancheck>(plat::deletefolder(s.exepath))) {}

void planwatch::configure() {
    host& e = s.ui;
    e.send(SCI_MARKERDEFINE, failmarker, SC_MARK_FULLRECT);
    e.send(SCI_MARKERSETBACK, failmarker, rgb(220, 30, 30));
    e.send(SCI_MARKERDEFINE, notemarker, SC_MARK_FULLRECT);
    e.send(SCI_MARKERSETBACK, notemarker, rgb(240, 160, 0));
    // The thin strip between the labels and the text shows the marks.
    e.send(SCI_SETMARGINMASKN, symbolmargin, static_cast<std::intptr_t>(SC_MASK_FOLDERS | (1u << failmarker) | (1u << notemarker)));
    e.send(SCI_INDICSETSTYLE, failindicator, INDIC_SQUIGGLE);
    e.send(SCI_INDICSETFORE, failindicator, rgb(220, 30, 30));
    e.send(SCI_INDICSETSTYLE, noteindicator, INDIC_DOTS);
    e.send(SCI_INDICSETFORE, noteindicator, rgb(200, 120, 0));
    e.send(SCI_SETMOUSEDWELLTIME, 400);
    // Only typed, pasted and deleted text is heard; the marks themselves make no notification.
    e.send(SCI_SETMODEVENTMASK, SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT);
}

void planwatch::restart() {
    restartpending = true;
    dirty = false;
    netlines = 0;
    work = want::full;
    if (wake) wake();
}

void planwatch::begin() {
    restartpending = false;
    readplan(s);
    // The same check is started again: its tables keep their memory for the next plan.
    checker->setdeletefiles(plat::deletefolder(s.exepath));
    checker->start(s.showlist, s.edittext);
    if (!s.listedfolders.empty()) checker->known(s.filelist, s.listedfolders);
    painted = 0;
}

void planwatch::modified(int type, std::intptr_t position, std::intptr_t linesadded) {
    if (!(type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))) return;
    const std::size_t line = static_cast<std::size_t>(s.ui.send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(position)));
    const std::size_t last = line + static_cast<std::size_t>(std::max<std::intptr_t>(linesadded, 0));
    if (dirty) {
        // Lines below the change move with it.
        if (dirtylast > line) dirtylast = static_cast<std::size_t>(std::max<std::intptr_t>(std::intptr_t(line), std::intptr_t(dirtylast) + linesadded));
        dirtyfirst = std::min(dirtyfirst, line);
        dirtylast = std::max(dirtylast, last);
    } else {
        dirtyfirst = line;
        dirtylast = last;
        dirty = true;
    }
    netlines += linesadded;
    if (work == want::nothing || work == want::paint) work = want::edits;
    if (wake) wake();
}

std::u16string planwatch::lineat(std::size_t line) {
    const std::intptr_t length = s.ui.send(SCI_LINELENGTH, line);
    std::string bytes(static_cast<std::size_t>(length) + 1, '\0');
    s.ui.send(SCI_GETLINE, line, reinterpret_cast<std::intptr_t>(bytes.data()));
    bytes.resize(static_cast<std::size_t>(length));
    while (!bytes.empty() && (bytes.back() == '\n' || bytes.back() == '\r')) bytes.pop_back();
    return plat::namefrombytes(bytes);
}

bool planwatch::tick() {
    const auto until = std::chrono::steady_clock::now() + slice;
    if (work == want::edits) {
        // An edit that changes the number of lines, or one made while a full check ran, is
        // checked afresh with the whole plan; one that keeps it is checked where it was made.
        if (netlines != 0 || !checker->done() || restartpending) {
            work = want::full;
            restartpending = true;
        } else if (dirty) {
            std::vector<std::u16string> texts;
            for (std::size_t k = dirtyfirst; k <= dirtylast && k < checker->size(); ++k) texts.push_back(lineat(k));
            std::vector<std::u16string_view> views(texts.begin(), texts.end());
            const std::vector<std::uint32_t> changed = checker->edit(dirtyfirst, views);
            // Many marks are drawn once, not each on its own (the Win32 editor would draw each).
            std::optional<quietedits> once;
            if (changed.size() > fewmarks) once.emplace(s.ui);
            for (const std::uint32_t k : changed) paintline(k);
            dirty = false;
            status();
            work = want::nothing;
            return false;
        } else {
            work = want::nothing;
            return false;
        }
    }
    if (work == want::full) {
        if (restartpending) begin();
        dirty = false;
        netlines = 0;
        while (!checker->step(batch))
            if (std::chrono::steady_clock::now() >= until) return true;
        work = want::paint;
        painted = 0;
        // The old marks go at once; the new ones come line by line below.
        s.ui.send(SCI_MARKERDELETEALL, failmarker);
        s.ui.send(SCI_MARKERDELETEALL, notemarker);
        const std::intptr_t length = s.ui.send(SCI_GETLENGTH);
        for (const int indicator : {failindicator, noteindicator}) {
            s.ui.send(SCI_SETINDICATORCURRENT, indicator);
            s.ui.send(SCI_INDICATORCLEARRANGE, 0, length);
        }
        status();
    }
    if (work == want::paint) {
        std::optional<quietedits> once;
        if (checker->counts().flagged > fewmarks) once.emplace(s.ui);
        while (painted < checker->size()) {
            const std::size_t to = std::min(checker->size(), painted + batch);
            paint(painted, to);
            painted = to;
            if (std::chrono::steady_clock::now() >= until) return true;
        }
        work = want::nothing;
    }
    return work != want::nothing;
}

// Marks the lines of a fresh check that have a problem; the others hold no mark already.
void planwatch::paint(std::size_t from, std::size_t to) {
    for (std::size_t i = checker->nextproblem(from == 0 ? noline : from - 1); i != noline && i < to; i = checker->nextproblem(i))
        paintline(i);
}

void planwatch::paintline(std::size_t line) {
    host& e = s.ui;
    const linestate& l = checker->at(line);
    e.send(SCI_MARKERDELETE, line, failmarker);
    e.send(SCI_MARKERDELETE, line, notemarker);
    const std::intptr_t start = e.send(SCI_POSITIONFROMLINE, line);
    const std::intptr_t end = e.send(SCI_GETLINEENDPOSITION, line);
    for (const int indicator : {failindicator, noteindicator}) {
        e.send(SCI_SETINDICATORCURRENT, indicator);
        e.send(SCI_INDICATORCLEARRANGE, static_cast<std::uintptr_t>(start), end - start);
    }
    if (l.why == problem::none) return;
    e.send(SCI_MARKERADD, line, l.fails ? failmarker : notemarker);
    e.send(SCI_SETINDICATORCURRENT, l.fails ? failindicator : noteindicator);
    // An empty line still shows its wavy line: over the line's end.
    e.send(SCI_INDICATORFILLRANGE, static_cast<std::uintptr_t>(start), std::max<std::intptr_t>(end - start, 1));
}

void planwatch::status() {
    const std::u16string counts = describecounts(checker->counts());
    if (counts == shown) return;
    shown = counts;
    if (showstatus) showstatus(counts.empty() ? title : title + u" — " + counts);
}

void planwatch::tipat(std::size_t line, std::intptr_t position) {
    if (line >= checker->size() || !checker->done()) return;
    const std::string tip = plat::toutf8(describeline(checker->at(line), lineat(line)));
    s.ui.send(SCI_CALLTIPSHOW, static_cast<std::uintptr_t>(position), reinterpret_cast<std::intptr_t>(tip.c_str()));
}

void planwatch::dwell(std::intptr_t position) {
    // Only over the editor in use: a tip shown while another control or the dialog has the focus
    // would be in the way (and a tip window takes the focus on some desktops).
    if (position < 0 || !s.ui.send(SCI_GETFOCUS)) return;
    tipat(static_cast<std::size_t>(s.ui.send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(position))), position);
}

void planwatch::dwellend() { s.ui.send(SCI_CALLTIPCANCEL); }

void planwatch::gotoproblem(bool forward) {
    if (!checker->done()) return;
    const std::size_t caret = static_cast<std::size_t>(s.ui.send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(s.ui.send(SCI_GETCURRENTPOS))));
    std::size_t line = forward ? checker->nextproblem(caret) : checker->previousproblem(caret);
    // Round the end, as editors go from the last problem to the first.
    if (line == noline) line = forward ? checker->nextproblem(noline) : checker->previousproblem(checker->size());
    if (line == noline) return;
    s.ui.send(SCI_GOTOLINE, line);
    tipat(line, s.ui.send(SCI_POSITIONFROMLINE, line));
}
