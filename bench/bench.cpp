// The benchmark: every operation at scale, each beside a reference measured in the same run on the
// same data, and a scaling run written as CSV.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>
#ifdef QUILLORY_BENCH_PCRE8
#include <pcre.h>
#endif

#include <QApplication>
#include <Scintilla.h>
#include <ScintillaEditBase.h>

#include "apply.h"
#include "check.h"
#include "collect.h"
#include "filter.h"
#include "journal-keep.h"
#include "journal-line.h"
#include "mark.h"
#include "numbering.h"
#include "order.h"
#include "peers.h"
#include "plan.h"
#include "platform.h"
#include "replace.h"
#include "rewrite.h"
#include "session.h"
#include "undo.h"

namespace {

// ---- A host over a real offscreen editor --------------------------------------------------------

class benchhost : public host {
public:
    // The editor has to exist before a session sends its first message, as send() uses the pointer
    // without a test.
    benchhost() { fresh(); }
    // A new editor for every measurement, so no run pays for the undo history of the one before.
    void fresh() {
        // The assignment destroys the old editor with its text, labels and settings. Whatever a
        // measurement needs in the editor must therefore be set up after this call, as the two
        // messages below do.
        editor = std::make_unique<ScintillaEditBase>();
        editor->send(SCI_SETCODEPAGE, SC_CP_UTF8);
        // Margin 1 has to be a text margin to show the labels that SCI_MARGINSETTEXT gives to the
        // lines.
        editor->send(SCI_SETMARGINTYPEN, 1, SC_MARGIN_TEXT);
    }
    bool ticked(control box) override {
        // Fixed answers in place of the window's boxes. Both filter patterns are on for every run,
        // and boxes not named here are off.
        switch (box) {
        case control::subfolders: return subfolders;
        case control::includeon: return true;
        case control::excludeon: return true;
        case control::labelfullpath: return true;
        case control::planfullpath: return planfullpath;
        default: return false;
        }
    }
    std::u16string text(control edit) override {
        // The fields below stand in for the window's edit boxes, so main can put other filter
        // patterns in before the rows are run. Edits not named here read as empty.
        switch (edit) {
        case control::includepattern: return include;
        case control::excludepattern: return exclude;
        case control::findtext: return find;
        case control::replacetext: return with;
        default: return {};
        }
    }
    // Counted and not shown, so that a run does not wait for somebody to close a message. For the
    // same reason questions are answered no at once.
    void notice(std::u16string_view) override { ++notices; }
    bool question(std::u16string_view, std::u16string_view) override { return false; }
    // What the window does with a report before its dialog shows: one clock reading.
    bool progress(stage, std::size_t, std::size_t) override {
        // The progress row sets this count to 0 before a timed pass and prints how many reports
        // the pass made.
        ++reports;
        lastreport = std::chrono::steady_clock::now();
        return false;
    }
    std::intptr_t send(unsigned int message, std::uintptr_t wparam = 0, std::intptr_t lparam = 0) override {
        // Goes to whichever editor is current. A session made before fresh() thus writes to the
        // new editor afterwards without being told of the change.
        return editor->send(message, wparam, lparam);
    }

    std::unique_ptr<ScintillaEditBase> editor;
    bool subfolders = true;
    bool planfullpath = false;
    // With the names that nameof makes, this pair lets one file in four through: photo_0000004.jpg
    // passes, "文件 0000005.part.v2.txt" is included but then excluded for its "5.", and the .doc
    // and .gz names are not included at all.
    std::u16string include = u"\\.(txt|jpg)$";
    std::u16string exclude = u"[13579]\\.";
    // Occurs in one kind of name out of four: "文件 0000005.part.v2.txt" becomes "文件
    // 0000005-part.v2.txt".
    std::u16string find = u".part";
    std::u16string with = u"-part";
    int notices = 0;
    std::size_t reports = 0;
    std::chrono::steady_clock::time_point lastreport;
};

// ---- Timing -------------------------------------------------------------------------------------

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Works on a copy, as sorting would otherwise disturb the caller's runs. For an even count it
// gives the upper of the two middle values, so 1, 2, 3, 4 give 3. No runs give 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One line of the result table. Both times are in seconds and target is the highest allowed
// quotient of ours and ref: with 1.2, 0.6 s against 0.5 s is just at the limit.
struct row {
    std::string name;
    std::string reference;
    double ours = 0;
    double ref = 0;
    double target = 0;  // 0: printed for comparison only
};

std::vector<row> rows;

void report(const row& r) {
    // A reference of 0 seconds gives the ratio 0 instead of a division by zero. "OVER" is only
    // printed: the exit code of main does not depend on it.
    const double ratio = r.ref > 0 ? r.ours / r.ref : 0;
    char line[512];
    if (r.target > 0)
        std::snprintf(line, sizeof line, "%-44s %9.3f s | %-52s %9.3f s | ratio %6.2f (target <= %.2f) %s",
                      r.name.c_str(), r.ours, r.reference.c_str(), r.ref, ratio, r.target,
                      ratio <= r.target ? "ok" : "OVER");
    else
        std::snprintf(line, sizeof line, "%-44s %9.3f s | %-52s %9.3f s | ratio %6.2f", r.name.c_str(), r.ours,
                      r.reference.c_str(), r.ref, ratio);
    std::cout << line << std::endl;
    rows.push_back(r);
}

// ---- Trees --------------------------------------------------------------------------------------

void check(bool ok, const std::string& what) {
    // perror adds the text of errno, which is of use where a system call has just failed and says
    // little for a comparison of results. The exit is immediate, so the trees built so far stay in
    // the scratch folder.
    if (!ok) {
        std::perror(what.c_str());
        std::exit(1);
    }
}

void wipe(const std::string& path) {
    // Saves starting a shell for a path that is not there, which is the usual case when a tree is
    // built for the first time.
    if (access(path.c_str(), F_OK) != 0) return;
    const std::string command = "rm -rf '" + path + "'";
    // system() gives 0 only when the shell ran and rm succeeded, so a tree that could not be
    // removed ends the run before a new one is built over it.
    check(std::system(command.c_str()) == 0, command);
}

void touch(const std::string& path) {
    // O_EXCL makes an existing name an error. Two equal names in a folder would otherwise leave
    // fewer files than the rows count on.
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
    check(fd >= 0, "create " + path);
    close(fd);
}

// Names mix ASCII, Chinese, spaces and several dots, as real folders do.
std::string nameof(std::size_t i) {
    // The remainder of i by 4 chooses the pattern and the padded number keeps the name unique: 6
    // gives "Report 0000006 final.draft.doc". The Chinese characters take three bytes each in
    // UTF-8, which still leaves the buffer far from full.
    char buffer[96];
    switch (i % 4) {
    case 0: std::snprintf(buffer, sizeof buffer, "photo_%07zu.jpg", i); break;
    case 1: std::snprintf(buffer, sizeof buffer, "文件 %07zu.part.v2.txt", i); break;
    case 2: std::snprintf(buffer, sizeof buffer, "Report %07zu final.draft.doc", i); break;
    default: std::snprintf(buffer, sizeof buffer, "数据.%07zu.tar.gz", i); break;
    }
    return buffer;
}

// folders x files: every file in one of the folders (folders == 0: all in the root itself).
void grid(const std::string& root, std::size_t folders, std::size_t files) {
    // Whatever stood at root is deleted first, so each call starts from an empty folder and can be
    // repeated on the same path.
    wipe(root);
    check(mkdir(root.c_str(), 0755) == 0, "mkdir " + root);
    // Not set back for each folder, so that a name is unique in the whole tree and not just in its
    // folder.
    std::size_t k = 0;
    if (folders == 0) {
        for (std::size_t f = 0; f < files; ++f) touch(root + "/" + nameof(k++));
        return;
    }
    for (std::size_t d = 0; d < folders; ++d) {
        char folder[64];
        std::snprintf(folder, sizeof folder, "/目录 %04zu.d", d);
        const std::string dir = root + folder;
        check(mkdir(dir.c_str(), 0755) == 0, "mkdir " + dir);
        // The division drops the remainder: 10500 files in 10 folders give 1050 each and nothing
        // is lost, but 200500 in 200 give 1002 each, 200400 in all. Fewer than 1000 items lead the
        // callers to 0 folders and so to the flat case above.
        for (std::size_t f = 0; f < files / folders; ++f) touch(dir + "/" + nameof(k++));
    }
}

// A chain of folders, each holding a few files and the next folder.
void chain(const std::string& root, std::size_t depth, std::size_t files) {
    wipe(root);
    std::string dir = root;
    check(mkdir(dir.c_str(), 0755) == 0, "mkdir " + dir);
    // Every level adds its files and one folder, and the last folder stays empty. Depth 200 with
    // 50 files makes 200 x 51 = 10200 entries below the root.
    std::size_t k = 0;
    for (std::size_t level = 0; level < depth; ++level) {
        for (std::size_t f = 0; f < files; ++f) touch(dir + "/" + nameof(k++));
        dir += "/层 " + std::to_string(level);
        check(mkdir(dir.c_str(), 0755) == 0, "mkdir " + dir);
    }
}

std::size_t peakrss() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in units of 1024 bytes, and the callers expect bytes. It is the
    // highest value in the life of the process and does not go down when memory is freed.
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;
}

