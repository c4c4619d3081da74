// The plan check: each line decided as applying decides it, then judged against the disk and the
// other lines in list order, as applying would meet them.
#include "check.h"

#include "keytable.h"
#include "lineedits.h"
#include "plan.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <queue>
#include <thread>
#include <unordered_map>

namespace {

// What is known of a folder that lines name as their place's folder.
struct folderfacts {
    std::uint64_t hash = seed;  // of its spelling, folded by its volume's rules
    plat::namerules rules;
    bool there = false;     // a folder is there
    bool taken = false;     // something that is not a folder has its name
    bool listed = false;    // it was looked at
    bool read = false;      // its entries are in the disk's table
    bool collected = false; // ... in the table of the collection's entries, not the one of listings
    // The lines of the plan's folders that hold this folder (itself among them), nearest last;
    // found once all lines are decided.
    bool above = false;
    std::vector<std::uint32_t> holders;
};

// Whether the path lies below the folder (compared as the folder's volume compares names).
bool inside(std::u16string_view path, std::u16string_view folder, bool fold) {
    folder = plat::withoutseparators(folder);
    if (path.size() <= folder.size() || !plat::isseparator(path[folder.size()])) return false;
    for (std::size_t i = 0; i < folder.size(); ++i)
        if (path[i] != folder[i] && !(fold && plat::lowerunit(path[i]) == plat::lowerunit(folder[i]))) return false;
    return true;
}

// One line's decision, as much of it as the judging needs.
struct decided {
    std::uint64_t target = 0;  // key of the place the line moves its item to; 0 for none
    std::uint64_t own = 0;     // key of the item's own place
    std::uint32_t folder = noline;  // the place's folder
    std::uint32_t home = noline;    // the item's own folder
    outcome kind = outcome::leave;
    namefault name = namefault::none;
    bool elsewhere = false;
    bool intoitself = false;  // a folder's place inside the folder
};

// Place -> the lines that name it: the first line in one array (no node per place), the others of
// a place that several lines name beside it.
class placetable {
public:
    void reset(std::size_t n) {
        std::size_t cap = 16;
        while (cap < n * 2) cap <<= 1;
        keys.assign(cap, 0);
        firsts.assign(cap, noline);
        crowds.clear();
        used = 0;
    }
    void prefetch(std::uint64_t key) const {
        if (keys.empty()) return;
        const std::size_t i = key & (keys.size() - 1);
        __builtin_prefetch(&keys[i]);
        __builtin_prefetch(&firsts[i]);
    }
    std::uint32_t first(std::uint64_t key) const {
        const std::size_t i = find(key);
        return i == npos ? noline : firsts[i];
    }
    // The other lines of a place that several lines name; none otherwise.
    const std::vector<std::uint32_t>* more(std::uint64_t key) const {
        if (crowds.empty()) return nullptr;
        const auto it = crowds.find(key);
        return it == crowds.end() ? nullptr : &it->second;
    }
    void add(std::uint64_t key, std::uint32_t line) {
        if ((used + 1) * 2 > keys.size()) grow();
        std::size_t i = key & (keys.size() - 1);
        std::size_t tomb = npos;
        while (keys[i] != 0 && keys[i] != key) {
            if (keys[i] == gone && tomb == npos) tomb = i;
            i = (i + 1) & (keys.size() - 1);
        }
        if (keys[i] == 0) {
            if (tomb != npos) i = tomb;
            else ++used;
            keys[i] = key;
            firsts[i] = line;
            return;
        }
        std::vector<std::uint32_t>& others = crowds[key];
        if (line < firsts[i]) std::swap(line, firsts[i]);
        others.insert(std::upper_bound(others.begin(), others.end(), line), line);
    }
    void remove(std::uint64_t key, std::uint32_t line) {
        const std::size_t i = find(key);
        if (i == npos) return;
        const auto it = crowds.find(key);
        if (firsts[i] == line) {
            if (it == crowds.end()) {
                keys[i] = gone;
                firsts[i] = noline;
                return;
            }
            firsts[i] = it->second.front();
            it->second.erase(it->second.begin());
        } else if (it != crowds.end()) {
            const auto at = std::lower_bound(it->second.begin(), it->second.end(), line);
            if (at != it->second.end() && *at == line) it->second.erase(at);
        }
        if (it != crowds.end() && it->second.empty()) crowds.erase(it);
    }

private:
    static constexpr std::size_t npos = SIZE_MAX;
    static constexpr std::uint64_t gone = 1;  // a removed place; keyof never gives 1 to a place
    std::size_t find(std::uint64_t key) const {
        if (keys.empty()) return npos;
        std::size_t i = key & (keys.size() - 1);
        while (keys[i] != 0) {
            if (keys[i] == key) return i;
            i = (i + 1) & (keys.size() - 1);
        }
        return npos;
    }
    void grow() {
        std::vector<std::uint64_t> oldkeys = std::move(keys);
        std::vector<std::uint32_t> oldfirsts = std::move(firsts);
        std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> oldcrowds = std::move(crowds);
        reset(oldkeys.size());
        for (std::size_t i = 0; i < oldkeys.size(); ++i)
            if (oldkeys[i] > gone) {
                const std::size_t at = slotfor(oldkeys[i]);
                keys[at] = oldkeys[i];
                firsts[at] = oldfirsts[i];
                ++used;
            }
        crowds = std::move(oldcrowds);
    }
    std::size_t slotfor(std::uint64_t key) const {
        std::size_t i = key & (keys.size() - 1);
        while (keys[i] != 0) i = (i + 1) & (keys.size() - 1);
        return i;
    }
    std::vector<std::uint64_t> keys;
    std::vector<std::uint32_t> firsts;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> crowds;
    std::size_t used = 0;
};

constexpr std::size_t cyclesteps = 6;  // a rotation of more names than this is shown as a chain

// Lines or entries handled together: the table slots of a batch are asked for before any is used,
// so that the waits for memory overlap.
constexpr std::size_t ahead = 16;

// Work beside the window's thread: one job at a time, which can be stopped. The jobs read the
// records' texts and never copy one (the texts' counts belong to the window's thread).
class worker {
public:
    ~worker() { stop(); }
    void run(std::function<void(const std::atomic<bool>& halt)> job) {
        stop();
        finished = false;
        halt = false;
        thread = std::thread([this, job = std::move(job)] {
            job(halt);
            {
                const std::lock_guard<std::mutex> hold(lock);
                finished = true;
            }
            wake.notify_all();
        });
    }
    // Whether the job is done (also when none runs); briefly: waiting a few milliseconds at
    // most, else until it is.
    bool wait(bool briefly) {
        if (!thread.joinable()) return true;
        {
            std::unique_lock<std::mutex> hold(lock);
            const auto made = [this] { return finished; };
            if (!briefly) wake.wait(hold, made);
            else if (!wake.wait_for(hold, std::chrono::milliseconds(2), made)) return false;
        }
        thread.join();
        return true;
    }
    void stop() {
        if (!thread.joinable()) return;
        halt = true;
        thread.join();
    }

private:
    std::thread thread;
    std::atomic<bool> halt{false};
    std::mutex lock;
    std::condition_variable wake;
    bool finished = false;
};

// A folder that the collection read whole, as the second thread finds it.
struct spelledfolder {
    std::u16string spelling;
    std::uint64_t hash;
    bool fold;
};

// The places of the collection's entries in the folders it read whole, into out.
void makeentries(const itemlist& records, const std::vector<spelledfolder>& known, const plat::pathrules& rules,
                 keytable& out, const std::atomic<bool>& halt) {
    std::unordered_map<std::u16string_view, std::size_t> index;
    for (std::size_t k = 0; k < known.size(); ++k) index.try_emplace(known[k].spelling, k);
    out.reset(records.size());
    std::u16string_view lastpath;
    const spelledfolder* last = nullptr;
    std::uint64_t keys[ahead];
    std::size_t held = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if ((i & 0xfff) == 0 && halt) return;
        const fileinfo& f = records[i];
        const std::u16string_view path = plat::withoutseparators(f.path, rules);
        if (i == 0 || path != lastpath) {
            const auto it = index.find(path);
            last = it == index.end() ? nullptr : &known[it->second];
            lastpath = path;
        }
        if (!last) continue;
        keys[held] = keyof(within(last->hash, f.filename(), last->fold));
        out.prefetch(keys[held]);
        if (++held == ahead) {
            for (const std::uint64_t k : keys) out.add(k, 0);
            held = 0;
        }
    }
    for (std::size_t k = 0; k < held; ++k) out.add(keys[k], 0);
}

