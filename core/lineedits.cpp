// The plan's lines read once for a command that changes some of them, and the changes written back
// as one undo step, each only over the part of its line that differs.
#include "lineedits.h"

#include <algorithm>

#include <Scintilla.h>

#include "meter.h"
#include "plan.h"
#include "platform.h"

namespace {
bool high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
}  // namespace

lineedits::lineedits(session& s) : s(s) {
    bool valid = false;
    const std::size_t linefeeds = readplan(s, bytes, valid);
    lines = planlines(s.edittext);
    fitting = planfits(s, linefeeds);
}

itemfacts lineedits::facts(std::size_t i) const {
    if (!fitting || i >= s.showlist.size()) return {};
    const fileinfo& f = s.showlist[i];
    return {f.url, f.filename(), f.extension(), f.type == 0};
}

std::u16string_view lineedits::folder(std::size_t i) const {
    if (fitting && i < s.showlist.size()) return plat::dirpart(s.showlist[i].url);
    return plat::dirpart(lines[i]);
}

std::vector<char> lineedits::selectedlines() const {
    std::vector<char> chosen(lines.size(), 0);
    const std::intptr_t n = s.ui.send(SCI_GETSELECTIONS);
    for (std::intptr_t k = 0; k < n; ++k) {
        const std::intptr_t start = s.ui.send(SCI_GETSELECTIONNSTART, static_cast<std::uintptr_t>(k));
        const std::intptr_t end = s.ui.send(SCI_GETSELECTIONNEND, static_cast<std::uintptr_t>(k));
        const std::intptr_t first = s.ui.send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(start));
        std::intptr_t last = s.ui.send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(end));
        // A selection of whole lines ends at the start of the next one, which it does not touch.
        if (last > first && s.ui.send(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(last)) == end) --last;
        for (std::intptr_t l = first; l <= last && static_cast<std::size_t>(l) < chosen.size(); ++l) chosen[static_cast<std::size_t>(l)] = 1;
    }
    return chosen;
}

std::size_t lineedits::spelledsize(std::u16string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u < 0x80) {
            n += 1;
        } else if (u < 0x800) {
            n += 2;
        } else if (high(u) && i + 1 < text.size() && low(text[i + 1])) {
            n += 4;
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            n += 1;  // a byte of a name that is not UTF-8, given back as itself
        } else {
            n += 3;  // other lone surrogates become U+FFFD
        }
    }
    return n;
}

std::size_t lineedits::bytestart(std::size_t i) {
    // The lines are found in the bytes as read, whose line ends are the editor's: CR LF, CR or LF.
    const std::size_t size = bytes.size();
    while (walkline < i && walkbyte < size) {
        const char c = bytes[walkbyte++];
        if (c == '\r') {
            if (walkbyte < size && bytes[walkbyte] == '\n') ++walkbyte;
            ++walkline;
        } else if (c == '\n') {
            ++walkline;
        }
    }
    return walkbyte;
}

void lineedits::change(std::size_t i, std::u16string_view text) {
    const std::u16string_view old = lines[i];
    // Only the part between what the two share at their start and at their end is written, never
    // half of a surrogate pair: the undo history holds no more than the change.
    const std::size_t most = std::min(old.size(), text.size());
    std::size_t prefix = 0;
    while (prefix < most && old[prefix] == text[prefix]) ++prefix;
    if (prefix > 0 && prefix < old.size() && high(old[prefix - 1])) --prefix;
    std::size_t suffix = 0;
    while (suffix < most - prefix && old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix]) ++suffix;
    if (suffix > 0 && suffix < old.size() - prefix && low(old[old.size() - suffix])) --suffix;
    const std::size_t from = bytestart(i) + spelledsize(old.substr(0, prefix));
    const std::size_t to = from + spelledsize(old.substr(prefix, old.size() - suffix - prefix));
    const std::size_t at = pool.size();
    plat::appendnamebytes(pool, text.substr(prefix, text.size() - prefix - suffix));
    edits.push_back({from, to, at, pool.size() - at});
}

void lineedits::insert(std::size_t i, std::size_t at, std::u16string_view text) {
    const std::size_t from = bytestart(i) + spelledsize(lines[i].substr(0, at));
    const std::size_t start = pool.size();
    plat::appendnamebytes(pool, text);
    edits.push_back({from, from, start, pool.size() - start});
}

void lineedits::write() {
    if (edits.empty()) return;
    const quietedits quiet(s.ui);
    // One undo step for the whole command, so that undo takes it back at once.
    s.ui.send(SCI_BEGINUNDOACTION);
    // A change stays inside its line, so where a line now starts is where it started plus what the
    // changes before it added or took away; the editor need not be asked.
    std::intptr_t shift = 0;
    meter m(s, stage::render, edits.size());
    for (std::size_t k = 0; k < edits.size(); ++k) {
        m.tell(k);
        const edit& e = edits[k];
        const std::intptr_t from = static_cast<std::intptr_t>(e.from) + shift;
        const std::intptr_t to = static_cast<std::intptr_t>(e.to) + shift;
        // A target replacement, also for an insertion: SCI_INSERTTEXT would collapse the
        // selections into one caret each time, and costs more.
        s.ui.send(SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(from), to);
        s.ui.send(SCI_REPLACETARGET, e.size, reinterpret_cast<std::intptr_t>(pool.data() + e.at));
        shift += static_cast<std::intptr_t>(e.size) - (to - from);
    }
    s.ui.send(SCI_ENDUNDOACTION);
}

bool itemsfit(session& s, const lineedits& lines) {
    if (lines.fits()) return true;
    s.ui.notice(s.showlist.empty() ? nolistnotice : linecountnotice);
    return false;
}

void appendnumber(std::u16string& out, std::int64_t value, std::size_t width) {
    const std::string text = std::to_string(value);
    const std::size_t sign = value < 0 ? 1 : 0;
    out.append(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(sign));
    if (width > text.size()) out.append(width - text.size(), u'0');
    out.append(text.begin() + static_cast<std::ptrdiff_t>(sign), text.end());
}

std::pair<std::size_t, std::size_t> namescope(std::u16string_view line, bool folder) {
    const std::u16string_view name = plat::namepart(line);
    const std::size_t begin = line.size() - name.size();
    if (folder) return {begin, line.size()};
    const std::u16string_view ext = plat::extpart(name);
    // No extension is a null view; an empty one after a final dot still keeps its dot.
    return {begin, ext.data() ? line.size() - ext.size() - 1 : line.size()};
}