// The time includes starting the shell and the program, which matters for small trees. A command
// that ends with anything but 0 stops the benchmark, so a failed reference cannot pass for a fast
// one.
double runcommand(const std::string& command) {
    const double t = now();
    check(std::system(command.c_str()) == 0, command);
    return now() - t;
}

// What a shell command prints; empty when it cannot be run.
std::string output(const std::string& command) {
    std::string text;
    // The pipe carries the standard output alone. A caller that wants the error stream as well
    // must put 2>&1 into the command.
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
        pclose(p);
    }
    return text;
}

// ---- The reference loops ------------------------------------------------------------------------

// The bare editor calls of a render: one SCI_SETTEXT of a prepared buffer and one label per line.
double barerender(benchhost& h, const std::string& text, const std::vector<std::string>& labels) {
    // The text and the labels are converted to UTF-8 before the clock starts, so only the editor's
    // own work is timed. labels[i] belongs to line i, and both messages read up to the terminating
    // zero.
    const double t = now();
    h.send(SCI_SETTEXT, 0, reinterpret_cast<std::intptr_t>(text.c_str()));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        h.send(SCI_MARGINSETTEXT, i, reinterpret_cast<std::intptr_t>(labels[i].c_str()));
        h.send(SCI_MARGINSETSTYLE, i, 1);
    }
    return now() - t;
}

// A pattern that does not compile, or that the JIT cannot take when it is asked for, ends the run.
// The caller owns the result and frees it with pcre2_code_free.
pcre2_code* compile(const std::u16string& text, bool usejit = true) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), PCRE2_UTF, &error, &offset, nullptr);
    check(code != nullptr, "pcre2_compile");
    check(!usejit || pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0, "pcre2_jit_compile");
    return code;
}

// The fastest bare filter: both patterns compiled once with the JIT, the records' own UTF-16 names
// searched as they are, nothing converted, nothing checked.
double barefilter(const std::vector<std::u16string_view>& names, const std::u16string& include,
                  const std::u16string& exclude, std::size_t* passed) {
    pcre2_code* in = compile(include);
    pcre2_code* out = compile(exclude);
    // Room for the whole match alone. When a pattern has groups, as the include pattern has, a
    // match then returns 0 because the groups do not fit; the tests below therefore take 0 as a
    // match and only negative values as none.
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    // Started after compiling, so the row compares the work done for the names and not the
    // preparation.
    const double t = now();
    std::size_t n = 0;
    for (const std::u16string_view name : names) {
        const PCRE2_SPTR subject = reinterpret_cast<PCRE2_SPTR>(name.data());
        // pcre2_jit_match leaves out the checks of its arguments, so both patterns must have been
        // compiled by the JIT and the names must be valid UTF-16.
        if (pcre2_jit_match(in, subject, name.size(), 0, 0, data, nullptr) < 0) continue;
        if (pcre2_jit_match(out, subject, name.size(), 0, 0, data, nullptr) >= 0) continue;
        ++n;
    }
    const double elapsed = now() - t;
    pcre2_match_data_free(data);
    pcre2_code_free(in);
    pcre2_code_free(out);
    *passed = n;
    return elapsed;
}

#ifdef QUILLORY_BENCH_PCRE8
// The filter as it was done with PCRE 8, the interpreter over UTF-8, with the old limits. The old
// filter converted each name once for both tests (converted says so); also timed over names
// converted beforehand, the searches alone. Shown for comparison only.
double pcre8filter(const std::vector<std::u16string_view>& names, const std::vector<std::string>& utf8names,
                   bool converted, const std::u16string& include, const std::u16string& exclude, std::size_t* passed) {
    const char* error = nullptr;
    int offset = 0;
    pcre* in = pcre_compile(plat::toutf8(include).c_str(), PCRE_UTF8 | PCRE_NO_UTF8_CHECK, &error, &offset, nullptr);
    pcre* out = pcre_compile(plat::toutf8(exclude).c_str(), PCRE_UTF8 | PCRE_NO_UTF8_CHECK, &error, &offset, nullptr);
    check(in && out, "pcre_compile");
    // The flags say which fields pcre_exec may read; without them the two limits below would have
    // no effect.
    pcre_extra extra{};
    extra.flags = PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    extra.match_limit = 10000000;
    extra.match_limit_recursion = 5000;
    // PCRE 8 uses two thirds of this for offsets and the rest as work space, so 30 gives ten
    // pairs. The size must be a multiple of 3.
    int vector[30];
    const double t = now();
    std::size_t n = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Inside the clock on purpose: with converted set, the time of the conversion belongs to
        // the result. Otherwise the empty string costs next to nothing and the name prepared
        // beforehand is searched.
        const std::string name = converted ? plat::toutf8(names[i]) : std::string();
        const std::string& subject = converted ? name : utf8names[i];
        const int size = static_cast<int>(subject.size());
        if (pcre_exec(in, &extra, subject.data(), size, 0, PCRE_NO_UTF8_CHECK, vector, 30) <= 0) continue;
        if (pcre_exec(out, &extra, subject.data(), size, 0, PCRE_NO_UTF8_CHECK, vector, 30) > 0) continue;
        ++n;
    }
    const double elapsed = now() - t;
    pcre_free(in);
    pcre_free(out);
    *passed = n;
    return elapsed;
}
#endif