// Deciding lines: the folders they name and what the disk holds there. The window's thread has
// one; a second thread decides the later lines of a large plan with one of its own, merged after.
struct decider {
    const plat::pathrules& rules;
    std::unordered_map<std::u16string, std::uint32_t> folderindex;
    std::vector<folderfacts> folders;
    std::vector<std::u16string_view> spellings;  // each folder's key in folderindex
    keytable disk;  // places the disk holds, in folders that were listed
    bool anyfolder = false;  // some line moves a folder: the lines below it are looked at

    // The last folder asked for, once for the items' own folders and once for their places'.
    struct lastfolder {
        std::u16string key;
        std::uint32_t index = noline;
    };
    lastfolder lasthome, lastplace;
    decidedmove scratch;  // the decision in hand, whose target's buffer serves every line

    explicit decider(const plat::pathrules& rules) : rules(rules) {}
    void clear() {
        folderindex.clear();
        folders.clear();
        spellings.clear();
        lasthome = lastplace = {};
        // Most places are in folders the collection read: listings add few.
        disk.reset(0);
        anyfolder = false;
    }
    std::uint32_t folderof(std::u16string_view folder);
    std::uint32_t folderof(std::u16string_view folder, lastfolder& last) {
        folder = plat::withoutseparators(folder, rules);
        if (last.index == noline || folder.size() != last.key.size() ||
            std::memcmp(folder.data(), last.key.data(), folder.size() * sizeof(char16_t)) != 0) {
            last.index = folderof(folder);
            last.key = folder;
        }
        return last.index;
    }
    void listfolder(folderfacts& f, std::u16string_view path);
    decided decide(const fileinfo& f, std::u16string_view line, std::u16string_view deletefiles);
    // The key of the place of this name in the folder.
    std::uint64_t placekey(std::uint32_t folder, std::u16string_view name) const {
        return keyof(within(folders[folder].hash, name, folders[folder].rules.foldscase));
    }
};

