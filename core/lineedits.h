// The plan's lines as a command that changes some of them sees them: read once, with the records
// they belong to and the selection's lines, and the changed ones written back as one undo step.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <string_view>
#include <vector>

#include "rewrite.h"
#include "session.h"

class lineedits {
public:
    // Looks at the editor's text where it lies: a plan of a million lines is neither copied nor
    // converted whole; each line is converted as it is visited.
    explicit lineedits(session& s);

    std::size_t count() const { return total; }
    // Line i, without its line end; lines are visited in rising order (the last one again is
    // free). The view lasts until the next line is visited.
    std::u16string_view line(std::size_t i);
    // The same line as the editor's bytes, not converted.
    std::string_view linebytes(std::size_t i);
    // Where the line visited last starts in the editor's bytes.
    std::size_t linestart() const { return start; }
    // The name part of line i without its extension (namescope's rules), as bytes [begin, end) of
    // the editor: found with the line's end in one pass, nothing converted.
    std::pair<std::size_t, std::size_t> namespan(std::size_t i, bool folder);
    // The lines belong one to one to the records of showlist.
    bool fits() const { return fitting; }
    // What line i's item knows of itself; nothing when the plan does not fit.
    itemfacts facts(std::size_t i) const;
    // The folder that line i's item lies in (its record's, when the plan fits; otherwise the folder
    // the line itself names, empty for a bare name).
    std::u16string_view folder(std::size_t i);
    // Whether each line is touched by the selection, or by any of several selections: a line
    // where a selection only ends, at its very start, is not.
    std::vector<char> selectedlines() const;

    // The line visited last is to read text: only the part that differs is kept to be written.
    void change(std::size_t i, std::u16string_view text);
    std::size_t changes() const { return edits.size(); }
    // Writes every change into the editor as one undo step, reporting as stage render; the
    // editor's lines, and so their margin labels, stay where they are.
    void write();

    // The bytes of a text as the editor holds them (names that are not UTF-8 as their own bytes).
    static std::size_t spelledsize(std::u16string_view text);

private:
    session& s;
    const char* text = nullptr;  // the editor's own bytes, line ends as they are
    std::size_t size = 0;
    std::size_t total = 0;
    bool fitting = false;
    // The line visited last: its number, where its bytes start and end, its text (converted once
    // asked for).
    std::size_t current = static_cast<std::size_t>(-1);
    std::size_t start = 0, end = 0;
    std::u16string buffer;
    bool converted = false;
    // Makes line i the one visited (its start; its end is found by the caller).
    void seek(std::size_t i);
    struct edit {
        std::size_t from, to;   // bytes of the editor as it was
        std::size_t at, size;   // the new bytes in pool
    };
    std::vector<edit> edits;
    std::string pool;
};

// Bytes [from, to) of the editor as it was, and what replaces them.
struct linespan {
    std::size_t from, to;
    std::string_view bytes;
};
// Replaces every span get(k) (in rising order, none across a line end) as one undo step,
// reporting as stage render; each span is asked for as it is written.
void writespans(session& s, std::size_t count, const std::function<linespan(std::size_t k)>& get);

// The value written out in decimal, with zeros in front up to width (a minus sign counts).
void appendnumber(std::u16string& out, std::int64_t value, std::size_t width);
void appendnumber(std::string& out, std::int64_t value, std::size_t width);
// The same into out, which has room for max(width, numberroom) bytes; the bytes written.
constexpr std::size_t numberroom = 20;
std::size_t writenumber(char* out, std::int64_t value, std::size_t width);

// The text of one number after another, as appendnumber writes them. Counting on by one changes
// only the last digits of the text before, so that is all that is done then: a numbering of a
// million lines does not write every number out afresh.
class numbertext {
public:
    explicit numbertext(std::size_t width) : width(width), room(std::max(width, numberroom) + 1, '0') {}
    // The view lasts until the next call.
    std::string_view of(std::int64_t value);

private:
    std::size_t width;
    std::string room;
    std::size_t size = 0;
    std::int64_t last = -1;  // the value written last; negative: none to count on from
};

// The name part of a line without its extension, as [begin, end) of the line: the part a rule over
// names only changes. A folder's name has no extension. The rules of plat::namepart and
// plat::extpart; over the editor's bytes they give the same places, as every character they look
// for is ASCII and no byte of a longer character (or of a name that is not UTF-8) is.
std::pair<std::size_t, std::size_t> namescope(std::u16string_view line, bool folder);
std::pair<std::size_t, std::size_t> namescope(std::string_view line, bool folder);

// Shows the notice of a plan whose lines do not belong one to one to the records, as the commands
// that change items show it; true when they do.
bool itemsfit(session& s, const lineedits& lines);

// A counter per folder, or one for the whole plan: the value for a line that a command changes,
// and the next one after it.
class counters {
public:
    counters(std::int64_t start, std::int64_t step, bool perfolder) : start(start), step(step), perfolder(perfolder), whole(start) {}
    std::int64_t& of(std::u16string_view folder) {
        if (!perfolder) return whole;
        // The folder's text is copied only for its first line.
        const auto known = folders.find(folder);
        if (known != folders.end()) return known->second;
        return folders.emplace(std::u16string(folder), start).first->second;
    }
    void advance(std::int64_t& value) const { value += step; }

private:
    std::int64_t start, step;
    bool perfolder;
    std::int64_t whole;
    struct hash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>{}(text); }
    };
    std::unordered_map<std::u16string, std::int64_t, hash, std::equal_to<>> folders;
};


