// Collecting items from a line-feed-separated list of paths.
#pragma once

#include <string_view>

#include "session.h"

// Refills filelist from the paths (walking given folders when "包括子文件夹" is ticked), sorts it
// by url and copies it into showlist. Shows nothing. False when the host asked to stop: then both
// lists are as they were.
bool collectitems(session& s, std::u16string_view pathlist);