std::uint32_t decider::folderof(std::u16string_view folder) {
    folder = plat::withoutseparators(folder, rules);
    auto [it, fresh] = folderindex.try_emplace(std::u16string(folder), std::uint32_t(folders.size()));
    if (!fresh) return it->second;
    folderfacts f;
    f.rules = plat::volumerules(folder);
    f.hash = pathhash(folder, f.rules.foldscase, rules);
    folders.push_back(f);
    spellings.push_back(it->first);
    return it->second;
}

// Reads the folder's entries into the disk's table, once.
void decider::listfolder(folderfacts& f, std::u16string_view path) {
    f.listed = true;
    std::vector<plat::direntry> entries;
    plat::folderid id;
    if (plat::readfolder(path, entries, id)) {
        f.there = f.read = true;
        for (const plat::direntry& e : entries)
            disk.add(keyof(within(f.hash, e.name, f.rules.foldscase)), 0);
        return;
    }
    const std::int64_t q = plat::querypath(path);
    f.there = q == -2;  // a folder that cannot be listed: its names are not known
    f.taken = q >= 0;
}

decided decider::decide(const fileinfo& f, std::u16string_view line, std::u16string_view deletefiles) {
    decided d;
    const std::uint32_t home = folderof(f.path, lasthome);
    d.home = home;
    d.own = placekey(home, f.filename());
    decidedmove& m = scratch;
    decideline(f, line, deletefiles, rules, m);
    d.kind = m.kind;
    if (!m.moves()) return d;
    // A folder's line may end in separators; a file's may not, and then names nothing.
    const std::u16string_view target = f.type == 0 ? plat::withoutseparators(m.target, rules) : std::u16string_view(m.target);
    const std::u16string_view folder = plat::dirpart(target, rules);
    const std::u16string_view name = target.substr(folder.size());
    d.folder = folderof(folder, lastplace);
    folderfacts& at = folders[d.folder];
    if (!at.listed) listfolder(at, plat::withoutseparators(folder, rules));
    d.target = placekey(d.folder, name);
    if (m.kind == outcome::rename) d.name = checkname(name, at.rules, rules);
    d.elsewhere = m.kind == outcome::rename && d.folder != home;
    if (f.type == 0) {
        anyfolder = true;
        d.intoitself = inside(target, f.url, folders[home].rules.foldscase);
    }
    // Whether the item is still there is known where its folder is read: it is read once, as the
    // places' folders are, since most items are renamed where they lie.
    folderfacts& own = folders[home];
    if (!own.listed) listfolder(own, plat::withoutseparators(f.path, rules));
    return d;
}

// Plans shorter than this are decided on the window's thread alone.
constexpr std::size_t splitlines = 4096;

}  // namespace

struct plancheck::state : decider {
    std::u16string deletefiles;
    itemlist list;
    std::u16string text;                     // the plan of a full check in progress, until decided
    std::vector<std::u16string_view> texts;  // its lines

    std::vector<decided> lines;
    std::vector<linestate> states;
    keytable entries;  // places the disk holds, in folders that the collection read whole
    keytable owners; // each item's own place, and its line
    placetable named;  // place -> the lines that name it
    checkcounts total;

    // The second thread: the collection's entries, then the lines from split on.
    worker second;
    decider helper;
    std::u16string helperdeletefiles;
    itemlist collected;  // the records whose entries are wanted, until the second thread starts
    std::vector<spelledfolder> knownfolders;
    bool wantentries = false;
    // The list's records are the collection's own: in the folders it read whole, the entries that
    // the list does not hold are all that the table needs (each record of the list is there).
    bool amongcollected = false;
    bool forked = false;  // the second thread was given its work
    bool merged = false;  // its folders are the check's
    std::size_t split = 0;  // the first line the second thread decides
    std::vector<std::uint32_t> folderfrom;  // its folders' numbers among the check's