// The bare target-replace loop over the given lines.
double baremark(benchhost& h, const std::vector<std::size_t>& lines) {
    const double t = now();
    // Puts all the replacements into one undo step.
    h.send(SCI_BEGINUNDOACTION);
    for (std::size_t i : lines) {
        // Asked anew for every line because each replacement changes the length of the text before
        // the lines that follow. The line end is left out of the range, so the line numbers in the
        // list stay right.
        const std::intptr_t start = h.send(SCI_POSITIONFROMLINE, i);
        const std::intptr_t end = h.send(SCI_GETLINEENDPOSITION, i);
        h.send(SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(start), end);
        // A length of -1 tells Scintilla to read the replacement up to its terminating zero.
        h.send(SCI_REPLACETARGET, static_cast<std::uintptr_t>(-1), reinterpret_cast<std::intptr_t>("*"));
    }
    h.send(SCI_ENDUNDOACTION);
    return now() - t;
}

double barereplace(const std::u16string& text, const std::u16string& find, const std::u16string& with,
                   std::u16string* out) {
    // Copies the stretch before each hit, then the new text, and goes on behind the hit. In
    // "a.part.v2" with ".part" to "-part" the hit is at 1: "a", "-part" and, from 6 on, ".v2" are
    // appended. find must not be empty, as the loop moves on by its length.
    const double t = now();
    std::u16string result;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(find, from);
        if (at == std::u16string::npos) break;
        result.append(text, from, at - from);
        result.append(with);
        from = at + find.size();
    }
    result.append(text, from);
    const double elapsed = now() - t;
    *out = std::move(result);
    return elapsed;
}

double barerename(const std::vector<std::pair<std::string, std::string>>& moves) {
    const double t = now();
    // RENAME_NOREPLACE makes a target that already exists an error in the same call, with no
    // separate test before it. The first failure ends the run.
    for (const auto& [from, to] : moves)
        check(renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0, "renameat2");
    return now() - t;
}

// ---- The measured operations --------------------------------------------------------------------

struct options {
    // The defaults give the full run. Everything below scratch belongs to the benchmark: main
    // deletes the folder with its contents at the end.
    std::string scratch = "/tmp/quillory-bench";
    int runs = 3;
    std::size_t items = 1000000;
    std::size_t renames = 100000;
    bool scale = false;
    std::string csv;
    std::string only;  // comma-separated rows to run; empty: all
    std::string include, exclude;  // the filter's patterns, when not the usual pair
    bool want(const char* row) const {
        // Commas round both the list and the name make it match whole names: "collect,mark"
        // becomes ",collect,mark,", which holds ",mark," but not ",coll,". A space after a comma
        // in the list would prevent a match.
        return only.empty() || ("," + only + ",").find(std::string(",") + row + ",") != std::string::npos;
    }
};

double collect(benchhost& h, session& s, const std::string& root) {
    // Other code may have changed the box, and the reference always goes into the subfolders.
    h.subfolders = true;
    const double t = now();
    collectitems(s, plat::namefrombytes(root));
    return now() - t;
}

// The new names of a rename plan over a flat folder: every line changed.
std::u16string renameplan(const session& s) {
    std::u16string text;
    for (std::size_t i = 0; i < s.showlist.size(); ++i) {
        // Separators stand between lines only. A newline after the last name would add an empty
        // line that belongs to no item, while line i has to stand for showlist[i].
        if (i) text += u'\n';
        text += u"new " + std::u16string(s.showlist[i].filename());
    }
    return text;
}

// Where the time of a batch went: its system calls by kind, counted as they ran, and the rest.
struct applyparts {
    double total = 0;
    std::int64_t start = 0, end = 0;  // the steady clock around the batch, as the counting reads it
    plat::movetimes counted;
};

std::int64_t steadynow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The renames run on a thread of their own while the calling thread keeps the records and the
// journal: what counts is the span from the first rename to the last, and the calling thread's
// work before and after it.
void printparts(const applyparts& p) {
    const auto s = [](std::int64_t ns) { return double(ns) / 1e9; };
    const plat::movetimes& c = p.counted;
    const double span = s(c.last - c.first);
    std::printf("  its parts (a counted run of %.3f s): before the first rename %.3f s; the renames' span %.3f s: renames %.3f s, "
                "looks %.3f s, waits for looks and moves %.3f s, the moves' other work %.3f s; after the last rename %.3f s "
                "(beside them: the helper's looks %.3f s, waits for the disk and outcomes %.3f s)\n",
                p.total, s(c.first - p.start), span, s(c.renames), s(c.looks), s(c.stalled),
                span - s(c.renames) - s(c.looks) - s(c.stalled), s(p.end - c.last), s(c.aside), s(c.waiting));
    std::fflush(stdout);
}

double applyrenames(benchhost& h, session& s, const std::string& folder, std::size_t n, applyparts* parts = nullptr) {
    grid(folder, 0, n);
    h.fresh();
    h.subfolders = true;
    collectitems(s, plat::namefrombytes(folder));
    // The files only: the folder itself keeps its name.
    s.showlist.keepif([](const fileinfo& f) { return f.zindex == 1; });
    writeplan(s, renameplan(s));
    // Every batch leaves its journal, as the program's do: its cost is part of the row.
    const std::string journals = folder + ".journal";
    s.journalfolder = plat::namefrombytes(journals);
    // The parts are counted only when asked for: reading the clock around every call is work of
    // its own that the program never does.
    plat::countmovetimes(parts != nullptr);
    const std::int64_t start = steadynow();
    const double t = now();
    applyplan(s);
    const double elapsed = now() - t;
    if (parts) *parts = {elapsed, start, steadynow(), plat::countedmovetimes()};
    plat::countmovetimes(false);
    s.journalfolder.reset();
    wipe(journals);
    std::size_t renamed = 0;
    for (const fileinfo& f : s.showlist) renamed += f.renamed == 1;
    check(renamed == n, "applyplan renamed " + std::to_string(renamed) + " of " + std::to_string(n));
    return elapsed;
}

double refrenames(const std::string& folder, std::size_t n) {
    grid(folder, 0, n);
    // All the moves are listed before the first one is made: renaming while the folder is being
    // read could bring up new names as further entries. The listing is also kept out of the time.
    std::vector<std::pair<std::string, std::string>> moves;
    DIR* dir = opendir(folder.c_str());
    while (dirent* e = readdir(dir)) {
        if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
        moves.emplace_back(folder + "/" + e->d_name, folder + "/new " + e->d_name);
    }
    closedir(dir);
    return barerename(moves);
}

// The rows over the tree of a million items, which is built only when one of them runs.
const char* const treenames[] = {"collect", "sort", "render", "check", "filter", "progress", "memory", "mark", "replace"};

