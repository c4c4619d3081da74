// The plan checked before anything moves: what each line will do, and why it would fail, from the
// line's own decision, what the disk holds and what the other lines do. A full check runs in
// steps; an edit of some lines checks those lines and the lines that depend on them again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "decide.h"
#include "items.h"
#include "names.h"

// Why a line would fail, or what it shares with another line. Each reason that names another line
// keeps its index in linestate::other.
enum class problem : std::uint8_t {
    none,
    duplicate,  // another line names the same place (the first of them still moves, if nothing else stops it)
    exists,     // the place is taken on the disk, and nothing of the plan moves it away before
    later,      // the place is another item's, which its own line moves away only later
    cycle,      // the place is another item's, whose line moves it round to this one's (a swap, a rotation)
    nofolder,   // the place's folder does not exist
    badname,    // the name is one the place's volume refuses (linestate::name tells why)
    deleteheld, // "deletefiles" already holds an item of this name
    nodelete,   // "deletefiles" is taken by something that is not a folder
    inside,     // the item lies inside a folder that an earlier line moves away first
    gone,       // the item stands twice in the plan, and an earlier line moves it away first
    missing,    // the item is no longer at its place
    intoitself, // a folder's place lies inside the folder itself
};
constexpr std::size_t problemkinds = 13;

constexpr std::uint32_t noline = 0xffffffffu;

struct linestate {
    outcome kind = outcome::leave;
    problem why = problem::none;
    namefault name = namefault::none;
    bool fails = false;           // applying the plan as it stands would count the line failed
    bool elsewhere = false;       // a rename into another folder than the item's own
    std::uint32_t other = noline; // the line (from 0) that the reason names
};

// The whole plan's standing, as the window shows it.
struct checkcounts {
    std::size_t lines = 0;       // lines of the plan
    std::size_t items = 0;       // records of the plan
    std::size_t failing = 0;     // lines that would fail
    std::size_t flagged = 0;     // lines with any problem (a duplicate's first line too)
    std::size_t bykind[problemkinds] = {};
    bool fits() const { return lines == items; }
};

class plancheck {
public:
    // rules: how the plan's paths split; deletefiles: where lines marked "*" go.
    plancheck(std::u16string deletefiles, const plat::pathrules& rules = plat::nativerules);
    ~plancheck();
    plancheck(const plancheck&) = delete;
    plancheck& operator=(const plancheck&) = delete;

    // Starts a full check of the plan text (lines separated by "\n"): one line per record of the
    // list (the check keeps a copy of the list's records, which share their texts). Every folder
    // that a line names as its place's folder is read once when the check meets it. Nothing is
    // decided until step() runs.
    void start(const itemlist& list, std::u16string_view text);
    // The same, judged as applying in its working order would meet the lines (order.h): a line
    // whose target another item's line frees fails only where that line fails, and items inside a
    // folder that moves go first. Edits are not taken (edit() changes nothing).
    void startordered(const itemlist& list, std::u16string_view text);
    // Where lines marked "*" go from the next start on.
    void setdeletefiles(std::u16string deletefiles);
    // Right after start: the folders that the collection read whole, whose entries are all among
    // the records it made; they are not read again. The entries are made into a table on a second
    // thread while step() decides the lines; judging waits for it (step() with a budget only
    // briefly, then it returns and is called again).
    void known(const itemlist& collected, const std::vector<std::u16string>& folders);
    // The plan has another number of lines than records: only the counts are told, and every
    // line stands unchecked until a plan that fits is started again.
    void misfit(const itemlist& list, std::size_t lines);
    // Does about budget lines' worth of the full check; true once it is done (also when none runs).
    bool step(std::size_t budget);
    bool done() const;
    // The full check to its end, at once.
    void finish() { while (!step(SIZE_MAX)) {} }

    // Lines [first, first + lines.size()) were edited, the number of lines staying the same: they
    // are decided again, and every line whose outcome depends on them is checked again. Only once
    // the full check is done (an edit made while one runs makes it stale: start it again).
    // Returns the lines whose state changed (in ascending order).
    std::vector<std::uint32_t> edit(std::size_t first, const std::vector<std::u16string_view>& lines);

    const linestate& at(std::size_t line) const;
    std::size_t size() const;
    const checkcounts& counts() const;
    // The lines with a problem, ascending.
    std::size_t nextproblem(std::size_t after) const;      // the first problem line after the given one, or noline
    std::size_t previousproblem(std::size_t before) const; // the last problem line before the given one, or noline

private:
    struct state;
    std::unique_ptr<state> s;
};

// What the line does and why it would fail, in the program's words, e.g. "重命名为 b.txt" and
// "与第 3 行的目标相同". line: the line's text as it stands.
std::u16string describeline(const linestate& l, std::u16string_view line);
// The counts by kind, e.g. "2 行重名，1 行目标已存在", or, for a plan whose line count differs,
// how many lines it has too many or too few. Empty when nothing is wrong.
std::u16string describecounts(const checkcounts& c);
