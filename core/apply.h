// Applying the plan: every item renamed, moved into "deletefiles" or left alone, then one summary.
#pragma once

#include "decide.h"
#include "session.h"

void applyplan(session& s);
