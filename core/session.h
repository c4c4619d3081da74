// The long-lived state of the rename plan: the two item lists and the two plan strings.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "host.h"
#include "items.h"

// Created once by the app (and afresh by every test); every operation of the core works on it.
struct session {
    explicit session(host& ui);

    host& ui;
    itemlist filelist;       // everything the last collection found, sorted by url
    itemlist showlist;       // the records of the plan, one plan line each
    std::u16string plantext; // the plan last written into the editor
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
};
