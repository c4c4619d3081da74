// The plan document: the text in the plan editor, one line per showlist record, and its labels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "session.h"

extern const std::u16string_view emptylistnotice;  // with "！", for rendering and filtering
extern const std::u16string_view nolistnotice;     // without "！", for batch replace and batch rename
extern const std::u16string_view linecountnotice;  // the edited plan has more or fewer lines than items

// While one lives, the host may hold the plan editor's drawing (host::editing): what is written
// meanwhile is drawn once, at the end, rather than each change asking for its own redraw (on
// Windows a call to the system each).
class drawingheld {
public:
    explicit drawingheld(host& ui) : ui(ui) { ui.editing(true); }
    ~drawingheld() { ui.editing(false); }
    drawingheld(const drawingheld&) = delete;
    drawingheld& operator=(const drawingheld&) = delete;

private:
    host& ui;
};

// While one lives, the plan editor sends no modification notifications, and the mask it had comes
// back at the end. Nothing in the program listens for them, and a command that changes a million
// lines or labels would otherwise pay for a million signals; the editor's own upkeep (undo, line
// positions) goes on as before, and the host may hold its drawing until the end (host::editing).
class quietedits {
public:
    explicit quietedits(host& ui);
    ~quietedits();
    quietedits(const quietedits&) = delete;
    quietedits& operator=(const quietedits&) = delete;

private:
    host& ui;
    std::intptr_t events;
    drawingheld held{ui};
};

// Builds the plan from showlist and shows it with its margin labels; an empty showlist only gives
// the notice and leaves everything as it was.
void renderplan(session& s);
// Stores the text as plantext and makes it the editor's whole text, styled with style 32.
void writeplan(session& s, std::u16string text);
// Makes the bytes (NUL-ended) the editor's whole text, styled with style 32, with no undo history.
void showplan(session& s, const char* bytes);
// Labels every line with "[F]" or "[D]" and the record's name or full path.
void setmarginlabels(session& s);
// The same, each label's text taken from the line of the plan's bytes that spells it: lines holds
// exactly one line per record of showlist, the same part of its url (name or full path) that the
// labels show, without any other line feed.
void setmarginlabels(session& s, std::string_view lines);
// Reads the editor's text into edittext with every line end turned into "\n"; returns the number
// of line feeds.
std::size_t readplan(session& s);
// readplan that also hands back the editor's bytes (up to the first NUL, line ends as they are)
// and whether they are all valid UTF-8; then every line of them is exactly toutf8 of its line of
// edittext, so a caller may search the bytes instead of converting each line back.
std::size_t readplan(session& s, std::string& bytes, bool& valid);
// The n-th line (from 1) of a text; empty when n is out of range.
std::u16string_view planline(std::u16string_view text, std::size_t n);
// The plan fits the list: showlist is not empty and has one record per line.
bool planfits(const session& s, std::size_t linefeeds);
// readplan, then the check of the commands that change items: shows the no-list notice for an empty
// showlist or the line-count notice for a plan that does not fit; true when the plan fits.
bool readcheckedplan(session& s);
// The text that renderplan writes for a list: each record's url (fullpath) or filename, joined by
// "\n", with every line feed at the end trimmed away. When asked, tells whether any of those
// texts holds a line break, so that the plan's lines no longer match the records one to one.
std::u16string plantextof(const itemlist& list, bool fullpath, bool* splitlines = nullptr);
// Gives every record the folder of its current url as its path: the base of its relative plan
// lines from the next plan written from the records on.
void followurls(itemlist& list);
// Writes the plan afresh from showlist, as rendering does after its empty-list check: paths follow
// the urls, the lines and their labels come from the records, and splitlines tells whether the
// plan was written from a text holding a line break.
void writerecords(session& s);
// The editor's text is the plan as written from the records or as last applied: what the user
// changes from now on (by hand, by replacing, by marking) is an edit not yet applied.
void settleplan(session& s);
// The editor holds edits not yet applied.
bool unapplied(session& s);
// All lines of a text at once, for callers that walk every line (planline on each would be
// quadratic); element n - 1 equals planline(text, n).
std::vector<std::u16string_view> planlines(std::u16string_view text);
// The same into lines, whose memory is used again.
void planlines(std::u16string_view text, std::vector<std::u16string_view>& lines);