    // The full check's progress: 0 decide, 1 judge, 2 done.
    int phase = 2;
    bool ordered = false;  // judged as the working order carries the lines out
    std::size_t next = 0;

    state(std::u16string deletefiles, const plat::pathrules& rules)
        : decider(rules), deletefiles(std::move(deletefiles)), helper(rules) {}

    // Whether the disk holds the place, in a folder that was read, where no line's item has it.
    bool ondisk(const folderfacts& f, std::uint64_t key) const { return (f.collected ? entries : disk).has(key); }
    // Whether the line's item is still at its place, as far as the disk was read.
    bool present(const decided& d) const {
        const folderfacts& home = folders[d.home];
        return !home.read || (home.collected && amongcollected) || ondisk(home, d.own);
    }
    void prefetchjudge(std::uint32_t i) const;
    void fork();
    void merge();
    void addlines(std::size_t from, std::size_t to);
    void place(std::uint32_t line);
    void unplace(std::uint32_t line);
    linestate judge(std::uint32_t i);
    std::uint32_t firstmover(std::uint64_t target, std::uint32_t before) const;
    bool moves(std::uint32_t i) const { return lines[i].kind == outcome::rename || lines[i].kind == outcome::remove; }
    std::uint32_t insidemoved(std::uint32_t i);
    bool cycles(std::uint32_t i, std::uint32_t j) const;
    void count(const linestate& l, int sign);
    void dependents(std::uint32_t i, std::vector<std::uint32_t>& out) const;
    void followfailures();
};

void plancheck::state::place(std::uint32_t line) {
    if (lines[line].target != 0) named.add(lines[line].target, line);
}

void plancheck::state::unplace(std::uint32_t line) {
    if (lines[line].target != 0) named.remove(lines[line].target, line);
}

// The first line before the given one that names the place and moves its item there.
std::uint32_t plancheck::state::firstmover(std::uint64_t target, std::uint32_t before) const {
    const std::uint32_t first = named.first(target);
    if (first == noline || first >= before) return noline;
    if (!states[first].fails) return first;
    if (const std::vector<std::uint32_t>* more = named.more(target))
        for (const std::uint32_t k : *more) {
            if (k >= before) break;
            if (!states[k].fails) return k;
        }
    return noline;
}

// The earlier line that moves a folder holding the item away, if one does and succeeds.
std::uint32_t plancheck::state::insidemoved(std::uint32_t i) {
    if (!anyfolder) return noline;
    folderfacts& home = folders[lines[i].home];
    if (!home.above) {
        // Each folder above the item, as a place of its own volume's spelling: the item's own
        // folder's rules stand for every level above it, which is where the plan's folders lie.
        home.above = true;
        const fileinfo& f = list[i];
        const std::u16string_view path = f.path;
        std::uint64_t h = seed;
        for (std::size_t start = 0; start < path.size();) {
            std::size_t end = start;
            while (end < path.size() && !plat::isseparator(path[end], rules)) ++end;
            if (end == start) {
                ++start;
                continue;
            }
            h = within(h, path.substr(start, end - start), home.rules.foldscase);
            start = end + 1;
            const std::uint32_t j = owners.value(keyof(h));
            if (j != noline && list[j].type == 0) home.holders.push_back(j);
        }
    }
    for (const std::uint32_t j : home.holders)
        if (j < i && moves(j) && !states[j].fails) return j;
    return noline;
}

// Whether the line j, which moves away the item whose place line i takes, leads round to line i.
bool plancheck::state::cycles(std::uint32_t i, std::uint32_t j) const {
    for (std::size_t step = 0; step < cyclesteps && j != noline; ++step) {
        if (!moves(j) || lines[j].target == 0) return false;
        const std::uint32_t k = owners.value(lines[j].target);
        if (k == i) return true;
        if (k == j) return false;
        j = k;
    }
    return false;
}

