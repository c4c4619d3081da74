// The paths given on the command line ("Open with" of a file manager), as a path list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The arguments as the path list a drop of the same items gives: one path a line, in the order
// given, joined by line feeds. A relative path is taken from the current folder, "." parts and
// repeated or trailing separators go (".." stays: behind a link it leads elsewhere than the text
// says); empty arguments are left out.
std::u16string argumentpaths(const std::vector<std::u16string>& args, std::u16string_view current);