void treerows(benchhost& h, const options& o) {
    const std::string big = o.scratch + "/grid";
    std::cout << "building " << o.items << " files in " << o.items / 1000 << " folders ..." << std::endl;
    grid(big, o.items / 1000, o.items);
    runcommand("find '" + big + "' > /dev/null");  // warm the caches for both sides alike

    session s(h);
    std::vector<double> ours, ref;
    // Fresh memory makes single collections vary on some machines: at least five, and their median.
    const int collections = o.want("collect") ? std::max(o.runs, 5) : 1;
    for (int r = 0; r < collections; ++r) {
        ours.push_back(collect(h, s, big));
        ref.push_back(runcommand("find '" + big + "' > /dev/null"));
    }
    if (o.want("collect"))
        report({"collectitems, subfolders, " + std::to_string(s.filelist.size()) + " entries, median of " +
                    std::to_string(collections),
                "find DIR > /dev/null", median(ours), median(ref), 1.5});

    // The sort alone, from the order in which the walk appends.
    if (o.want("sort")) {
        itemlist walked;
        walked.copyfrom(s.filelist);
        std::mt19937 random(7);
        std::vector<fileinfo> shuffled(walked.begin(), walked.end());
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        ours.clear();
        ref.clear();
        for (int r = 0; r < o.runs; ++r) {
            itemlist list;
            for (const fileinfo& f : shuffled) list.append(f);
            double t = now();
            list.sortbyurl();
            ours.push_back(now() - t);

            t = now();
            std::vector<std::pair<std::u16string, std::uint32_t>> keyed(shuffled.size());
            for (std::size_t i = 0; i < shuffled.size(); ++i) {
                std::u16string key = shuffled[i].url;
                for (char16_t& c : key) c = plat::lowerunit(c);
                keyed[i] = {std::move(key), static_cast<std::uint32_t>(i)};
            }
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            ref.push_back(now() - t);
        }
        report({"sort by url, " + std::to_string(shuffled.size()) + " records", "lowered keys + stable_sort of pairs",
                median(ours), median(ref), 1.2});
    }

    // Rendering: names in the lines, full paths in the labels.
    if (o.want("render")) {
        ours.clear();
        ref.clear();
        std::string text;
        std::vector<std::string> labels;
        labels.reserve(s.showlist.size());
        for (const fileinfo& f : s.showlist) {
            if (!text.empty()) text += '\n';
            text += plat::toutf8(f.filename());
            labels.push_back((f.type ? "[F]" : "[D]") + plat::toutf8(f.url));
        }
        for (int r = 0; r < o.runs; ++r) {
            h.fresh();
            double t = now();
            renderplan(s);
            ours.push_back(now() - t);
            h.fresh();
            ref.push_back(barerender(h, text, labels));
        }
        report({"renderplan, " + std::to_string(s.showlist.size()) + " lines + labels",
                "SCI_SETTEXT + SCI_MARGINSETTEXT/STYLE per line", median(ours), median(ref), 1.2});
    }

    // The check of a plan that renames every item in place, from scratch and after edits.
    if (o.want("check")) {
        ours.clear();
        ref.clear();
        std::string text;
        std::vector<std::string> labels;
        std::u16string plan;
        for (const fileinfo& f : s.showlist) {
            if (!text.empty()) text += '\n';
            text += plat::toutf8(f.filename());
            labels.push_back((f.type ? "[F]" : "[D]") + plat::toutf8(f.url));
            if (!plan.empty()) plan += u'\n';
            plan += u"n-";
            plan += f.filename();
        }
        std::vector<double> one, pasted;
        // One check, started again for each run, as the window keeps one and starts it again
        // after every command.
        plancheck check(plat::deletefolder(s.exepath));
        for (int r = 0; r < o.runs; ++r) {
            double t = now();
            check.start(s.showlist, plan);
            check.known(s.filelist, s.listedfolders);
            check.finish();
            ours.push_back(now() - t);
            h.fresh();
            ref.push_back(barerender(h, text, labels));
            // One line edited in the middle, then a paste over 1,000 lines.
            const std::size_t middle = s.showlist.size() / 2;
            std::u16string typed = u"typed-";
            typed.append(std::size_t(r) + 1, u'x');
            t = now();
            check.edit(middle, {typed});
            one.push_back(now() - t);
            std::vector<std::u16string> texts;
            for (std::size_t k = 0; k < 1000 && middle + k < s.showlist.size(); ++k) texts.push_back(u"p-" + std::u16string(s.showlist[middle + k].filename()));
            const std::vector<std::u16string_view> views(texts.begin(), texts.end());
            t = now();
            check.edit(middle, views);
            pasted.push_back(now() - t);
        }
        report({"plan check, " + std::to_string(s.showlist.size()) + " lines from scratch", "the bare render (as above)",
                median(ours), median(ref), 0.5});
        report({"plan check, one line edited", "16 ms", median(one), 0.016, 1.0});
        report({"plan check, 1,000 lines pasted", "16 ms", median(pasted), 0.016, 1.0});
    }

    // Filtering with an include and an exclude pattern.
    if (o.want("filter")) {
        ours.clear();
        ref.clear();
        std::vector<std::u16string_view> names;
        names.reserve(s.filelist.size());
        for (const fileinfo& f : s.filelist) names.push_back(f.filename());
        std::size_t passed = 0;
        std::vector<double> whole;
        for (int r = 0; r < o.runs; ++r) {
            double t = now();
            filteritems(s);
            ours.push_back(now() - t);
            ref.push_back(barefilter(names, h.include, h.exclude, &passed));
            h.fresh();
            t = now();
            applyfilter(s);
            whole.push_back(now() - t);
        }
        check(passed == s.showlist.size(), "filter results differ");
        report({"applyfilter: the filtering, " + std::to_string(s.filelist.size()) + " items (" +
                    std::to_string(passed) + " pass)",
                "pcre2_jit_match loop on the UTF-16 names", median(ours), median(ref), 1.2});
        report({"applyfilter: the whole command (with its render)", "the pcre2_jit_match loop", median(whole), median(ref), 0});
#ifdef QUILLORY_BENCH_PCRE8
        std::vector<std::string> utf8names;
        utf8names.reserve(names.size());
        for (const std::u16string_view name : names) utf8names.push_back(plat::toutf8(name));
        std::vector<double> old, searches;
        for (int r = 0; r < o.runs; ++r) {
            old.push_back(pcre8filter(names, utf8names, true, h.include, h.exclude, &passed));
            check(passed == s.showlist.size(), "PCRE 8 filter results differ");
            searches.push_back(pcre8filter(names, utf8names, false, h.include, h.exclude, &passed));
            check(passed == s.showlist.size(), "PCRE 8 filter results differ");
        }
        report({"applyfilter: the filtering (as above)", "the old filter: each name to UTF-8, pcre_exec (PCRE 8)",
                median(ours), median(old), 0.5});
        report({"applyfilter: the filtering (as above)", "pcre_exec alone, names converted before (PCRE 8)",
                median(ours), median(searches), 0});
#endif
    }

    // The cost of reporting progress: the filtering (the tightest per-item loop a report sits in)
    // with reports as the window gets them, beside the same with only the first report.
    if (o.want("progress")) {
        ours.clear();
        ref.clear();
        std::size_t calls = 0;
        const std::size_t step = s.progressstep;
        for (int r = 0; r < o.runs; ++r) {
            s.progressstep = SIZE_MAX;
            double t = now();
            filteritems(s);
            ref.push_back(now() - t);
            s.progressstep = step;
            h.reports = 0;
            t = now();
            filteritems(s);
            ours.push_back(now() - t);
            calls = h.reports;
        }
        report({"progress: filteritems reporting by the clock (" + std::to_string(calls) + " reports)",
                "filteritems with one report", median(ours), median(ref), 1.1});
    }

    // Memory is measured in a process of its own that does only the user's work, so that the
    // reference data of this run does not count.
    std::size_t peak = 0;
    if (o.want("memory")) {
    const std::string memorycommand = "'" + plat::namebytes(plat::exepath()) + "' --memory '" + big + "' > '" + o.scratch + "/memory.txt'";
    check(std::system(memorycommand.c_str()) == 0, memorycommand);
    std::ifstream(o.scratch + "/memory.txt") >> peak;
    }

    // Marking a plan of a million lines, half of them matching.
    if (o.want("mark")) {
        s.showlist.copyfrom(s.filelist);
        ours.clear();
        ref.clear();
        std::vector<std::size_t> half;
        for (std::size_t i = 0; i < s.showlist.size(); i += 2) half.push_back(i);
        std::u16string text;
        for (std::size_t i = 0; i < s.showlist.size(); ++i) {
            if (i) text += u'\n';
            text += (i % 2 ? u"keep " : u"drop ") + std::u16string(s.showlist[i].filename());
        }
        for (int r = 0; r < o.runs; ++r) {
            h.fresh();
            writeplan(s, text);
            double t = now();
            marklines(s, u"^drop ", u"*");
            ours.push_back(now() - t);
            h.fresh();
            writeplan(s, text);
            ref.push_back(baremark(h, half));
        }
        report({"marklines, " + std::to_string(s.showlist.size()) + " lines, half matching",
                "bare target-replace loop", median(ours), median(ref), 1.3});
    }

    // Batch replace over the plan of a million lines.
    if (o.want("replace")) {
        ours.clear();
        ref.clear();
        std::vector<double> whole, barewrite;
        std::u16string expected;
        for (int r = 0; r < o.runs; ++r) {
            h.fresh();
            renderplan(s);
            double t = now();
            const std::u16string result = replaceall(s.plantext.text(), h.find, h.with);
            ours.push_back(now() - t);
            ref.push_back(barereplace(s.plantext.text(), h.find, h.with, &expected));
            check(result == expected, "replace results differ");
            t = now();
            batchreplace(s);
            whole.push_back(now() - t);
            check(s.plantext == expected, "batchreplace result differs");
            const std::string bytes = plat::toutf8(expected);
            t = now();
            h.fresh();
            h.send(SCI_SETTEXT, 0, reinterpret_cast<std::intptr_t>(bytes.c_str()));
            barewrite.push_back(now() - t);
        }
        report({"batchreplace: the replacement, " + std::to_string(s.showlist.size()) + " lines",
                "u16string find-and-append", median(ours), median(ref), 1.5});
        report({"batchreplace: the whole command", "the replacement + one SCI_SETTEXT", median(whole),
                median(ref) + median(barewrite), 0});
    }
    if (o.want("memory"))
        std::cout << "peak resident memory after collecting, rendering and filtering " << s.filelist.size()
              << " items: " << peak / (1024 * 1024) << " MiB (target <= 400 MiB) "
              << (peak <= 400u * 1024 * 1024 ? "ok" : "OVER") << std::endl;
    s.filelist.clear();
    s.showlist.clear();
    wipe(big);
}