linestate plancheck::state::judge(std::uint32_t i) {
    const decided& d = lines[i];
    linestate l;
    l.kind = d.kind;
    l.elsewhere = d.elsewhere;
    const auto fail = [&](problem why, std::uint32_t other = noline) {
        l.why = why;
        l.other = other;
        l.fails = true;
        return l;
    };
    if (d.kind != outcome::rename && d.kind != outcome::remove) return l;
    const folderfacts& at = folders[d.folder];
    if (d.name != namefault::none) {
        l.name = d.name;
        return fail(problem::badname);
    }
    if (!present(d)) return fail(problem::missing);
    if (d.intoitself) return fail(problem::intoitself);
    if (d.kind == outcome::remove && at.taken) return fail(problem::nodelete);
    if (const std::uint32_t k = owners.value(d.own); k != i && k != noline && moves(k) && !states[k].fails)
        return fail(problem::gone, k);
    if (const std::uint32_t k = ordered ? noline : insidemoved(i); k != noline) return fail(problem::inside, k);
    if (d.kind == outcome::rename && !at.there) return fail(problem::nofolder);
    if (const std::uint32_t k = firstmover(d.target, i); k != noline) return fail(problem::duplicate, k);
    const std::uint32_t j = owners.value(d.target);
    if (j != noline && j != i && ordered) {
        // Whether the other line frees the place is settled once every line is judged.
        if (!moves(j)) return fail(d.kind == outcome::remove ? problem::deleteheld : problem::exists, j);
    } else if (j != noline && j != i) {
        if (j > i && moves(j)) return fail(cycles(i, j) ? problem::cycle : problem::later, j);
        if (j > i || !moves(j) || states[j].fails) return fail(d.kind == outcome::remove ? problem::deleteheld : problem::exists, j);
    } else if (j == noline && ondisk(at, d.target)) {
        return fail(d.kind == outcome::remove ? problem::deleteheld : problem::exists);
    }
    // Nothing stops it; still, another line names the same place.
    if (const std::vector<std::uint32_t>* more = named.more(d.target)) {
        const std::uint32_t first = named.first(d.target);
        l.why = problem::duplicate;
        l.other = first == i ? more->front() : first;
    }
    return l;
}

// Asks for the table slots that judging the line looks at.
void plancheck::state::prefetchjudge(std::uint32_t i) const {
    const decided& d = lines[i];
    if (d.kind != outcome::rename && d.kind != outcome::remove) return;
    const folderfacts& home = folders[d.home];
    if (home.read && !(home.collected && amongcollected)) (home.collected ? entries : disk).prefetch(d.own);
    owners.prefetch(d.own);
    owners.prefetch(d.target);
    named.prefetch(d.target);
}

void plancheck::state::count(const linestate& l, int sign) {
    if (l.why == problem::none) return;
    total.flagged += sign;
    total.failing += l.fails ? sign : 0;
    total.bykind[static_cast<std::size_t>(l.why)] += sign;
}

// The lines whose judgement may follow from line i's: those naming the same place, those naming
// its item's place, and those of the items inside it.
void plancheck::state::dependents(std::uint32_t i, std::vector<std::uint32_t>& out) const {
    const auto add = [&](std::uint64_t target) {
        const std::uint32_t first = named.first(target);
        if (first == noline) return;
        out.push_back(first);
        if (const std::vector<std::uint32_t>* more = named.more(target)) out.insert(out.end(), more->begin(), more->end());
    };
    if (lines[i].target) add(lines[i].target);
    add(lines[i].own);
    if (list[i].type != 0) return;
    // The list is sorted by url: whatever lies inside the folder follows it.
    const std::u16string_view url = list[i].url;
    for (std::uint32_t k = i + 1; k < list.size(); ++k) {
        const std::u16string_view other = list[k].url;
        if (other.size() <= url.size() || !plat::isseparator(other[url.size()], rules)) break;
        bool same = true;
        for (std::size_t c = 0; c < url.size() && same; ++c) same = plat::lowerunit(other[c]) == plat::lowerunit(url[c]);
        if (!same) break;
        out.push_back(k);
    }
}

plancheck::plancheck(std::u16string deletefiles, const plat::pathrules& rules)
    : s(std::make_unique<state>(std::move(deletefiles), rules)) {}
// The second thread uses the state's members: it ends before any of them does.
plancheck::~plancheck() { s->second.stop(); }

void plancheck::startordered(const itemlist& list, std::u16string_view text) {
    start(list, text);
    s->ordered = true;
}

void plancheck::start(const itemlist& list, std::u16string_view text) {
    state& c = *s;
    c.second.stop();
    c.forked = c.merged = c.wantentries = c.amongcollected = false;
    c.collected.clear();
    c.knownfolders.clear();
    c.ordered = false;
    c.list.copyfrom(list);
    // Into the buffers of the last check: a million lines in fresh memory would first be faulted in.
    c.text.assign(text);
    planlines(c.text, c.texts);
    c.lines.assign(list.size(), decided{});
    c.states.assign(list.size(), linestate{});
    c.clear();
    c.owners.reset(list.size());
    c.named.reset(list.size());
    c.total = {};
    c.total.lines = c.texts.size();
    c.total.items = list.size();
    c.phase = c.texts.size() == list.size() ? 0 : 2;
    c.next = 0;
    if (c.phase == 2) {
        c.lines.clear();
        c.states.clear();
        c.texts.clear();
        c.text.clear();
    }
}

