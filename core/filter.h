// Filtering: rebuilding showlist from filelist by the include and exclude patterns.
#pragma once

#include "session.h"

// Rebuilds showlist from filelist by the boxes and patterns, then renders the plan; when the host
// asks to stop, nothing changes.
void applyfilter(session& s);
// The rebuild alone, without the render (the benchmark measures the two apart). False when the
// host asked to stop: then showlist is as it was.
bool filteritems(session& s);
