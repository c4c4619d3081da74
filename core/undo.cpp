// The undo plan of a batch: the items where the batch left them, each line where it was before.
#include "undo.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "journal-line.h"
#include "plan.h"

namespace {

// Where the path leads once the moves after move i have been made: a folder moved later in the
// batch took the items inside it along. later maps the path before of every folder move that
// happened to its moves, latest first.
class follower {
public:
    explicit follower(const std::vector<journalmove>& moves) : moves(moves) {}

    void add(std::size_t j) { later[std::u16string(plat::withoutseparators(moves[j].before))].push_back(j); }

    std::u16string at(std::u16string_view path, std::size_t i) const {
        std::u16string p(path);
        if (later.empty()) return p;
        for (std::size_t t = i;;) {
            std::size_t best = SIZE_MAX, cut = 0;
            for (std::size_t k = 1; k < p.size(); ++k) {
                if (!plat::isseparator(p[k]) || plat::isseparator(p[k - 1])) continue;
                const auto found = later.find(std::u16string_view(p).substr(0, k));
                if (found == later.end()) continue;
                // Latest first: the ones after t come first; the last of them is the next one.
                const std::vector<std::size_t>& js = found->second;
                const auto after = std::partition_point(js.begin(), js.end(), [t](std::size_t j) { return j > t; });
                if (after != js.begin() && *(after - 1) < best) {
                    best = *(after - 1);
                    cut = k;
                }
            }
            if (best == SIZE_MAX) return p;
            p = std::u16string(plat::withoutseparators(moves[best].after)) + p.substr(cut);
            t = best;
        }
    }

private:
    struct hash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>{}(text); }
    };
    const std::vector<journalmove>& moves;
    std::unordered_map<std::u16string, std::vector<std::size_t>, hash, std::equal_to<>> later;
};

// The item of the move is at the path: the same identity, or, where the identity is not known,
// the same kind.
bool holds(std::u16string_view path, const journalmove& m) {
    plat::itemid id;
    const plat::kind k = plat::classify(path, &id);
    if (k == plat::kind::missing || (k == plat::kind::folder) != (m.type == 0)) return false;
    return !m.id.known() || id == m.id;
}

fileinfo recordof(const journalmove& m) {
    fileinfo f;
    f.url = m.after;
    const std::u16string_view url = f.url;
    f.path = f.url.slice(0, plat::dirpart(url).size());
    f.setname(plat::namepart(url).size(), m.type == 1 ? plat::extpart(url).size() : 0);
    f.type = m.type;
    f.id = m.id;
    return f;
}

}  // namespace

bool loadundo(session& s, std::u16string_view journalpath) {
    std::string bytes;
    if (journalpath.empty() || !plat::readfile(journalpath, bytes)) {
        s.ui.notice(journalpath.empty() ? std::u16string(u"没有可以撤销的批量重命名记录。")
                                        : u"无法读取批量重命名记录：\r\n" + std::u16string(journalpath));
        return false;
    }
    const std::vector<journalmove> moves = readjournal(bytes);
    // An item that stood aside (a cycle broken) has two moves: to its name aside, then on. Once
    // both were made, the way back is one line, to where it was before the first; when only the
    // first was made, the item is still aside, and its first move is taken back on its own.
    std::vector<std::size_t> firsthalf(moves.size(), SIZE_MAX);
    {
        std::unordered_map<std::u16string_view, std::size_t> arrivals;
        for (std::size_t k = 0; k < moves.size(); ++k) {
            const auto found = arrivals.find(moves[k].before);
            if (found != arrivals.end() && moves[found->second].type == moves[k].type && moves[found->second].id == moves[k].id)
                firsthalf[k] = found->second;
            arrivals[moves[k].after] = k;
        }
    }
    std::vector<char> merged(moves.size(), 0);
    follower follow(moves);
    itemlist records;
    records.reserve(moves.size());
    std::u16string text;
    std::size_t changed = 0;
    bool splitlines = false;
    for (std::size_t i = moves.size(); i-- > 0;) {
        if (merged[i]) continue;
        const journalmove& m = moves[i];
        const bool there = holds(follow.at(m.after, i), m);
        // A line whose move did not happen (the batch ended before it) has its item still where
        // it was: nothing to take back.
        if (!there && holds(follow.at(m.before, i), m)) continue;
        if (there && m.type == 0) follow.add(i);
        // An item changed since (another item at its place, or gone) keeps the line it has, so
        // applying leaves it alone.
        if (!there) ++changed;
        std::u16string_view line = there ? m.before : m.after;
        if (there && firsthalf[i] != SIZE_MAX) {
            line = moves[firsthalf[i]].before;
            merged[firsthalf[i]] = 1;
        }
        splitlines = splitlines || line.find_first_of(u"\r\n") != std::u16string_view::npos ||
                     m.after.find_first_of(u"\r\n") != std::u16string::npos;
        records.append(recordof(m));
        text += line;
        text += u'\n';
    }
    if (records.empty()) {
        s.ui.notice(u"这份批量重命名记录中没有可以撤销的操作：\r\n" + std::u16string(journalpath));
        return false;
    }
    text.pop_back();
    s.filelist.copyfrom(records);
    s.showlist.copyfrom(records);
    writeplan(s, std::move(text));
    s.splitlines = splitlines;
    setmarginlabels(s);
    settleplan(s);
    if (changed > 0) {
        std::u16string note = u"有";
        note += plat::fromutf8(std::to_string(changed));
        note += u"项在这次批量重命名之后已经改变（已不在原处，或那里已是别的文件(夹)），它们的行保持原样，运用时不会处理。";
        s.ui.notice(note);
    }
    return true;
}
