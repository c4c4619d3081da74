// The decision of one plan line: skipped, into "deletefiles", left alone or renamed, and where to.
#include "decide.h"

#include <algorithm>

namespace {

// Only spaces are trimmed: a tab around a mark makes the line a name, not a mark.
std::u16string_view trimspaces(std::u16string_view line) {
    while (!line.empty() && line.front() == u' ') line.remove_prefix(1);
    while (!line.empty() && line.back() == u' ') line.remove_suffix(1);
    return line;
}

// The parts of a path that name a level, one after another: "." parts and the empty ones between
// doubled separators are passed over, ".." stays (through a link it need not lead back where it
// came from). last: the part seen last was empty or "." (the path ends as a folder's would).
struct levels {
    std::u16string_view path;
    const plat::pathrules& rules;
    std::size_t start = 0;
    bool last = false;

    bool next(std::u16string_view& part) {
        const bool backslash = rules.backslash;
        while (start <= path.size()) {
            std::size_t end = start;
            while (end < path.size() && path[end] != u'/' && !(backslash && path[end] == u'\\')) ++end;
            const std::u16string_view p = path.substr(start, end - start);
            start = end + 1;
            last = p.empty() || p == u".";
            if (!last) {
                part = p;
                return true;
            }
        }
        return false;
    }
};

// Whether the target names the item's own place in another spelling, so that a move would change
// nothing: "w/./d", "w//d" and (for a folder) "w/d/" all name "w/d"; a file named as a folder
// ("f/", "f/.") is not the file, since the system refuses such a name. Compared level by level,
// with nothing copied: every line of a plan is asked.
bool samplace(std::u16string_view target, const fileinfo& f, const plat::pathrules& rules) {
    const std::u16string_view url = f.url;
    const auto rooted = [&](std::u16string_view p) { return !p.empty() && plat::isseparator(p.front(), rules); };
    if (rooted(target) != rooted(url)) return false;
    // The levels up to the last separator that both share, unit for unit, are the same: the
    // comparison starts after it.
    const std::size_t same = static_cast<std::size_t>(
        std::mismatch(target.begin(), target.begin() + static_cast<std::ptrdiff_t>(std::min(target.size(), url.size())), url.begin()).first -
        target.begin());
    std::size_t from = same;
    while (from > 0 && !plat::isseparator(target[from - 1], rules)) --from;
    levels a{target, rules, from}, b{url, rules, from};
    for (;;) {
        std::u16string_view x, y;
        const bool more = a.next(x);
        if (more != b.next(y)) return false;
        if (!more) break;
        if (x != y) return false;
    }
    return f.type == 0 || a.last == b.last;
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
std::u16string targetof(const fileinfo& f, std::u16string_view line, const plat::pathrules& rules) {
    // Built once, in one allocation.
    std::u16string target;
    if (absoluteline(line, rules)) {
        target = line;
    } else {
        const std::u16string_view folder = f.path;
        target.reserve(folder.size() + line.size());
        target.append(folder).append(line);
    }
    return target;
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
    line = trimspaces(line);
    if (line == skipmark) {
        d.kind = outcome::skip;
        return d;
    }
    if (line == deletemark) {
        const std::u16string_view name = f.filename();
        d.target.reserve(deletefiles.size() + 1 + name.size());
        d.target.append(deletefiles).append(1, rules.join).append(name);
        d.kind = outcome::remove;
        d.needs = needsitem | needsfree | makesfolder;
        return d;
    }
    d.target = targetof(f, line, rules);
    if (ownplace(d.target, f, rules)) return d;
    d.kind = outcome::rename;
    d.needs = needsitem | needsfree | needsfolder;
    return d;
}
