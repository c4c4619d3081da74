// The command table: the five buttons that work on the collected items and the plan.
#pragma once

#include "session.h"

enum class button { filter, replace, confirmdelete, confirmskip, rename };

// Runs the row of that button to its end.
void runcommand(session& s, button b);
