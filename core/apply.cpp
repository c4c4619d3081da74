// Applying the plan: every line decided once, then each item skipped, moved into "deletefiles",
// left alone or renamed, then one summary.
#include "apply.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "journal.h"
#include "meter.h"
#include "names.h"
#include "order.h"
#include "plan.h"

namespace {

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
    vacated(const plat::pathrules& rules, std::size_t items) : rules(rules), items(items) {}

    // The run's moves leave no place that another record names (a batch of files, each source
    // once): nothing is kept from here on.
    void unneeded() { off = true; }

    void add(const itemtext& from, std::u16string_view to, bool folder) {
        if (off) return;
        // Room for every item's place once a few thousand are kept: a run that keeps places keeps
        // many, while a run of files alone (the helper's batch) keeps only those of the moves made
        // before the helper took over.
        if (places.size() == 4096) places.reserve(items);
        const std::u16string_view place = plat::withoutseparators(from, rules);
        // After a change of letter case on a case-insensitive file system the old name still
        // leads to the item, and the items below it are still where their records say.
        if (sameletters(place, plat::withoutseparators(to, rules)) && plat::querypath(from) != -1) return;
        // The record's own text is kept (it shares its buffer), unless the place is only a part of it.
        places.insert(place.size() == from.size() ? from : itemtext(place));
        deep = deep || folder;
    }

    bool holds(std::u16string_view url) const {
        if (places.empty()) return false;
        if (places.contains(plat::withoutseparators(url, rules))) return true;
        // Only a folder has anything below it; a run that moved files alone looks no further.
        if (!deep) return false;
        for (std::size_t i = 1; i < url.size(); ++i)
            if (plat::isseparator(url[i], rules) && places.contains(plat::withoutseparators(url.substr(0, i), rules)))
                return true;
        return false;
    }

private:
    struct hash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>{}(text); }
        std::size_t operator()(const itemtext& text) const { return (*this)(text.view()); }
    };
    struct same {
        using is_transparent = void;
        bool operator()(std::u16string_view a, std::u16string_view b) const { return a == b; }
    };
    const plat::pathrules& rules;
    std::unordered_set<itemtext, hash, same> places;
    std::size_t items;
    bool deep = false;
    bool off = false;
};

// After a rename the record holds the item's new url, name and extension, so that a margin label,
// a later deletion and a plan rendered again use the new name. Its folder (the base of a relative
// line) stays as it was until the plan is written again from the records: the lines in the editor
// were written against that base, so applying the same text again finds every renamed item where
// its line already says, instead of joining a line such as "sub/x" to the new folder once more.
void moveto(fileinfo& f, std::u16string_view target, const plat::pathrules& rules, textwriter* urls = nullptr) {
    // One buffer for the url; its name and extension are parts of it. A batch writes its new urls
    // one after another into the buffers of one writer: a hundred thousand renames make a few
    // dozen buffers, whose pages are asked for ahead, not a hundred thousand of their own.
    if (urls) {
        std::copy(target.begin(), target.end(), urls->room(target.size()));
        f.url = urls->take(target.size());
    } else {
        f.url = target;
    }
    const std::u16string_view url = f.url;
    f.setname(plat::namepart(url, rules).size(), f.type == 1 ? plat::extpart(url, rules).size() : 0);
}

// A failed move that left the item under another name (a change of letter case whose way back
// another program took meanwhile): the record follows the item, so the plan shows where it is.
void stray(fileinfo& f, const plat::movenote& note, const plat::pathrules& rules) {
    if (!note.strayed.empty()) moveto(f, note.strayed, rules);
}

void appendnumber(std::u16string& text, std::int32_t n) {
    for (const char c : std::to_string(n)) text.push_back(static_cast<char16_t>(c));
}

struct counts {
    std::int32_t renamed = 0;
    std::int32_t failed = 0;
    std::int32_t deleted = 0;
    std::int32_t ignored = 0;
    // Of the failed, those that another program kept in use (on Windows a folder with a file open
    // inside): applying again later may take them.
    std::int32_t inuse = 0;
};

