// The journal of a batch rename, written ahead of its moves, and the undo plan read from it.
#include "journal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <unordered_map>

#include "apply.h"
#include "plan.h"

namespace {

constexpr std::string_view header =
    "# quillory journal 1\n"
    "# one move per line, written before the move: kind (F file, D folder), identity, path before, path after\n";

// Lines are written and waited for a block of items at a time: waiting for the disk costs a few
// milliseconds, a move a few microseconds.
constexpr std::size_t block = 4096;

constexpr char hexdigits[] = "0123456789abcdef";

void appendhex(std::string& out, std::uint64_t n) {
    char buffer[16];
    int k = 0;
    do {
        buffer[k++] = hexdigits[n & 15];
        n >>= 4;
    } while (n);
    while (k) out.push_back(buffer[--k]);
}

int hexvalue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool readhex(std::string_view text, std::uint64_t& n) {
    if (text.empty() || text.size() > 16) return false;
    n = 0;
    for (const char c : text) {
        const int v = hexvalue(c);
        if (v < 0) return false;
        n = n << 4 | std::uint64_t(v);
    }
    return true;
}

bool surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

void appendpath(std::string& out, std::u16string_view path) {
    std::size_t plain = 0;  // start of the units not yet written
    const auto flush = [&](std::size_t upto) {
        if (upto > plain) plat::appendutf8(out, path.substr(plain, upto - plain));
        plain = upto;
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char16_t u = path[i];
        if (u == u'%' || u < 0x20 || u == 0x7f) {
            flush(i);
            out.push_back('%');
            out.push_back(hexdigits[u >> 4]);
            out.push_back(hexdigits[u & 15]);
            plain = i + 1;
        } else if (surrogate(u)) {
            if (u <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF) {
                ++i;  // a pair: one character, written as UTF-8
                continue;
            }
            // Half a pair (a name that is not UTF-8 on POSIX, a name Windows allows) has no UTF-8.
            flush(i);
            out += "%u";
            for (int shift = 12; shift >= 0; shift -= 4) out.push_back(hexdigits[(u >> shift) & 15]);
            plain = i + 1;
        }
    }
    flush(path.size());
}

bool readpath(std::string_view text, std::u16string& path) {
    path.clear();
    std::size_t plain = 0;
    const auto flush = [&](std::size_t upto) {
        if (upto == plain) return true;
        const std::string_view bytes = text.substr(plain, upto - plain);
        const std::u16string part = plat::fromutf8(bytes);
        // Damaged bytes are no path: a line that reads back as another path would undo wrongly.
        if (part.find(u'\ufffd') != std::u16string::npos && plat::toutf8(part) != bytes) return false;
        path += part;
        return true;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (!flush(i)) return false;
        std::uint64_t n = 0;
        if (i + 1 < text.size() && text[i + 1] == 'u') {
            if (!readhex(text.substr(i + 2, 4), n) || i + 6 > text.size()) return false;
            i += 5;
        } else {
            if (i + 3 > text.size() || !readhex(text.substr(i + 1, 2), n)) return false;
            i += 2;
        }
        path.push_back(char16_t(n));
        plain = i + 1;
    }
    return flush(text.size());
}

// The path without separators at its end (a folder's "d/" is "d"), the root staying whole.
std::u16string_view bare(std::u16string_view path) {
    while (path.size() > 1 && plat::isseparator(path.back())) path.remove_suffix(1);
    return path;
}

bool journalname(std::u16string_view name) {
    return name.size() > 4 && name.substr(name.size() - 4) == u".txt" && name.front() >= u'0' && name.front() <= u'9';
}

// The start time as a name: UTC, so that names sort as the batches came, whatever the time zone
// or the summer time.
std::u16string timename(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
    const auto day = floor<days>(sys_time<milliseconds>(milliseconds(ms)));
    const year_month_day ymd(day);
    const auto rest = ms - duration_cast<milliseconds>(day.time_since_epoch()).count();
    // Room for any value the fields can hold, so that no name is ever cut short.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%04d%02u%02u-%02lld%02lld%02lld-%03lld.txt", int(ymd.year()), unsigned(ymd.month()),
                  unsigned(ymd.day()), (long long)(rest / 3600000), (long long)(rest / 60000 % 60),
                  (long long)(rest / 1000 % 60), (long long)(rest % 1000));
    return plat::fromutf8(buffer);
}