void mainrows(benchhost& h, const options& o) {
    if (std::any_of(std::begin(treenames), std::end(treenames), [&](const char* row) { return o.want(row); }))
        treerows(h, o);
    session s(h);
    std::vector<double> ours, ref;

    // Renaming in one folder.
    if (o.want("apply")) {
        ours.clear();
        ref.clear();
        const std::string flat = o.scratch + "/flat";
        for (int r = 0; r < o.runs; ++r) {
            ours.push_back(applyrenames(h, s, flat, o.renames));
            ref.push_back(refrenames(flat, o.renames));
        }
        report({"applyplan, " + std::to_string(o.renames) + " renames in one folder",
                "renameat2(RENAME_NOREPLACE) loop", median(ours), median(ref), 1.15});
        // The parts, from a run of their own after the timed ones, whose counting adds its clock
        // reads to that run's time.
        applyparts parts;
        applyrenames(h, s, flat, o.renames, &parts);
        printparts(parts);

        // Peers, where installed, over the same renames.
        const std::string quoted = "'" + flat + "'";
        struct peer {
            const char* name;
            bool installed;
            std::string command;
        };
        const peer peers[] = {
            {"perl rename", std::system("command -v rename >/dev/null") == 0 && perlrename(output("rename --version 2>&1")),
             "cd " + quoted + " && find . -maxdepth 1 -type f -print0 | xargs -0 rename 's{^\\./}{./new }'"},
            {"mmv", std::system("command -v mmv >/dev/null") == 0, "cd " + quoted + " && mmv '*' 'new #1'"},
        };
        for (const peer& p : peers) {
            if (!p.installed) {
                std::cout << p.name << ": not installed, skipped" << std::endl;
                continue;
            }
            grid(flat, 0, o.renames);
            const double theirs = runcommand(p.command);
            report({std::string(p.name) + ", " + std::to_string(o.renames) + " renames", "renameat2 loop (above)",
                    theirs, median(ref), 0});
        }
        wipe(flat);
    }

    // A renumbering by one in one folder, carried out in the working order, beside the bare loop
    // making the same moves in that order (from the highest down); then the ordering alone of a
    // million lines with chains of every length and a thousand cycles.
    if (o.want("order")) {
        ours.clear();
        ref.clear();
        const std::string flat = o.scratch + "/renumber";
        const auto numbered = [](std::size_t i) {
            char name[32];
            std::snprintf(name, sizeof name, "f%07zu", i);
            return std::string(name);
        };
        const auto make = [&] {
            wipe(flat);
            check(mkdir(flat.c_str(), 0755) == 0, "mkdir " + flat);
            for (std::size_t i = 1; i <= o.renames; ++i) touch(flat + "/" + numbered(i));
        };
        for (int r = 0; r < o.runs; ++r) {
            make();
            h.fresh();
            h.subfolders = true;
            collectitems(s, plat::namefrombytes(flat));
            s.showlist.keepif([](const fileinfo& f) { return f.zindex == 1; });
            std::u16string plan;
            for (const fileinfo& f : s.showlist) {
                const std::size_t i = std::stoul(plat::toutf8(f.filename()).substr(1));
                if (!plan.empty()) plan += u'\n';
                plan += plat::namefrombytes(numbered(i + 1));
            }
            writeplan(s, plan);
            const std::string journals = flat + ".journal";
            s.journalfolder = plat::namefrombytes(journals);
            double t = now();
            applyplan(s, applyorder::working);
            ours.push_back(now() - t);
            s.journalfolder.reset();
            wipe(journals);
            std::size_t renamed = 0;
            for (const fileinfo& f : s.showlist) renamed += f.renamed == 1;
            check(renamed == o.renames, "the renumbering renamed " + std::to_string(renamed) + " of " + std::to_string(o.renames));
            make();
            std::vector<std::pair<std::string, std::string>> moves;
            for (std::size_t i = o.renames; i >= 1; --i) moves.emplace_back(flat + "/" + numbered(i), flat + "/" + numbered(i + 1));
            ref.push_back(barerename(moves));
        }
        wipe(flat);
        s.filelist.clear();
        s.showlist.clear();
        report({"applyplan, renumbering " + std::to_string(o.renames) + " by one, working order",
                "renameat2 loop, highest first", median(ours), median(ref), 1.2});

        // Chains of every length from 1 up, then 1,000 rotations of three, up to a million lines.
        itemlist list;
        std::vector<decidedmove> decided;
        const auto line = [&](std::size_t from, std::size_t to) {
            fileinfo f;
            f.url = plat::namefrombytes("/o/" + numbered(from));
            f.path = f.url.slice(0, 3);
            f.setname(f.url.size() - 3, 0);
            f.type = 1;
            list.append(std::move(f));
            decidedmove d;
            d.item = std::uint32_t(decided.size());
            d.kind = outcome::rename;
            d.target = plat::namefrombytes("/o/" + numbered(to));
            decided.push_back(std::move(d));
        };
        std::size_t next = 0;
        for (std::size_t cycle = 0; cycle < 1000; ++cycle, next += 3)
            for (std::size_t k = 0; k < 3; ++k) line(next + k, next + (k + 1) % 3);
        for (std::size_t length = 1; decided.size() + length <= o.items; ++length, next += length + 1)
            for (std::size_t k = 0; k < length; ++k) line(next + k, next + k + 1);
        std::vector<double> ordering;
        for (int r = 0; r < o.runs; ++r) {
            const double t = now();
            const std::vector<movestep> steps = workingorder(list, decided);
            ordering.push_back(now() - t);
            check(steps.size() == decided.size() + 1000, "the ordering took " + std::to_string(steps.size()) + " steps");
        }
        report({"workingorder, " + std::to_string(decided.size()) + " lines, chains and 1,000 cycles", "0.2 s",
                median(ordering), 0.2, 1.0});
    }

    // The deep chain and the flat folder of 100,000: collection only, for the record.
    if (o.want("shapes")) {
        const std::string deep = o.scratch + "/chain";
        chain(deep, 200, 50);
        const double t = collect(h, s, deep);
        const double r = runcommand("find '" + deep + "' > /dev/null");
        report({"collectitems, chain 200 deep, " + std::to_string(s.filelist.size()) + " entries", "find DIR", t, r, 0});
        wipe(deep);
        const std::string flat = o.scratch + "/flat";
        grid(flat, 0, 100000);
        const double t2 = collect(h, s, flat);
        const double r2 = runcommand("find '" + flat + "' > /dev/null");
        report({"collectitems, flat folder, " + std::to_string(s.filelist.size()) + " entries", "find DIR", t2, r2, 0});
        wipe(flat);
        s.filelist.clear();
        s.showlist.clear();
    }
}