void plancheck::setdeletefiles(std::u16string deletefiles) { s->deletefiles = std::move(deletefiles); }

void plancheck::known(const itemlist& collected, const std::vector<std::u16string>& folders) {
    state& c = *s;
    if (c.phase != 0 || c.next != 0 || c.forked) return;
    c.knownfolders.clear();
    for (const std::u16string& folder : folders) {
        folderfacts& f = c.folders[c.folderof(folder)];
        f.listed = f.there = f.read = f.collected = true;
        c.knownfolders.push_back({std::u16string(plat::withoutseparators(folder, c.rules)), f.hash, f.rules.foldscase});
    }
    // The entries are made into their table on the second thread, beside the deciding, which
    // needs none of them.
    c.amongcollected = c.list.among(collected);
    if (c.amongcollected) c.collected = c.list.rest(collected);
    else c.collected.copyfrom(collected);
    c.wantentries = !c.collected.empty();
    if (!c.wantentries) c.entries.reset(0);
}

void plancheck::misfit(const itemlist& list, std::size_t lines) {
    s->second.stop();
    s->forked = s->merged = s->wantentries = false;
    s->collected.clear();
    s->list.copyfrom(list);
    s->texts.clear();
    s->text.clear();
    s->lines.clear();
    s->states.clear();
    s->total = {};
    s->total.lines = lines;
    s->total.items = list.size();
    s->phase = 2;
}

// The second thread's work: the collection's entries, if they are wanted, and the lines from
// split on, where the plan is large and a second core is there to take them.
void plancheck::state::fork() {
    forked = true;
    merged = false;
    const std::size_t n = lines.size();
    split = n;
    if (n >= splitlines && std::thread::hardware_concurrency() > 1) {
        // The window's thread puts every line into the tables, so it decides somewhat fewer;
        // an entry takes about a third of a line's time, so the second thread takes fewer lines
        // where it makes the entries too.
        const std::size_t entrylines = wantentries ? collected.size() / 3 : 0;
        split = std::min(n, (n - n / 10 + entrylines) / 2);
    }
    if (split == n && !wantentries) return;
    // It knows the folders that the collection read whole, by the same numbers.
    helper.clear();
    for (std::uint32_t k = 0; k < folders.size(); ++k) {
        const auto made = helper.folderindex.try_emplace(std::u16string(spellings[k]), k).first;
        helper.folders.push_back(folders[k]);
        helper.spellings.push_back(made->first);
    }
    helperdeletefiles = deletefiles;
    second.run([this](const std::atomic<bool>& halt) {
        if (wantentries) makeentries(collected, knownfolders, rules, entries, halt);
        for (std::size_t i = split; i < lines.size(); ++i) {
            if ((i & 0xfff) == 0 && halt) return;
            lines[i] = helper.decide(list[i], texts[i], helperdeletefiles);
        }
    });
}

// Once the second thread is done: its folders become the check's, with what it read of them.
void plancheck::state::merge() {
    merged = true;
    wantentries = false;
    collected.clear();
    if (split == lines.size()) return;
    folderfrom.resize(helper.folders.size());
    for (std::uint32_t k = 0; k < helper.folders.size(); ++k) {
        const std::uint32_t to = folderof(helper.spellings[k]);
        folderfrom[k] = to;
        const folderfacts& from = helper.folders[k];
        folderfacts& f = folders[to];
        if (!f.listed && from.listed) {
            f.listed = true;
            f.there = from.there;
            f.taken = from.taken;
            f.read = from.read;
        }
    }
    disk.addall(helper.disk);
    anyfolder = anyfolder || helper.anyfolder;
}

// Lines [from, to) are decided: their places go into the tables, in list order, a batch at a
// time whose slots are asked for first.
void plancheck::state::addlines(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        owners.prefetch(lines[i].own);
        if (lines[i].target) named.prefetch(lines[i].target);
    }
    for (std::size_t i = from; i < to; ++i) {
        owners.add(lines[i].own, std::uint32_t(i));
        place(std::uint32_t(i));
    }
}

