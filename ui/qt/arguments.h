// The paths given on the command line ("Open with" of a file manager), as the paths of a drop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dispatch.h"

// The arguments as the paths a drop of the same items gives, in the order given, each whole (they
// are joined into the path list as a drop's are). A relative path is taken from the current folder, "." parts and
// repeated or trailing separators go (".." stays: behind a link it leads elsewhere than the text
// says); empty arguments are left out.
std::vector<std::u16string> argumentpaths(const std::vector<std::u16string>& args, std::u16string_view current);

// What the command line asks for once the window shows: "--undo" the undo plan of the last batch,
// "--undo JOURNAL" that of the journal given (a relative path taken from the current folder);
// other arguments are paths, taken as a drop of them. Nothing to do: an event of kind other.
uievent startevent(const std::vector<std::u16string>& args, std::u16string_view current);