std::u16string joined(std::u16string_view folder, std::u16string_view name) {
    std::u16string p(folder);
    if (!p.empty() && !plat::isseparator(p.back())) p += plat::nativerules.join;
    p += name;
    return p;
}

}  // namespace

std::string idtext(const plat::itemid& id) {
    std::string out;
    appendhex(out, id.dev);
    out.push_back(':');
    appendhex(out, id.ino);
    // The upper half of a 128-bit file ID (ReFS) is written only where there is one, so a journal
    // of POSIX moves reads as before.
    if (id.high != 0) {
        out.push_back(':');
        appendhex(out, id.high);
    }
    return out;
}

bool idfromtext(std::string_view text, plat::itemid& id) {
    std::uint64_t* const fields[] = {&id.dev, &id.ino, &id.high};
    id.high = 0;
    std::size_t n = 0;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find(':', start);
        if (end == std::string_view::npos) end = text.size();
        std::uint64_t value = 0;
        if (!readhex(text.substr(start, end - start), value)) return false;
        if (n < std::size(fields)) *fields[n] = value;
        ++n;
        start = end + 1;
    }
    return n >= 2;
}

void appendjournalline(std::string& out, const journalmove& m) {
    out += m.type == 0 ? "D\t" : "F\t";
    out += idtext(m.id);
    out.push_back('\t');
    appendpath(out, m.before);
    out.push_back('\t');
    appendpath(out, m.after);
    out.push_back('\n');
}

std::vector<journalmove> readjournal(std::string_view bytes) {
    std::vector<journalmove> moves;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\n', start)) != std::string_view::npos; start = end + 1) {
        std::string_view line = bytes.substr(start, end - start);
        // A journal saved by an editor with CR LF line ends: a CR of a name is written "%0d".
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        std::string_view fields[4];
        std::size_t n = 0;
        for (std::size_t at = 0;; ++n) {
            const std::size_t tab = line.find('\t', at);
            if (n < 4) fields[n] = line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at);
            if (tab == std::string_view::npos) break;
            at = tab + 1;
        }
        if (n != 3) continue;  // four fields, no more
        journalmove m;
        if (fields[0] == "F") m.type = 1;
        else if (fields[0] == "D") m.type = 0;
        else continue;
        if (!idfromtext(fields[1], m.id) || !readpath(fields[2], m.before) || !readpath(fields[3], m.after) ||
            m.before.empty() || m.after.empty())
            continue;
        moves.push_back(std::move(m));
    }
    return moves;
}

std::vector<std::u16string> journalsin(std::u16string_view folder) {
    std::vector<plat::direntry> entries;
    plat::folderid id;
    std::vector<std::u16string> names;
    if (folder.empty() || !plat::readfolder(folder, entries, id)) return names;
    for (const plat::direntry& e : entries)
        if (!e.folder && journalname(e.name)) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    for (std::u16string& n : names) n = joined(folder, n);
    return names;
}

std::u16string lastjournal(std::u16string_view folder) {
    std::vector<std::u16string> all = journalsin(folder);
    return all.empty() ? std::u16string() : std::move(all.back());
}

// ---- Writing -----------------------------------------------------------------------------------

journal::journal(session& s, std::size_t count, planner planned)
    : s(s), count(count), planned(std::move(planned)), on(s.journalfolder.has_value()),
      folder(s.journalfolder.value_or(std::u16string())), started(std::chrono::system_clock::now()) {}

journal::~journal() { finish(); }

bool journal::open() {
    if (folder.empty()) return false;
    if (plat::querypath(folder) == -1) {
        makeparents(folder, plat::nativerules);
        plat::makedir(folder);
    }
    // Two batches within the same millisecond: the later one takes the next free name.
    for (int later = 0; later < 1000; ++later) {
        path = joined(folder, timename(started + std::chrono::milliseconds(later)));
        if (out.create(path)) return out.write(header);
        if (plat::querypath(path) == -1) break;
    }
    path.clear();
    return false;
}

