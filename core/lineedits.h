// The plan's lines as a command that changes some of them sees them: read once, with the records
// they belong to and the selection's lines, and the changed ones written back as one undo step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <string_view>
#include <vector>

#include "rewrite.h"
#include "session.h"

class lineedits {
public:
    // Reads the plan from the editor.
    explicit lineedits(session& s);

    std::size_t count() const { return lines.size(); }
    std::u16string_view line(std::size_t i) const { return lines[i]; }
    // The lines belong one to one to the records of showlist.
    bool fits() const { return fitting; }
    // What line i's item knows of itself; nothing when the plan does not fit.
    itemfacts facts(std::size_t i) const;
    // The folder that line i's item lies in (its record's, when the plan fits; otherwise the folder
    // the line itself names, empty for a bare name).
    std::u16string_view folder(std::size_t i) const;
    // Whether each line is touched by the selection, or by any of several selections: a line
    // where a selection only ends, at its very start, is not.
    std::vector<char> selectedlines() const;

    // Line i is to read text: only the part that differs is kept to be written. Lines must come
    // in rising order, each once.
    void change(std::size_t i, std::u16string_view text);
    // Line i is to have text inserted at unit at: the same as change with the line so made.
    void insert(std::size_t i, std::size_t at, std::u16string_view text);
    std::size_t changes() const { return edits.size(); }
    // Writes every change into the editor as one undo step, reporting as stage render; the
    // editor's lines, and so their margin labels, stay where they are.
    void write();

    // The bytes of a text as the editor holds them (names that are not UTF-8 as their own bytes).
    static std::size_t spelledsize(std::u16string_view text);

private:
    // Byte offset in the editor of line i's start; lines are asked for in rising order.
    std::size_t bytestart(std::size_t i);

    session& s;
    std::string bytes;  // the editor's text as read, line ends as they are
    std::vector<std::u16string_view> lines;
    bool fitting = false;
    std::size_t walkline = 0, walkbyte = 0;
    struct edit {
        std::size_t from, to;   // bytes of the editor as read
        std::size_t at, size;   // the new bytes in pool
    };
    std::vector<edit> edits;
    std::string pool;
};

// The value written out in decimal, with zeros in front up to width (a minus sign counts).
void appendnumber(std::u16string& out, std::int64_t value, std::size_t width);

// The name part of a line without its extension, as [begin, end) of the line: the part a rule over
// names only changes. A folder's name has no extension.
std::pair<std::size_t, std::size_t> namescope(std::u16string_view line, bool folder);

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
        return folders.try_emplace(std::u16string(folder), start).first->second;
    }
    void advance(std::int64_t& value) const { value += step; }

private:
    std::int64_t start, step;
    bool perfolder;
    std::int64_t whole;
    std::unordered_map<std::u16string, std::int64_t> folders;
};