std::u16string summaryof(const counts& c) {
    std::u16string text = u"本次重命名操作共进行";
    appendnumber(text, c.renamed + c.failed + c.deleted);
    text += u"项操作，其中：\r\n重命名成功";
    appendnumber(text, c.renamed);
    text += u"项；\r\n重命名操作失败";
    appendnumber(text, c.failed);
    text += u"项；";
    if (c.inuse > 0) {
        text += u"\r\n其中";
        appendnumber(text, c.inuse);
        text += u"项正在使用中，请选“否”保留清单，稍后再次执行；";
    }
    text += u"\r\n删除成功";
    appendnumber(text, c.deleted);
    text += u"项。\r\n另忽略";
    appendnumber(text, c.ignored);
    text += u"项。\r\n您是否需要刷新列表？";
    return text;
}

// After a stop the items not reached are left alone, as a line naming the item itself would leave
// them.
void leave(fileinfo& f, counts& c) {
    f.newurl = f.url;
    f.renamed = 0;
    ++c.ignored;
}

// The record after its move was tried: where the item is now, and the count of its outcome.
void settle(fileinfo& f, const decidedmove& d, bool done, const plat::movenote& note, vacated& moved, counts& c,
            const plat::pathrules& rules, textwriter& urls) {
    if (done) {
        moved.add(f.url, d.target, f.type == 0);
        if (d.kind == outcome::remove) {
            f.renamed = 2;
            ++c.deleted;
            return;
        }
        moveto(f, d.target, rules, &urls);
        f.id = note.id;
        f.newurl = f.url;  // the same text: the two share its buffer
        f.renamed = 1;
        ++c.renamed;
        return;
    }
    stray(f, note, rules);
    if (d.kind == outcome::rename) f.newurl = d.target;
    f.renamed = -1;
    ++c.failed;
    if (note.inuse) ++c.inuse;
}

// A name that the place's volume refuses (Windows' characters on a FAT or NTFS volume, a name too
// long, "." or "..") is never given: some systems would take it and leave an item that Windows
// cannot open, and the check of the plan has shown the line as failing. The volume's rules are
// asked once per run of lines into one folder.
class namegate {
public:
    explicit namegate(const plat::pathrules& rules) : rules(rules) {}
    bool refuses(const fileinfo& f, std::u16string_view target) {
        if (f.type == 0) target = plat::withoutseparators(target, rules);
        const std::u16string_view folder = plat::withoutseparators(plat::dirpart(target, rules), rules);
        if (!known || folder != last) {
            volume = plat::volumerules(folder);
            last = folder;
            known = true;
        }
        return checkname(plat::namepart(target, rules), volume, rules) != namefault::none;
    }

private:
    const plat::pathrules& rules;
    std::u16string last;
    plat::namerules volume;
    bool known = false;
};

// An item that stands aside for a moment: where it was, and the name it takes aside.
struct standing {
    std::u16string from;
    std::u16string name;
};

// The second half of a line whose item stood aside: from there to its target. Where that fails,
// the item goes back to its own place; where even that is taken meanwhile, it stays aside, and
// its record says where it is.
void bring(fileinfo& f, const decidedmove& d, const standing& aside, journal& book, std::size_t k, vacated& moved,
           counts& c, const plat::pathrules& rules, textwriter& urls) {
    plat::movenote note;
    const bool done = book.cover(k) && plat::movepath(aside.name, d.target, f.id, &note);
    book.moved(k, done, note.id);
    if (done) {
        settle(f, d, true, note, moved, c, rules, urls);
        return;
    }
    plat::movenote home;
    if (plat::movepath(aside.name, aside.from, f.id, &home)) {
        moveto(f, aside.from, rules);
        f.id = home.id;
    }
    settle(f, d, false, note, moved, c, rules, urls);
}

