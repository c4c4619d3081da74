// Find and replace in the plan: a rule compiled once per command (plain text or a regular
// expression, and a replacement with groups, case changes, a counter and what the line's item knows
// of itself), run over one line, or over the plan's lines in the editor as one undo step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "session.h"

// Where a date in a replacement comes from. Dates kept inside photos and recordings come later,
// each a source of its own.
enum class datesource { modified };

struct rewriteoptions {
    bool regex = false;      // the find text is a regular expression; otherwise plain text, unit by unit
    bool namepart = false;   // only the name without its extension: folders and extension are kept
    bool selected = false;   // only the lines that the selection touches; otherwise the whole plan
    std::int64_t start = 1;  // the counter ${n} of the first line changed
    std::int64_t step = 1;   // added for every further line changed
    bool perfolder = false;  // the counter starts again at start in every folder
};

// What a line's item knows of itself, for the replacement's tokens; empty when the line has none.
struct itemfacts {
    std::u16string_view url;   // its current full path
    std::u16string_view name;  // its current name, extension included
    std::u16string_view ext;   // its extension, without the dot (none for a folder)
    bool folder = false;       // a folder's name has no extension, whatever dots it holds
};

// What became of one line.
enum class lineresult {
    unchanged,  // nothing matched
    kept,       // something matched, but the result is the line itself
    changed,
    refused,    // the result would hold a line break, and a line is one item: it stays as it was
    failed,     // the search gave up (a match limit) or a date could not be told: it stays too
};

class rewriterule {
public:
    // Compiles the find text and the replacement; error() then says why either cannot be used.
    rewriterule(std::u16string_view find, std::u16string_view with, const rewriteoptions& options = {}, bool usejit = true);
    ~rewriterule();
    rewriterule(const rewriterule&) = delete;
    rewriterule& operator=(const rewriterule&) = delete;

    bool usable() const { return error().empty(); }
    // Empty when the rule compiled; otherwise a sentence for the user, saying what and where.
    const std::u16string& error() const;
    const rewriteoptions& options() const;
    // The replacement asks for the line's item (its name, extension, folder or date), or the
    // counter follows folders: the lines must then belong one to one to the records.
    bool needsitems() const;

    // Every match in the subject (the whole line, or its name part as the options say) replaced,
    // left to right; out receives the new line. counter is the value of ${n} for this line.
    lineresult apply(std::u16string_view line, std::int64_t counter, const itemfacts& item, std::u16string& out) const;
    // The first match in the line's scope from unit start on: its units [start, end) of the line.
    // after: an empty match at start itself does not count.
    bool find(std::u16string_view line, const itemfacts& item, bool after, std::size_t& start, std::size_t& end) const;

private:
    struct compiled;
    std::unique_ptr<compiled> code;
};

// What a command over the plan did.
struct rewritecount {
    std::size_t changed = 0;  // lines written
    std::size_t refused = 0;  // lines left because their result held a line break
    std::size_t failed = 0;   // lines left because the search gave up or a date could not be told
    std::size_t firstrefused = 0; // the first line (from 1) refused; 0 none
    bool stopped = false;     // the user stopped it before anything was written
    bool refusedplan = false; // the plan did not fit the list, which the rule needed: a notice said so
};

// Runs the rule over the plan's lines (all, or those the selection touches) and writes every
// changed line into the editor, only the part that changed, as one undo step; margin labels stay.
rewritecount rewriteplan(session& s, const rewriterule& rule);

// A sentence on what a command did, for the dialog that ran it.
std::u16string rewritereport(const rewritecount& count);

// Selects the next match after the selection (wrapping round to the first line), and shows it;
// false when the plan holds none.
bool findnext(session& s, const rewriterule& rule);