// A batch over a tree of n files in folders and its undo, each timed, with the disk listed (inode,
// kind, path) before the batch, after it and after the undo: every file renamed, every tenth
// moved into "deletefiles", the folders left alone.
void undorun(benchhost& h, const std::string& root, std::size_t n) {
    // This deletes whatever root held, so DIR has to be a path that may be lost.
    grid(root, n / 1000, n);
    const std::string prog = root + ".prog";
    wipe(prog);
    mkdir(prog.c_str(), 0755);
    // A rename keeps the inode, so equal listings show that the very same files are back under
    // their old paths and not copies of them. Sorting by path makes the order independent of how
    // the folders store their entries.
    const auto list = [&](const std::string& file) {
        runcommand("(find '" + root + "' '" + prog + "' -printf '%i %y %P\\n' | sort -k3) > '" + file + "'");
    };
    list(root + ".before");
    session s(h);
    // The session is told that the program lives in prog, an empty folder beside the tree. The
    // listings cover both places, so a file moved from one to the other is still seen.
    s.exepath = plat::namefrombytes(prog + "/quillory");
    s.journalfolder = plat::namefrombytes(root + ".journal");
    h.fresh();
    collect(h, s, root);
    std::u16string text;
    std::size_t files = 0;
    for (std::size_t i = 0; i < s.showlist.size(); ++i) {
        if (i) text += u'\n';
        const fileinfo& f = s.showlist[i];
        // The plan's signs: "?" leaves a folder as it is and "*" deletes. files is raised for
        // files alone, so the 10th, 20th, 30th file is deleted wherever folders stand between
        // them, and the others get "new " before the name.
        if (f.type == 0) text += u"?";
        else text += ++files % 10 == 0 ? std::u16string(u"*") : u"new " + std::u16string(f.filename());
    }
    writeplan(s, std::move(text));
    double t = now();
    applyplan(s);
    const double batch = now() - t;
    list(root + ".batch");
    // Looked up before the undo is applied, while the last journal is that of the batch. The bytes
    // read below serve only the summary that is printed.
    const std::u16string journal = lastjournal(*s.journalfolder);
    std::string bytes;
    plat::readfile(journal, bytes);
    h.fresh();
    t = now();
    // Puts the undo into the session as a plan; nothing goes back on the disk until applyplan runs
    // it. The two steps are timed apart.
    loadundo(s, journal);
    const double load = now() - t;
    t = now();
    applyplan(s);
    const double back = now() - t;
    list(root + ".undone");
    std::cout << files << " files in " << n / 1000 << " folders; journal " << plat::toutf8(journal) << ": "
              << readjournal(bytes).size() << " moves, " << bytes.size() << " bytes\n"
              << "batch (rename and delete, journal written): " << batch << " s\n"
              << "undo plan loaded (journal read, every item looked up): " << load << " s\n"
              << "undo plan applied: " << back << " s\n";
    // cmp -s prints nothing and ends with 0 only when both listings are equal byte for byte. The
    // three listings are kept for a closer look.
    const bool same = std::system(("cmp -s '" + root + ".before' '" + root + ".undone'").c_str()) == 0;
    std::cout << "listing before and after the undo (inode, kind, path): " << (same ? "identical" : "DIFFERENT")
              << "; listings in " << root << ".{before,batch,undone}" << std::endl;
}

// Time per item of each operation at growing sizes, as CSV.
void scaling(benchhost& h, const options& o) {
    std::ofstream csv(o.csv.empty() ? "scaling.csv" : o.csv);
    csv << "operation,items,seconds,microseconds_per_item\n";
    // Divides by the number of files asked for, without the folders: 0.5 s for 100000 files is 5
    // microseconds per item. A column that stays level as n grows means linear time.
    const auto put = [&](const char* op, std::size_t n, double seconds) {
        csv << op << ',' << n << ',' << seconds << ',' << seconds * 1e6 / double(n) << '\n';
        std::cout << op << ' ' << n << ' ' << seconds << " s" << std::endl;
    };
    for (std::size_t n : {std::size_t(10000), std::size_t(100000), std::size_t(1000000)}) {
        const std::string root = o.scratch + "/scale";
        grid(root, n / 1000, n);
        session s(h);
        // Warms the caches, so that the first operation does not pay for reading the new tree from
        // the disk.
        runcommand("find '" + root + "' > /dev/null");
        put("collectitems", n, collect(h, s, root));
        h.fresh();
        double t = now();
        renderplan(s);
        put("renderplan", n, now() - t);
        h.fresh();
        t = now();
        applyfilter(s);
        put("applyfilter", n, now() - t);
        // applyfilter has left only the passing items in showlist. The full list goes back in, so
        // that the operations below work on the same number of items as those above.
        s.showlist.copyfrom(s.filelist);
        h.fresh();
        renderplan(s);
        t = now();
        batchreplace(s);
        put("batchreplace", n, now() - t);
        h.fresh();
        // Undoes the batch replace by rendering the names again, and in a new editor, so that
        // marklines starts from the plain plan.
        renderplan(s);
        t = now();
        // Matches half of the files: photo names because their numbers are even, and "文件" names
        // because of the "2." in "v2.txt".
        marklines(s, u"[02468]\\.", u"*");
        put("marklines", n, now() - t);
        wipe(root);
        put("applyplan", n, applyrenames(h, s, o.scratch + "/scaleflat", n));
        wipe(o.scratch + "/scaleflat");
        // The finished sizes are on the disk before the next and larger one begins, in case the
        // run is broken off.
        csv.flush();
    }
}

}  // namespace

