// The decision of one plan line: skipped, into "deletefiles", left alone or renamed, and where to.
#include "decide.h"

namespace {

// Only spaces are trimmed: a tab around a mark makes the line a name, not a mark.
std::u16string_view trimspaces(std::u16string_view line) {
    while (!line.empty() && line.front() == u' ') line.remove_prefix(1);
    while (!line.empty() && line.back() == u' ') line.remove_suffix(1);
    return line;
}

// The path with its "." parts, doubled separators and, for a folder, trailing separators left out:
// "w/./d", "w//d" and (for a folder) "w/d/" all name "w/d". ".." stays: through a link it need not
// lead back where it came from.
std::u16string collapsed(std::u16string_view path, bool folder, const plat::pathrules& rules) {
    std::u16string out;
    out.reserve(path.size() + 1);
    bool last = false;  // the last part was "." or empty: the path ends as a folder's would
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = start;
        while (end < path.size() && !plat::isseparator(path[end], rules)) ++end;
        const std::u16string_view part = path.substr(start, end - start);
        last = part.empty() || part == u".";
        // The root's separator stays; a part that is empty or "." names no level.
        if (start == 0 && part.empty() && !path.empty()) out.push_back(rules.join);
        if (!last) {
            if (!out.empty() && out.back() != rules.join) out.push_back(rules.join);
            out.append(part);
        }
        start = end + 1;
    }
    // A file named as a folder ("f/", "f/.") is not the file: the system refuses such a name.
    if (last && !folder) out.push_back(u'\0');
    return out;
}

// Whether the path has nothing that collapsed() leaves out, adds or spells anew: no empty or "."
// part, no separator at its end and none but the platform's own. Most lines and urls are so, and are compared as they stand.
bool bare(std::u16string_view path, const plat::pathrules& rules) {
    const std::size_t n = path.size();
    if (n == 0) return true;
    if (plat::isseparator(path[n - 1], rules)) return false;
    if (path[0] == u'.' && (n == 1 || plat::isseparator(path[1], rules))) return false;
    // One test per unit; only after a separator is more looked at (the last unit is none).
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (!plat::isseparator(path[i], rules)) continue;
        // collapsed() writes every separator as the platform's own: "/" on Windows is spelled anew.
        if (path[i] != rules.join) return false;
        const char16_t next = path[i + 1];
        if (plat::isseparator(next, rules)) return false;
        if (next == u'.' && (i + 2 == n || plat::isseparator(path[i + 2], rules))) return false;
    }
    return true;
}

// Whether the target names the item's own place in another spelling, so that a move would change
// nothing: such a line is left alone, as an unchanged one is.
bool samplace(std::u16string_view target, const fileinfo& f, const plat::pathrules& rules) {
    // Two paths with no part to leave out are their own collapsed forms, and differ.
    if (bare(target, rules) && bare(f.url, rules)) return false;
    return collapsed(target, f.type == 0, rules) == collapsed(f.url, f.type == 0, rules);
}

// A Windows name may hold a lone surrogate that stands for no byte; the plan shows U+FFFD in its
// place, the one character the editor can hold for it, and the user cannot type it back. A line
// that shows the item's own place so, unit for unit, names the item itself: taken at its word it
// would rename the item to another name, or fail against an item whose name really holds U+FFFD.
bool shownlossily(std::u16string_view target, std::u16string_view url) {
    if (target.size() != url.size()) return false;
    const auto high = [](char16_t u) { return u >= 0xD800 && u <= 0xDBFF; };
    const auto low = [](char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
    bool lossy = false;
    for (std::size_t i = 0; i < url.size(); ++i) {
        if (target[i] == url[i]) continue;
        const char16_t u = url[i];
        const bool paired = (high(u) && i + 1 < url.size() && low(url[i + 1])) || (low(u) && i > 0 && high(url[i - 1]));
        // U+DC80..U+DCFF stand for the bytes of names that are not UTF-8, and reach the editor as
        // those bytes exactly.
        const bool lone = (high(u) || low(u)) && !paired && !(u >= 0xDC80 && u <= 0xDCFF);
        if (!lone || target[i] != u'\ufffd') return false;
        lossy = true;
    }
    return lossy;
}

// The place a plan line sends its item to: a line with a full path names it, any other is taken
// from the item's folder.
void targetof(const fileinfo& f, std::u16string_view line, const plat::pathrules& rules, std::u16string& target) {
    // Built once, in one allocation.
    if (absoluteline(line, rules)) {
        target.assign(line);
    } else {
        const std::u16string_view folder = f.path;
        target.reserve(folder.size() + line.size());
        target.assign(folder).append(line);
    }
}

// The target names the item's own place: nothing is moved.
bool ownplace(std::u16string_view target, const fileinfo& f, const plat::pathrules& rules) {
    return target == f.url || samplace(target, f, rules) || shownlossily(target, f.url);
}

}  // namespace

bool absoluteline(std::u16string_view line, const plat::pathrules& rules) {
    if (rules.drives) return line.find(u':') != std::u16string_view::npos;
    return !line.empty() && plat::isseparator(line.front(), rules);
}

decidedmove decideline(const fileinfo& f, std::u16string_view line, std::u16string_view deletefiles,
                       const plat::pathrules& rules) {
    decidedmove d;
    decideline(f, line, deletefiles, rules, d);
    return d;
}

void decideline(const fileinfo& f, std::u16string_view line, std::u16string_view deletefiles, const plat::pathrules& rules,
                decidedmove& d) {
    d.kind = outcome::leave;
    d.needs = 0;
    d.target.clear();
    line = trimspaces(line);
    if (line == skipmark) {
        d.kind = outcome::skip;
        return;
    }
    if (line == deletemark) {
        const std::u16string_view name = f.filename();
        d.target.reserve(deletefiles.size() + 1 + name.size());
        d.target.append(deletefiles).append(1, rules.join).append(name);
        d.kind = outcome::remove;
        d.needs = needsitem | needsfree | makesfolder;
        return;
    }
    targetof(f, line, rules, d.target);
    if (ownplace(d.target, f, rules)) return;
    d.kind = outcome::rename;
    d.needs = needsitem | needsfree | needsfolder;
}
