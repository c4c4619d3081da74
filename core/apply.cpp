// Applying the plan: each item skipped, moved into "deletefiles", left alone or renamed, then one summary.
#include "apply.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "journal.h"
#include "meter.h"
#include "plan.h"

namespace {

constexpr std::u16string_view skipmark = u"?";
constexpr std::u16string_view deletemark = u"*";

// Only spaces are trimmed: a tab around a mark makes the line a name, not a mark.
std::u16string_view trimspaces(std::u16string_view line) {
    while (!line.empty() && line.front() == u' ') line.remove_prefix(1);
    while (!line.empty() && line.back() == u' ') line.remove_suffix(1);
    return line;
}

std::u16string_view withoutseparators(std::u16string_view path, const plat::pathrules& rules) {
    while (path.size() > 1 && plat::isseparator(path.back(), rules)) path.remove_suffix(1);
    return path;
}

bool sameletters(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && plat::lowerunit(a[i]) != plat::lowerunit(b[i])) return false;
    return true;
}

// The places that this run moved items away from. A record whose url is one of them, or lies
// below one, is stale: the item it meant is elsewhere now, and another item may have taken the
// old place since (a folder renamed to the old name). Such a record is not moved, so a move meant
// for one item never lands on another; it fails, as its move would have.
class vacated {
public:
    vacated(const plat::pathrules& rules, std::size_t items) : rules(rules) { places.reserve(items); }

    void add(std::u16string_view from, std::u16string_view to, bool folder) {
        // After a change of letter case on a case-insensitive file system the old name still
        // leads to the item, and the items below it are still where their records say.
        if (sameletters(withoutseparators(from, rules), withoutseparators(to, rules)) && plat::querypath(from) != -1)
            return;
        places.emplace(withoutseparators(from, rules));
        deep = deep || folder;
    }

    bool holds(std::u16string_view url) const {
        if (places.empty()) return false;
        if (places.contains(withoutseparators(url, rules))) return true;
        // Only a folder has anything below it; a run that moved files alone looks no further.
        if (!deep) return false;
        for (std::size_t i = 1; i < url.size(); ++i)
            if (plat::isseparator(url[i], rules) && places.contains(withoutseparators(url.substr(0, i), rules)))
                return true;
        return false;
    }

private:
    struct hash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>{}(text); }
    };
    const plat::pathrules& rules;
    std::unordered_set<std::u16string, hash, std::equal_to<>> places;
    bool deep = false;
};

// After a rename the record holds the item's new url, name and extension, so that a margin label,
// a later deletion and a plan rendered again use the new name. Its folder (the base of a relative
// line) stays as it was until the plan is written again from the records: the lines in the editor
// were written against that base, so applying the same text again finds every renamed item where
// its line already says, instead of joining a line such as "sub/x" to the new folder once more.
void moveto(fileinfo& f, std::u16string_view target, const plat::pathrules& rules) {
    // One buffer for the url; its name and extension are parts of it.
    f.url = target;
    const std::u16string_view url = f.url;
    f.setname(plat::namepart(url, rules).size(), f.type == 1 ? plat::extpart(url, rules).size() : 0);
}

