// Filtering: rebuilding showlist from filelist by the include and exclude patterns.
#pragma once

#include "session.h"

void applyfilter(session& s);