bool plancheck::step(std::size_t budget) {
    state& c = *s;
    // Where the check runs in steps the second thread is waited for briefly, so that the window
    // is never held up by it.
    const bool briefly = budget != SIZE_MAX;
    const std::size_t n = c.lines.size();
    while (c.phase < 2 && budget > 0) {
        if (c.phase == 0) {
            if (!c.forked) c.fork();
            if (c.next == c.split && !c.merged) {
                if (!c.second.wait(briefly)) return false;
                c.merge();
            }
            const std::size_t limit = c.merged ? n : c.split;
            const std::size_t end = c.next + std::min(budget, limit - c.next);
            budget -= end - c.next;
            for (std::size_t at = c.next; at < end; at += ahead) {
                const std::size_t stop = std::min(end, at + ahead);
                if (c.merged) {
                    // Decided by the second thread, in its folders' numbers.
                    for (std::size_t i = at; i < stop; ++i) {
                        decided& d = c.lines[i];
                        d.home = c.folderfrom[d.home];
                        if (d.folder != noline) d.folder = c.folderfrom[d.folder];
                    }
                } else {
                    // The records' texts lie in the order the walk met them, not the list's.
                    for (std::size_t i = at + ahead; i < stop + ahead && i < c.split; ++i) {
                        const itemtext& url = c.list[i].url;
                        __builtin_prefetch(url.data());
                        __builtin_prefetch(url.data() + url.size() - 1);
                    }
                    for (std::size_t i = at; i < stop; ++i) c.lines[i] = c.decide(c.list[i], c.texts[i], c.deletefiles);
                }
                c.addlines(at, stop);
            }
            c.next = end;
            if (c.next == n && c.merged) {
                c.texts.clear();
                c.text.clear();
                c.phase = 1;
                c.next = 0;
            }
        } else {
            const std::size_t end = c.next + std::min(budget, n - c.next);
            budget -= end - c.next;
            for (std::size_t i = c.next; i < end; ++i) {
                if (i + ahead < n) c.prefetchjudge(std::uint32_t(i + ahead));
                c.states[i] = c.judge(std::uint32_t(i));
                c.count(c.states[i], 1);
            }
            c.next = end;
            if (c.next == n) {
                c.phase = 2;
                c.next = 0;
                if (c.ordered) c.followfailures();
            }
        }
    }
    return c.phase == 2;
}

bool plancheck::done() const { return s->phase == 2; }

// In the working order a line waits for the line whose item holds its target's place: where that
// line fails, its item stays, and the waiting line fails too, and so on along the chain.
void plancheck::state::followfailures() {
    std::vector<std::uint32_t> work;
    for (std::uint32_t i = 0; i < states.size(); ++i)
        if (states[i].fails) work.push_back(i);
    const auto stays = [&](std::uint32_t i, std::uint32_t j) {
        if (i == j || states[i].fails || !moves(i)) return;
        count(states[i], -1);
        states[i].why = lines[i].kind == outcome::remove ? problem::deleteheld : problem::exists;
        states[i].fails = true;
        states[i].other = j;
        count(states[i], 1);
        work.push_back(i);
    };
    while (!work.empty()) {
        const std::uint32_t j = work.back();
        work.pop_back();
        const std::uint32_t first = named.first(lines[j].own);
        if (first == noline) continue;
        stays(first, j);
        if (const std::vector<std::uint32_t>* more = named.more(lines[j].own))
            for (const std::uint32_t k : *more) stays(k, j);
    }
}

std::vector<std::uint32_t> plancheck::edit(std::size_t first, const std::vector<std::u16string_view>& lines) {
    state& c = *s;
    std::vector<std::uint32_t> changed;
    if (c.phase != 2 || c.ordered || first + lines.size() > c.lines.size()) return changed;
    std::vector<std::uint32_t> work;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::uint32_t i = std::uint32_t(first + k);
        c.dependents(i, work);  // those who named the old place, or looked at the old decision
        c.unplace(i);
        c.lines[i] = c.decide(c.list[i], lines[k], c.deletefiles);
        c.place(i);
        work.push_back(i);
        c.dependents(i, work);
    }
    // Judged again in list order: a line's judgement rests on the earlier lines' only, except
    // for whether a later line moves its item at all, which an edit has just settled.
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<>> queue(work.begin(), work.end());
    std::uint32_t last = noline;
    while (!queue.empty()) {
        const std::uint32_t i = queue.top();
        queue.pop();
        if (i == last) continue;
        last = i;
        const linestate now = c.judge(i);
        const linestate& was = c.states[i];
        if (now.why == was.why && now.fails == was.fails && now.other == was.other && now.kind == was.kind &&
            now.name == was.name && now.elsewhere == was.elsewhere)
            continue;
        c.count(was, -1);
        c.states[i] = now;
        c.count(now, 1);
        changed.push_back(i);
        std::vector<std::uint32_t> more;
        c.dependents(i, more);
        for (const std::uint32_t k : more)
            if (k != i) queue.push(k);
    }
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    return changed;
}

const linestate& plancheck::at(std::size_t line) const {
    static const linestate none;
    return line < s->states.size() ? s->states[line] : none;
}
std::size_t plancheck::size() const { return s->states.size(); }
const checkcounts& plancheck::counts() const { return s->total; }

std::size_t plancheck::nextproblem(std::size_t after) const {
    for (std::size_t i = after == noline ? 0 : after + 1; i < s->states.size(); ++i)
        if (s->states[i].why != problem::none) return i;
    return noline;
}