// A failed move that left the item under another name (a change of letter case whose way back
// another program took meanwhile): the record follows the item, so the plan shows where it is.
void stray(fileinfo& f, const plat::movenote& note, const plat::pathrules& rules) {
    if (!note.strayed.empty()) moveto(f, note.strayed, rules);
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

// Whether the target names the item's own place in another spelling, so that a move would change
// nothing: such a line is left alone, as an unchanged one is.
bool samplace(std::u16string_view target, const fileinfo& f, const plat::pathrules& rules) {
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

void appendnumber(std::u16string& text, std::int32_t n) {
    for (const char c : std::to_string(n)) text.push_back(static_cast<char16_t>(c));
}

struct counts {
    std::int32_t renamed = 0;
    std::int32_t failed = 0;
    std::int32_t deleted = 0;
    std::int32_t ignored = 0;
};

std::u16string summaryof(const counts& c) {
    std::u16string text = u"本次重命名操作共进行";
    appendnumber(text, c.renamed + c.failed + c.deleted);
    text += u"项操作，其中：\r\n重命名成功";
    appendnumber(text, c.renamed);
    text += u"项；\r\n重命名操作失败";
    appendnumber(text, c.failed);
    text += u"项；\r\n删除成功";
    appendnumber(text, c.deleted);
    text += u"项。\r\n另忽略";
    appendnumber(text, c.ignored);
    text += u"项。\r\n您是否需要刷新列表？";
    return text;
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

// Beside a portable program there is nothing to make; in the user's data folder the program's own
// folder may be missing the first time.
void makeparents(std::u16string_view path, const plat::pathrules& rules) {
    for (std::size_t i = 1; i < path.size(); ++i)
        if (plat::isseparator(path[i], rules) && !plat::isseparator(path[i - 1], rules) &&
            plat::querypath(path.substr(0, i)) == -1)
            plat::makedir(path.substr(0, i));
}

bool absoluteline(std::u16string_view line, const plat::pathrules& rules) {
    if (rules.drives) return line.find(u':') != std::u16string_view::npos;
    return !line.empty() && plat::isseparator(line.front(), rules);
}

void applyplan(session& s) {
    const std::size_t linefeeds = readplan(s);
    if (s.showlist.empty()) {
        s.ui.notice(nolistnotice);
        return;
    }
    // A name that held a line break spread over two lines when the plan was written, or (a carriage
    // return before the joining line feed) was cut short with the count still right; its lines
    // then belong to the wrong items, so no line of the plan can be trusted. What counts is the
    // texts the plan was written from, not how the boxes stand now.
    if (!planfits(s, linefeeds) || s.splitlines) {
        s.ui.notice(linecountnotice);
        return;
    }

    const plat::pathrules& rules = plat::nativerules;
    // All lines at once: asking for line i of the text for every item would be quadratic.
    const std::vector<std::u16string_view> lines = planlines(s.edittext);
    const std::u16string deletefiles = plat::deletefolder(s.exepath);

    // The way back: every move is in the journal before it is made.
    journal book(s, s.showlist.size(), [&](std::size_t k, journalmove& m) {
        const fileinfo& f = s.showlist[k];
        const std::u16string_view line = trimspaces(lines[k]);
        if (line == skipmark) return false;
        if (line == deletemark) {
            m.after = deletefiles;
            m.after += rules.join;
            m.after += f.filename();
        } else {
            m.after = targetof(f, line, rules);
            if (ownplace(m.after, f, rules)) return false;
        }
        m.type = f.type;
        m.id = f.id;
        m.before = f.url;
        return true;
    });

    counts c;
    vacated moved(rules, s.showlist.size());
    meter m(s, stage::apply, s.showlist.size());
    std::size_t i = 0;
    // A long copy across file systems calls in as it goes, so the window hears from it and a Stop
    // is taken inside it: the copy is given up and the item left where it was.
    plat::listening heard([&] { return m.poll(i); });
    bool stopped = false;
    // After a stop the items not reached are left alone, as a line naming the item itself would
    // leave them; the item in hand has finished, or, given up inside its copy, was not reached.
    const auto leave = [&](fileinfo& f) {
        f.newurl = f.url;
        f.renamed = 0;
        ++c.ignored;
    };
    for (; i < s.showlist.size(); ++i) {
        fileinfo& f = s.showlist.edit(i);
        stopped = stopped || m.stop(i);
        if (stopped) {
            leave(f);
            continue;
        }
        const std::u16string_view line = trimspaces(lines[i]);

        if (line == skipmark) {
            f.newurl = skipmark;
            f.renamed = 0;
            ++c.ignored;
            continue;
        }

        if (line == deletemark) {
            f.newurl = deletemark;
            // Something other than a folder under that name is left alone; the move into it then
            // fails for every marked item.
            if (plat::querypath(deletefiles) == -1) {
                makeparents(deletefiles, rules);
                if (!plat::makedir(deletefiles)) {
                    f.renamed = -1;
                    ++c.failed;
                    continue;
                }
            }
            std::u16string target = deletefiles;
            target += rules.join;
            target += f.filename();
            // The user would rather stop than go on without a way back: as after a stop.
            if (!book.cover(i)) {
                stopped = true;
                leave(f);
                continue;
            }
            plat::movenote note;
            const bool done = !moved.holds(f.url) && plat::movepath(f.url, target, f.id, &note);
            m.lap();
            book.moved(i, done, note.id);
            if (done) {
                moved.add(f.url, target, f.type == 0);
                f.renamed = 2;
                ++c.deleted;
            } else if (note.stopped) {
                stopped = true;
                leave(f);
            } else {
                stray(f, note, rules);
                f.renamed = -1;
                ++c.failed;
            }
            continue;
        }

        std::u16string target = targetof(f, line, rules);
        if (ownplace(target, f, rules)) {
            f.newurl = target;
            f.renamed = 0;
            ++c.ignored;
            continue;
        }
        if (!book.cover(i)) {
            stopped = true;
            leave(f);
            continue;
        }
        plat::movenote note;
        const bool done = !moved.holds(f.url) && plat::movepath(f.url, target, f.id, &note);
        m.lap();
        book.moved(i, done, note.id);
        if (done) {
            moved.add(f.url, target, f.type == 0);
            moveto(f, target, rules);
            f.id = note.id;
            f.newurl = f.url;  // the same text: the two share its buffer
            f.renamed = 1;
            ++c.renamed;
        } else if (note.stopped) {
            stopped = true;
            leave(f);
        } else {
            stray(f, note, rules);
            f.newurl = target;
            f.renamed = -1;
            ++c.failed;
        }
    }
    // The journal keeps the moves made before the summary shows.
    book.finish();

    if (c.deleted > 0) {
        // The deleted items leave the plan; the others keep their order and get their lines back
        // from their records.
        s.showlist.keepif([](const fileinfo& f) { return f.renamed != 2; });
        writerecords(s);
    }
    // The plan as applied is no longer the user's unfinished work.
    settleplan(s);

    if (s.ui.question(u"重命名结果", summaryof(c))) renderplan(s);
}
