// The long-lived state of the rename plan: the two item lists and the two plan strings.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host.h"
#include "items.h"

// A text kept as the UTF-8 bytes that spell it, where they give it back exactly: the plan of a
// million lines is held beside the editor's own copy, and in bytes it is about half the size. A
// text holding a lone surrogate (a Windows name may) is kept as its UTF-16 units instead.
class keptplan {
public:
    keptplan() = default;
    explicit keptplan(std::u16string text) { assign(std::move(text)); }
    keptplan& operator=(std::u16string text) {
        assign(std::move(text));
        return *this;
    }
    void assign(std::u16string text);
    // Bytes already known to spell a text of the given number of units exactly.
    void assignbytes(std::string spelled, std::size_t length);
    void clear();

    std::u16string text() const;
    operator std::u16string() const { return text(); }
    // The bytes that spell the text, when it is kept as them; null otherwise.
    const std::string* spelled() const { return wide.empty() ? &utf8 : nullptr; }
    bool empty() const { return units == 0; }
    std::size_t size() const { return units; }  // in UTF-16 units

    friend bool operator==(const keptplan& a, std::u16string_view b);

private:
    std::string utf8;      // the text's bytes, when they spell it exactly
    std::u16string wide;   // the text itself, otherwise
    std::size_t units = 0;
};

// Created once by the app (and afresh by every test); every operation of the core works on it.
struct session {
    explicit session(host& ui);

    host& ui;
    itemlist filelist;       // everything the last collection found, sorted by url
    itemlist showlist;       // the records of the plan, one plan line each
    keptplan plantext;       // the plan last written into the editor
    std::u16string edittext; // the editor's text as last read back, line ends as "\n"
    std::u16string exepath;  // the program's own executable; "deletefiles" lies beside it
    // Where every batch rename leaves its journal (the way back); none: batches leave none (tests
    // that do not look at journals, so that they never write into the user's data folder).
    std::optional<std::u16string> journalfolder;
    // How a long stage reports: 0, by the clock (the window hears from it several times a second
    // whatever one item costs); otherwise once every so many items. Tests set 1 to stop at a
    // chosen item.
    std::size_t progressstep = 0;
    // The plan last written from the records came from a name or path holding a line break, so
    // its lines do not belong one to one to the records: applying it is refused.
    bool splitlines = false;
    // The folders that the last collection read whole, as it named them: their entries are all
    // among filelist's records until a batch changes the disk, so a check of the plan need not
    // read them again.
    std::vector<std::u16string> listedfolders;
};
