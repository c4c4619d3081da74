// Applying the plan: every item renamed, moved into "deletefiles" or left alone, then one summary.
#pragma once

#include "decide.h"
#include "session.h"

// In which order the lines are carried out: the list's, or one that works for chains, swaps,
// rotations and folders renamed with what they hold (order.h).
enum class applyorder { list, working };

void applyplan(session& s, applyorder order = applyorder::list);