bool journal::writeahead(std::size_t i) {
    std::string text;
    blockstart = items.size();
    blockids.clear();
    const std::size_t end = std::min(count, i + block);
    journalmove m;
    for (std::size_t k = i; k < end; ++k) {
        if (!planned(k, m)) continue;
        appendjournalline(text, m);
        items.push_back(std::uint32_t(k));
        outcome.push_back(0);
        blockids.push_back(m.id);
    }
    covered = end;
    if (text.empty()) return true;
    if (!out.isopen() && !open()) return false;
    return out.write(text) && out.sync();
}

bool journal::cover(std::size_t i) {
    if (!on || i < covered) return true;
    if (writeahead(i)) return true;
    // The batch works without its journal; the user decides whether to go on without a way back.
    on = false;
    broken = true;
    return s.ui.question(u"提示", u"无法写入本次批量重命名的记录，完成后将无法撤销。\r\n是否仍要继续？");
}

void journal::moved(std::size_t i, bool ok, const plat::itemid& id) {
    if (broken) return;
    while (cursor < items.size() && items[cursor] < i) ++cursor;
    if (cursor == items.size() || items[cursor] != i) return;
    outcome[cursor] = ok ? 1 : 2;
    // A copy across file systems is a new item: the undo must look for that one.
    if (ok && cursor >= blockstart && id.known() && id != blockids[cursor - blockstart]) newids.emplace_back(cursor, id);
    ++cursor;
}

void journal::finish() {
    if (!out.isopen()) return;
    out.close();
    if (!broken) {
        // The lines of moves that failed or never came (a stop) go, and copies get the identity
        // they have; a journal that holds no move goes altogether.
        const bool clean = newids.empty() && std::all_of(outcome.begin(), outcome.end(), [](char c) { return c == 1; });
        std::string bytes;
        if (!clean && plat::readfile(path, bytes)) {
            std::vector<journalmove> moves = readjournal(bytes);
            if (moves.size() == outcome.size()) {
                for (const auto& [line, id] : newids) moves[line].id = id;
                std::string text(header);
                bool any = false;
                for (std::size_t k = 0; k < moves.size(); ++k)
                    if (outcome[k] == 1) {
                        appendjournalline(text, moves[k]);
                        any = true;
                    }
                if (!any) {
                    plat::removefile(path);
                    return;
                }
                const std::u16string fresh = path + u".tmp";
                plat::outfile file;
                if (file.create(fresh) && file.write(text) && file.sync()) {
                    file.close();
                    if (!plat::replacefile(fresh, path)) plat::removefile(fresh);
                } else {
                    file.close();
                    plat::removefile(fresh);
                }
            }
        }
    }
    // Only the last batches keep their way back.
    const std::vector<std::u16string> all = journalsin(folder);
    for (std::size_t k = 0; k + keptjournals < all.size(); ++k) plat::removefile(all[k]);
}

// ---- The undo plan -----------------------------------------------------------------------------

namespace {

// Where the path leads once the moves after move i have been made: a folder moved later in the
// batch took the items inside it along. later maps the path before of every folder move that
// happened to its moves, latest first.
class follower {
public:
    explicit follower(const std::vector<journalmove>& moves) : moves(moves) {}

    void add(std::size_t j) { later[std::u16string(bare(moves[j].before))].push_back(j); }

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
            p = std::u16string(bare(moves[best].after)) + p.substr(cut);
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
    follower follow(moves);
    itemlist records;
    records.reserve(moves.size());
    std::u16string text;
    std::size_t changed = 0;
    bool splitlines = false;
    for (std::size_t i = moves.size(); i-- > 0;) {
        const journalmove& m = moves[i];
        const bool there = holds(follow.at(m.after, i), m);
        // A line whose move did not happen (the batch ended before it) has its item still where
        // it was: nothing to take back.
        if (!there && holds(follow.at(m.before, i), m)) continue;
        if (there && m.type == 0) follow.add(i);
        // An item changed since (another item at its place, or gone) keeps the line it has, so
        // applying leaves it alone.
        if (!there) ++changed;
        const std::u16string_view line = there ? m.before : m.after;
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
