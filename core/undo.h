// The undo plan of a batch, read from its journal.
#pragma once

#include <string_view>

#include "session.h"

// Loads the undo plan of a journal into the session: the items where the batch left them, in
// the reverse order of the moves, each line the full path the item had before; an item no longer
// where the batch left it keeps its line as it is and is counted in a notice. Shows a notice and
// changes nothing when there is nothing to undo; true when a plan was loaded.
bool loadundo(session& s, std::u16string_view journalpath);