std::size_t plancheck::previousproblem(std::size_t before) const {
    for (std::size_t i = std::min(before, s->states.size()); i > 0; --i)
        if (s->states[i - 1].why != problem::none) return i - 1;
    return noline;
}

namespace {

void appendcount(std::u16string& text, std::size_t n) { appendnumber(text, static_cast<std::int64_t>(n), 0); }

// "第 N 行", lines counted from 1 as the editor numbers them.
std::u16string lineword(std::uint32_t line) {
    std::u16string text = u"第 ";
    appendcount(text, std::size_t(line) + 1);
    return text + u" 行";
}

std::u16string_view namewhy(namefault f) {
    switch (f) {
    case namefault::empty: return u"名称为空（目标是项目所在的文件夹）";
    case namefault::dots: return u"名称不能是 . 或 ..";
    case namefault::toolong: return u"名称过长，超出该磁盘允许的长度";
    case namefault::character: return u"名称含有该磁盘不允许的字符（< > : \" | ? * 或控制字符）";
    case namefault::ending: return u"名称不能以空格或点结尾";
    case namefault::device: return u"名称是设备名（CON、PRN、AUX、NUL、COM0–9、LPT0–9）";
    case namefault::none: break;
    }
    return u"";
}

constexpr std::u16string_view kindwords[problemkinds] = {
    u"", u"重名", u"目标已存在", u"须等后面的行先移走", u"循环互换", u"目标文件夹不存在", u"名称无效",
    u"deletefiles 中已有同名", u"deletefiles 无法创建", u"所在文件夹先被移走", u"项目已被前面的行移走",
    u"项目已不在原处", u"文件夹不能移入自身",
};

}  // namespace

std::u16string describeline(const linestate& l, std::u16string_view line) {
    // Lines that an order that works carries out, which the batch offers before it starts.
    constexpr std::u16string_view ordered = u"（批量重命名时可选择按可行的顺序执行）";
    std::u16string text;
    switch (l.kind) {
    case outcome::leave: text = u"保持不变"; break;
    case outcome::skip: text = u"不处理"; break;
    case outcome::remove: text = u"移入 deletefiles"; break;
    case outcome::rename:
        text = l.elsewhere ? u"移动到：" : u"重命名为：";
        text.append(line);
        break;
    }
    if (l.why == problem::none) return text;
    text += l.fails ? u"\n将失败：" : u"\n注意：";
    const bool named = l.other != noline;
    switch (l.why) {
    case problem::duplicate:
        text += l.fails ? u"与" + lineword(l.other) + u"的目标相同，该行先完成" : lineword(l.other) + u"也以此为目标，后者将失败";
        break;
    case problem::exists:
        text += named ? u"目标是" + lineword(l.other) + u"的项目，它不会被移走" : std::u16string(u"目标已存在");
        break;
    case problem::later: text += u"目标是" + lineword(l.other) + u"的项目，按列表顺序它之后才被移走" + std::u16string(ordered); break;
    case problem::cycle: text += u"与" + lineword(l.other) + u"循环互换名称，按列表顺序无法完成" + std::u16string(ordered); break;
    case problem::nofolder: text += u"目标文件夹不存在"; break;
    case problem::badname: text += namewhy(l.name); break;
    case problem::deleteheld:
        text += u"deletefiles 中已有同名项目";
        if (named) text += u"（" + lineword(l.other) + u"）";
        break;
    case problem::nodelete: text += u"deletefiles 被一个文件占用，无法创建该文件夹"; break;
    case problem::inside: text += u"所在文件夹已由" + lineword(l.other) + u"先移走" + std::u16string(ordered); break;
    case problem::gone: text += u"同一项目已由" + lineword(l.other) + u"移走"; break;
    case problem::missing: text += u"项目已不在原处（被删除或移走）"; break;
    case problem::intoitself: text += u"文件夹不能移入它自身之中"; break;
    case problem::none: break;
    }
    return text;
}

std::u16string describecounts(const checkcounts& c) {
    std::u16string text;
    if (!c.fits()) {
        text = c.lines > c.items ? u"清单多了 " : u"清单少了 ";
        appendcount(text, c.lines > c.items ? c.lines - c.items : c.items - c.lines);
        text += u" 行（共 ";
        appendcount(text, c.lines);
        text += u" 行，应为 ";
        appendcount(text, c.items);
        text += u" 行）";
        return text;
    }
    if (c.flagged == 0) return text;
    appendcount(text, c.failing);
    text += u" 行将失败";
    bool first = true;
    for (std::size_t k = 1; k < problemkinds; ++k) {
        if (c.bykind[k] == 0) continue;
        text += first ? u"：" : u"，";
        first = false;
        text += kindwords[k];
        text += u' ';
        appendcount(text, c.bykind[k]);
    }
    return text;
}
