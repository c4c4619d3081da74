// Numbering in the plan: a counter written into the selected lines, or at every caret of a column
// or of several selections, as one undo step.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rewrite.h"
#include "session.h"

// Where the numbers go.
enum class numberplace {
    carets,  // in place of every selection (a caret alone: at it), one number each
    front,   // before the name of every line (after its folders, in a full path)
    back,    // after the name of every line, before its extension
};

struct numbering {
    std::int64_t start = 1;
    std::int64_t step = 1;
    std::size_t width = 0;   // zeros in front up to this many digits: 4 gives 0001
    bool perfolder = false;  // every folder counts from start again
    bool selected = true;    // front and back: only the lines the selection touches; otherwise all
    numberplace place = numberplace::carets;
};

// Writes the numbers into the editor as one undo step; carets stand behind the numbers written at
// them. A selection that spans lines is left (replacing it would join lines) and counted refused.
rewritecount numberlines(session& s, const numbering& n);
