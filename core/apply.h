// Applying the plan: every item renamed, moved into "deletefiles" or left alone, then one summary.
#pragma once

#include <string_view>

#include "platform.h"
#include "session.h"

void applyplan(session& s);

// Whether a plan line names a full path rather than one relative to its item's folder: under the
// Windows rules any ":" makes it absolute, under the POSIX rules a leading "/".
bool absoluteline(std::u16string_view line, const plat::pathrules& rules = plat::nativerules);

// Makes the folders above a path that are missing, top down; whether the path itself can then be
// made is for its caller to find out.
void makeparents(std::u16string_view path, const plat::pathrules& rules);