// ---- The plan as a name editor ------------------------------------------------------------------

// The rows of find and replace and of numbering; the plan is written straight into the editor, no
// tree is needed.
const char* const nameeditnames[] = {"rewrite", "numbering"};

bool nameeditonly(const options& o) {
    if (o.only.empty()) return false;
    // Takes the known names out and looks at what is left: ",rewrite,numbering," becomes
    // ",numbering," and then ",", which gives true, while "rewrite,sort" leaves ",sort," and gives
    // false. With true, main does not build the big tree.
    std::string rest = "," + o.only + ",";
    for (const char* name : nameeditnames) {
        const std::string key = std::string(",") + name + ",";
        // One comma of the key stays, because it is also the comma before the next name. The loop
        // takes out a name that was given twice.
        for (std::size_t at; (at = rest.find(key)) != std::string::npos;) rest.erase(at, key.size() - 1);
    }
    return rest == ",";
}

// A fresh editor holding the lines, their undo history empty, as a rendered plan stands.
void showlines(benchhost& h, const std::string& text) {
    h.fresh();
    // Collection is off while the text goes in and the buffer is then emptied, so the timed
    // command starts with no history but has its own changes recorded.
    h.send(SCI_SETUNDOCOLLECTION, 0);
    h.send(SCI_SETTEXT, 0, reinterpret_cast<std::intptr_t>(text.c_str()));
    h.send(SCI_EMPTYUNDOBUFFER);
    h.send(SCI_SETUNDOCOLLECTION, 1);
}

std::string editorbytes(benchhost& h) {
    // One byte more than the text makes room for the terminating zero that SCI_GETTEXT writes, and
    // pop_back takes it off again.
    std::string bytes(static_cast<std::size_t>(h.send(SCI_GETLENGTH)) + 1, '\0');
    h.send(SCI_GETTEXT, bytes.size(), reinterpret_cast<std::intptr_t>(bytes.data()));
    bytes.pop_back();
    return bytes;
}

// pcre2_substitute over every line, global, into one reused buffer; the changed lines' results.
double baresubstitute(const std::vector<std::u16string>& lines, const std::u16string& find, const std::u16string& with,
                      std::vector<std::pair<std::size_t, std::u16string>>& changed) {
    pcre2_code* code = compile(find);
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    // Far longer than the lines made here. A result that did not fit would return a negative code
    // and be missing from changed, which the comparison of the texts would show.
    std::u16string out(256, u'\0');
    changed.clear();
    const double t = now();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::u16string& line = lines[i];
        // Set anew for each line: the call reads it as the room in the buffer and overwrites it
        // with the length of the result.
        PCRE2_SIZE size = out.size();
        const int rc = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(line.data()), line.size(), 0,
                                        PCRE2_SUBSTITUTE_GLOBAL, data, nullptr, reinterpret_cast<PCRE2_SPTR>(with.data()),
                                        with.size(), reinterpret_cast<PCRE2_UCHAR*>(out.data()), &size);
        // The code is the number of replacements made, so lines without a match, which give 0, are
        // left out and need no write.
        if (rc > 0) changed.emplace_back(i, out.substr(0, size));
    }
    const double elapsed = now() - t;
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    return elapsed;
}

// The bare write of whole changed lines: one target replacement each, one undo step, and no
// notification of each change (nobody listens to them).
double barelinewrite(benchhost& h, const std::vector<std::pair<std::size_t, std::string>>& changed) {
    // Stays in force for the life of this editor, so the caller must make a new one for the next
    // measurement, as showlines does.
    h.send(SCI_SETMODEVENTMASK, 0);
    const double t = now();
    h.send(SCI_BEGINUNDOACTION);
    for (const auto& [line, bytes] : changed) {
        // Asked for each line just before its replacement, because the lines already written have
        // changed length and moved all that follows.
        const std::intptr_t start = h.send(SCI_POSITIONFROMLINE, line);
        const std::intptr_t end = h.send(SCI_GETLINEENDPOSITION, line);
        h.send(SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(start), end);
        h.send(SCI_REPLACETARGET, bytes.size(), reinterpret_cast<std::intptr_t>(bytes.data()));
    }
    h.send(SCI_ENDUNDOACTION);
    return now() - t;
}