// Every line of the plan decided once, in the list's order.
std::vector<decidedmove> decideall(const session& s, const std::vector<std::u16string_view>& lines,
                                   std::u16string_view deletefiles, const plat::pathrules& rules) {
    const std::size_t n = s.showlist.size();
    std::vector<decidedmove> plan(n);
    const auto decide = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            // A line's record, its url and its decision are each asked for a few lines ahead:
            // memory that the renames before have pushed out of the cache would otherwise cost
            // each line its waits for them, one after another.
            if (i + 8 < to) {
                __builtin_prefetch(&s.showlist[i + 8]);
                __builtin_prefetch(s.showlist[i + 4].url.data());
                __builtin_prefetch(&plan[i + 4]);
            }
            decideline(s.showlist[i], lines[i], deletefiles, rules, plan[i]);
            plan[i].item = std::uint32_t(i);
        }
    };
    // A long plan is decided on two cores, the later half beside the first: the records are
    // only read, and each line decided into its own place.
    constexpr std::size_t splitlines = 4096;
    if (n < splitlines || std::thread::hardware_concurrency() < 2) {
        decide(0, n);
        return plan;
    }
    std::exception_ptr failed;
    std::thread other;
    try {
        other = std::thread([&] {
            try {
                decide(n / 2, n);
            } catch (...) {
                failed = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        decide(n / 2, n);  // no thread: the window's thread decides every line
    }
    try {
        decide(0, n / 2);
    } catch (...) {
        if (other.joinable()) other.join();
        throw;
    }
    if (other.joinable()) other.join();
    if (failed) std::rethrow_exception(failed);
    return plan;
}

// Something other than a folder under the name of "deletefiles" is left alone; the move into it
// then fails for every marked item.
bool deletefolderthere(const std::u16string& deletefiles, const plat::pathrules& rules) {
    if (plat::querypath(deletefiles) != -1) return true;
    plat::makeparents(deletefiles, rules);
    return plat::makedir(deletefiles);
}

// Whether the plan's lines can be taken as the items' lines; if not, the user is told why.
bool planapplies(session& s) {
    const std::size_t linefeeds = readplan(s);
    if (s.showlist.empty()) {
        s.ui.notice(nolistnotice);
        return false;
    }
    // A name that held a line break spread over two lines when the plan was written, or (a carriage
    // return before the joining line feed) was cut short with the count still right; its lines
    // then belong to the wrong items, so no line of the plan can be trusted. What counts is the
    // texts the plan was written from, not how the boxes stand now.
    if (!planfits(s, linefeeds) || s.splitlines) {
        s.ui.notice(linecountnotice);
        return false;
    }
    return true;
}

// Carries out the decided lines in the steps' order, each move written in the journal before it
// is made, and tells each record its outcome. An item that steps aside (a cycle broken) is one
// line of the plan in two moves, each in the journal; it counts once, by how the second ends.
counts carryout(session& s, const std::vector<decidedmove>& plan, const std::vector<movestep>& steps,
                const std::u16string& deletefiles, const plat::pathrules& rules) {
    // The items that step aside, by line; their names are made when the journal plans their moves.
    std::unordered_map<std::uint32_t, standing> asides;
    counts c;
    textwriter urls;
    vacated moved(rules, plan.size());
    namegate names(rules);
    meter m(s, stage::apply, steps.size());
    // Every step that moves a line's item straight to its target is one move of the batch, in the
    // steps' order. Its paths are the records' own texts, which live while a record holds them:
    // the list's copy of its records (made at its first change, while the batch's helper has
    // begun) shares them, and a record lets its url go only once its move's outcome is told. A
    // plan with a cycle broken through a name aside is movepath's, move by move.
    std::vector<plat::movebatch::move> moves;
    std::vector<std::uint32_t> stepof;  // the step of each move of the batch
    moves.reserve(steps.size());
    stepof.reserve(steps.size());
    bool straight = true;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const decidedmove& d = plan[steps[k].line];
        if (!d.moves()) continue;
        if (steps[k].way != stepway::whole) {
            straight = false;
            continue;
        }
        const fileinfo& f = s.showlist[d.item];
        moves.push_back({f.url, d.target, f.id, f.type == 0});
        stepof.push_back(std::uint32_t(k));
    }
    plat::movebatch batch(std::move(moves), straight);
    // The way back: every move is in the journal before it is made. A batch of whole moves
    // journals them as the batch holds them, taken before any record changed, so that the journal
    // may write each block ahead, on a thread of its own, while the moves of the block before go
    // on; lines come to the planner in their order, so the move of step k is the next one not
    // yet passed.
    const auto wholemoves = [&, j = std::size_t(0)](std::size_t k, journalmoveview& m) mutable {
        while (j < stepof.size() && stepof[j] < k) ++j;
        if (j == stepof.size() || stepof[j] != k) return false;
        const plat::movebatch::move& move = batch.moves()[j];
        m.type = move.folder ? 0 : 1;
        m.id = move.expect;
        m.before = move.from;
        m.after = move.to;
        return true;
    };
    const auto eachstep = [&](std::size_t k, journalmoveview& m) {
        const movestep& st = steps[k];
        const decidedmove& d = plan[st.line];
        if (!d.moves()) return false;
        const fileinfo& f = s.showlist[d.item];
        m.type = f.type;
        m.id = f.id;
        switch (st.way) {
        case stepway::whole:
            m.before = f.url;
            m.after = d.target;
            break;
        case stepway::aside: {
            standing& a = asides[st.line];
            a.from = f.url;
            a.name = plat::asidepath(f.url);
            m.before = a.from;
            m.after = a.name;
            break;
        }
        case stepway::back:
            m.before = asides[st.line].name;
            m.after = d.target;
            break;
        }
        return true;
    };
    journal book(s, steps.size(), straight ? journal::planner(wholemoves) : journal::planner(eachstep), straight);
    // The moves whose outcome is still to come (their looks after), oldest first: each is told to
    // its record and the journal in the steps' order.
    std::size_t told = 0, made = 0;
    const auto tell = [&](std::size_t upto, bool wait) {
        for (; told < upto; ++told) {
            if (!wait && !batch.ready(told)) return;
            plat::movenote note;
            const bool done = batch.outcome(told, &note);
            const std::size_t step = stepof[told];
            const decidedmove& d = plan[steps[step].line];
            book.moved(step, done, note.id);
            // A copy given up at the user's Stop leaves its item as a stop does.
            if (!done && note.stopped) leave(s.showlist.edit(d.item), c);
            else settle(s.showlist.edit(d.item), d, done, note, moved, c, rules, urls);
        }
    };
    // A move of the batch that is not made after all: what came before it is told first.
    const auto passed = [&](std::size_t j) {
        batch.pass(j);
        tell(j, true);
        ++told;
    };
    std::size_t k = 0;
    // A long copy across file systems calls in as it goes, so the window hears from it and a Stop
    // is taken inside it: the copy is given up and the item left where it was.
    plat::listening heard([&] { return m.poll(k); });
    // After a stop the items not reached are left alone; the item in hand has finished, or, given
    // up inside its copy, was not reached. An item that stands aside is never left so: a stop
    // waits until the cycle in hand has ended.
    bool stopped = false;
    std::size_t away = 0;       // items aside now
    std::vector<char> failed;   // lines whose item did not step aside: their second half is not tried
    for (; k < steps.size(); ++k) {
        const movestep& st = steps[k];
        const decidedmove& d = plan[st.line];
        // The target a few steps on, written when the lines were decided, is asked for now: the
        // move reads it in a few microseconds, after the renames between have pushed it out.
        if (k + 4 < steps.size()) __builtin_prefetch(plan[steps[k + 4].line].target.data());
        fileinfo& f = s.showlist.edit(d.item);
        if (st.way == stepway::back) {
            if (st.line < failed.size() && failed[st.line]) continue;
            tell(made, true);
            bring(f, d, asides[st.line], book, k, moved, c, rules, urls);
            --away;
            continue;
        }
        const bool stepsaside = st.way == stepway::aside;
        // A line whose item does not step aside has no second half.
        const auto notaside = [&] {
            if (!stepsaside) return;
            if (failed.size() < plan.size()) failed.resize(plan.size(), 0);
            failed[st.line] = 1;
        };
        stopped = stopped || (away == 0 && m.stop(k));
        if (stopped) {
            leave(f, c);
            notaside();
            continue;
        }
        if (!d.moves()) {
            notaside();
            f.newurl = d.kind == outcome::skip ? skipmark : std::u16string_view(d.target);
            f.renamed = 0;
            ++c.ignored;
            continue;
        }
        const std::size_t j = stepsaside ? 0 : made++;  // its move in the batch
        if (d.kind == outcome::remove) {
            f.newurl = deletemark;
            if (!deletefolderthere(deletefiles, rules)) {
                if (!stepsaside) passed(j);
                f.renamed = -1;
                ++c.failed;
                continue;
            }
        }
        if (d.kind == outcome::rename && names.refuses(f, d.target)) {
            if (!stepsaside) passed(j);
            f.newurl = d.target;
            f.renamed = -1;
            ++c.failed;
            notaside();
            continue;
        }
        // The user would rather stop than go on without a way back: as after a stop.
        if (!book.cover(k)) {
            if (!stepsaside) made = j;  // not a move of the batch after all; none comes after it
            stopped = true;
            leave(f, c);
            notaside();
            continue;
        }
        plat::movenote note;
        bool done = false;
        if (stepsaside) {
            tell(made, true);
            const std::u16string_view to = asides[st.line].name;
            done = !moved.holds(f.url) && !to.empty() && plat::movepath(f.url, to, f.id, &note);
            m.lap();
            book.moved(k, done, note.id);
        } else {
            // The outcomes that came in meanwhile. A move whose rename or look after is still to
            // come is one of a batch that the helper looks for: files only, each source once, so
            // that no place the run leaves is another record's, and none is looked for. Its
            // outcome is told when it comes, while the moves after it go on.
            tell(j, false);
            const bool helped = batch.helped();
            if (helped) moved.unneeded();
            if (!helped && moved.holds(f.url)) {
                batch.pass(j);
            } else if (!batch.make(j)) {
                m.lap();
                continue;
            }
            m.lap();
            tell(j, true);
            done = batch.outcome(j, &note);
            ++told;
            book.moved(k, done, note.id);
        }
        if (!done && note.stopped) {
            stopped = true;
            leave(f, c);
            notaside();
            continue;
        }
        if (stepsaside && done) {
            // The record follows the item to its name aside; the place it left is free now.
            moved.add(f.url, asides[st.line].name, f.type == 0);
            moveto(f, asides[st.line].name, rules);
            f.id = note.id;
            ++away;
            continue;
        }
        if (!done) notaside();
        settle(f, d, done, note, moved, c, rules, urls);
    }
    tell(made, true);
    // The journal keeps the moves made before the summary shows.
    book.finish();
    return c;
}

}  // namespace

void applyplan(session& s, applyorder order) {
    if (!planapplies(s)) return;
    const plat::pathrules& rules = plat::nativerules;
    // All lines at once: asking for line i of the text for every item would be quadratic.
    const std::vector<std::u16string_view> lines = planlines(s.edittext);
    const std::u16string deletefiles = plat::deletefolder(s.exepath);
    // Each line is decided here and nowhere else: the journal's lines, the progress and the moves
    // all come from this list, in the order asked for.
    const std::vector<decidedmove> plan = decideall(s, lines, deletefiles, rules);
    const std::vector<movestep> steps = order == applyorder::working ? workingorder(s.showlist, plan, rules) : listorder(plan);
    const counts c = carryout(s, plan, steps, deletefiles, rules);
    // The disk is not as the collection read it any more.
    s.listedfolders.clear();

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
