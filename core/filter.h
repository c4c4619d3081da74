// Filtering: rebuilding showlist from filelist by the include and exclude patterns.
#pragma once

#include "session.h"

// Rebuilds showlist from filelist by the boxes and patterns, then renders the plan.
void applyfilter(session& s);
// The rebuild alone, without the render (the benchmark measures the two apart).
void filteritems(session& s);