void nameeditrows(benchhost& h, const options& o) {
    const std::size_t n = o.items;
    // Names of photos, half with a date of eight digits, half without.
    std::vector<std::u16string> lines(n);
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string number = std::to_string(100000 + i % 900000);
        const std::string line = i % 2 ? "IMG_" + std::to_string(20000101 + (i % 12) * 100 + i % 28) + "_" + number + ".jpg"
                                       : "notes " + number + "-a.txt";
        // The same line in two forms: UTF-16 for the bare pcre2 loop and UTF-8, joined by
        // newlines, for the editor.
        lines[i] = plat::fromutf8(line);
        text += line;
        if (i + 1 < n) text += '\n';
    }
    session s(h);
    std::vector<double> ours, ref;
    // Each run measures both sides, on editors made afresh, taking turns at going first: on a
    // machine where fresh memory is dear, whoever comes second may find it ready.
    const auto both = [&](int r, const std::function<double()>& ourside, const std::function<double()>& refside) {
        std::string mine, theirs;
        // Odd runs start with the reference, even runs with the command. The text is read right
        // after each side because the other side replaces the editor. The sides time themselves,
        // so this reading costs neither of them anything.
        if (r % 2) {
            ref.push_back(refside());
            theirs = editorbytes(h);
        }
        ours.push_back(ourside());
        mine = editorbytes(h);
        if (!(r % 2)) {
            ref.push_back(refside());
            theirs = editorbytes(h);
        }
        check(mine == theirs, "the command and its reference differ");
    };
    if (o.want("rewrite")) {
        // Turns IMG_20000202_100001.jpg into IMG_2000-02-02_100001.jpg.
        const std::u16string find = u"(\\d{4})(\\d{2})(\\d{2})";
        const std::u16string with = u"$1-$2-$3";
        std::vector<std::pair<std::size_t, std::u16string>> changed;
        std::vector<std::pair<std::size_t, std::string>> written;
        for (int r = 0; r < o.runs; ++r) {
            both(
                r,
                [&] {
                    showlines(h, text);
                    const double t = now();
                    rewriteoptions options;
                    options.regex = true;
                    const rewritecount count = rewriteplan(s, rewriterule(find, with, options));
                    const double elapsed = now() - t;
                    // The odd lines from 0 to n - 1 number n / 2, rounded down, so the check holds
                    // for an odd n too.
                    check(count.changed == n / 2, "rewriteplan changed another number of lines");
                    return elapsed;
                },
                [&] {
                    double bare = baresubstitute(lines, find, with, changed);
                    // The conversion to UTF-8 and the new editor lie between the two timed parts,
                    // and the sum returned counts only the searching and the writing.
                    written.clear();
                    for (const auto& [line, u] : changed) written.emplace_back(line, plat::toutf8(u));
                    showlines(h, text);
                    return bare + barelinewrite(h, written);
                });
        }
        report({"rewriteplan, regex, " + std::to_string(n) + " lines, half matching",
                "pcre2_substitute loop + bare line writes", median(ours), median(ref), 1.5});
    }
    if (o.want("numbering")) {
        ours.clear();
        ref.clear();
        // The numbers go after each name, before its extension.
        std::vector<std::intptr_t> at(n);
        std::vector<std::string> numbers(n);
        std::intptr_t start = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const std::string line = plat::toutf8(lines[i]);
            at[i] = start + static_cast<std::intptr_t>(line.rfind('.'));
            start += static_cast<std::intptr_t>(line.size()) + 1;
            numbers[i] = std::to_string(i + 1);
            // Pads with zeros to seven digits, 1 becoming 0000001, to match the width given to the
            // command below.
            numbers[i].insert(0, numbers[i].size() < 7 ? 7 - numbers[i].size() : 0, '0');
        }
        for (int r = 0; r < o.runs; ++r) {
            both(
                r,
                [&] {
                    showlines(h, text);
                    numbering number;
                    number.place = numberplace::back;
                    number.selected = false;
                    number.width = 7;
                    const double t = now();
                    const rewritecount count = numberlines(s, number);
                    const double elapsed = now() - t;
                    check(count.changed == n, "numberlines changed another number of lines");
                    return elapsed;
                },
                [&] {
                    showlines(h, text);
                    h.send(SCI_SETMODEVENTMASK, 0);
                    const double t = now();
                    // The bytes inserted so far. The offsets were taken from the unchanged text,
                    // so the second number goes to 38 + 7 = 45.
                    std::intptr_t shift = 0;
                    h.send(SCI_BEGINUNDOACTION);
                    for (std::size_t i = 0; i < n; ++i) {
                        // An empty target replaced: quicker than SCI_INSERTTEXT, which also moves the caret.
                        const std::intptr_t pos = at[i] + shift;
                        h.send(SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(pos), pos);
                        h.send(SCI_REPLACETARGET, numbers[i].size(), reinterpret_cast<std::intptr_t>(numbers[i].data()));
                        shift += static_cast<std::intptr_t>(numbers[i].size());
                    }
                    h.send(SCI_ENDUNDOACTION);
                    return now() - t;
                });
        }
        report({"numberlines, " + std::to_string(n) + " lines", "bare insert per line (empty target replaced)", median(ours),
                median(ref), 1.2});
    }
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    plat::startlocale();
    options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--scratch") o.scratch = next();
        else if (a == "--runs") o.runs = std::max(1, std::atoi(next().c_str()));
        else if (a == "--items") o.items = std::strtoull(next().c_str(), nullptr, 10);
        else if (a == "--renames") o.renames = std::strtoull(next().c_str(), nullptr, 10);
        else if (a == "--scale") o.scale = true;
        else if (a == "--csv") o.csv = next();
        else if (a == "--only") o.only = next();
        else if (a == "--include") o.include = next();
        else if (a == "--exclude") o.exclude = next();
        else if (a == "--undo") {
            // A batch of N items and its undo: DIR is made afresh, its listings kept beside it.
            benchhost h;
            const std::string dir = next();
            const std::size_t n = std::strtoull(next().c_str(), nullptr, 10);
            undorun(h, dir, n ? n : 100000);
            return 0;
        }
        else if (a == "--memory") {
            // Collect, render and filter the tree, then tell the peak resident memory in bytes.
            // Each stage's resident and peak memory go to the error stream, for finding where it goes.
            double last = now();
            const auto stage = [&last](const char* name) {
                std::ifstream status("/proc/self/status");
                std::string line, rss, hwm;
                while (std::getline(status, line)) {
                    if (line.rfind("VmRSS:", 0) == 0) rss = line.substr(6);
                    if (line.rfind("VmHWM:", 0) == 0) hwm = line.substr(6);
                }
                const double t = now();
                std::cerr << name << ": resident" << rss << ", peak" << hwm << ", " << t - last << " s" << std::endl;
                last = t;
            };
            benchhost h;
            session s(h);
            stage("start");
            collect(h, s, next());
            stage("collected");
            renderplan(s);
            stage("rendered");
            if (filteritems(s)) {
                stage("filtered");
                renderplan(s);
            }
            stage("rendered again");
            std::cout << peakrss() << std::endl;
            return 0;
        }
        else if (a == "--collect") {
            // Collects DIR a few times in this one process, each beside `find DIR`, with the
            // processor times and page faults that the collection took: where its time goes.
            benchhost h;
            const std::string dir = next();
            for (int r = 0; r < 5; ++r) {
                session s(h);
                rusage before{}, after{};
                getrusage(RUSAGE_SELF, &before);
                const double t = collect(h, s, dir);
                getrusage(RUSAGE_SELF, &after);
                const auto seconds = [](const timeval& v) { return double(v.tv_sec) + double(v.tv_usec) / 1e6; };
                const double f = runcommand("find '" + dir + "' > /dev/null");
                std::printf("%zu items: %.3f s (user %.3f s, system %.3f s, %ld page faults) | find %.3f s | ratio %.2f\n",
                            s.filelist.size(), t, seconds(after.ru_utime) - seconds(before.ru_utime),
                            seconds(after.ru_stime) - seconds(before.ru_stime), after.ru_minflt - before.ru_minflt, f, t / f);
            }
            return 0;
        }
        else if (a == "--barerender") {
            // The bare Scintilla calls for the plan that a drop of DIR shows in the window as it
            // opens (full paths in the lines and in the labels), in seconds: the reference of
            // scripts/drop-timing.sh.
            benchhost h;
            session s(h);
            collect(h, s, next());
            std::string text;
            std::vector<std::string> labels;
            labels.reserve(s.showlist.size());
            for (const fileinfo& f : s.showlist) {
                if (!text.empty()) text += '\n';
                text += plat::toutf8(f.url);
                labels.push_back((f.type ? "[F]" : "[D]") + plat::toutf8(f.url));
            }
            std::cout << barerender(h, text, labels) << std::endl;
            return 0;
        }
        else {
            std::cout << "usage: quillory_bench [--scratch DIR] [--runs N] [--items N] [--renames N] [--scale [--csv FILE]]\n"
                         "       [--only collect,sort,render,check,filter,order,progress,memory,mark,replace,apply,shapes,rewrite,numbering]\n"
                         "       [--include PATTERN] [--exclude PATTERN]   (the filter rows' patterns)\n"
                         "       quillory_bench --memory DIR   (peak memory of collecting, rendering, filtering DIR)\n"
                         "       quillory_bench --undo DIR N   (a batch of N files and its undo, timed; disk listings beside DIR)\n"
                         "       quillory_bench --barerender DIR   (seconds of the bare Scintilla calls for DIR's plan)\n"
                         "       quillory_bench --collect DIR   (DIR collected five times beside find, with processor times)\n";
            return a == "--help" ? 0 : 2;
        }
    }
    mkdir(o.scratch.c_str(), 0755);
    benchhost h;
    if (!o.include.empty()) h.include = plat::fromutf8(o.include);
    if (!o.exclude.empty()) h.exclude = plat::fromutf8(o.exclude);
    if (o.scale) {
        scaling(h, o);
    } else {
        if (!nameeditonly(o)) mainrows(h, o);
        nameeditrows(h, o);
    }
    wipe(o.scratch);
    return 0;
}
