// The paths that a drop or the folder chooser hands over, made into the path list that collection takes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct takenpaths {
    std::u16string list;                  // the usable paths, joined by "\n" with none after the last
    std::vector<std::u16string> refused;  // the paths left out because they hold a line break
};

// Joins the paths into one path list. The list is split at its line feeds, so a path that holds a
// line feed would become other paths (the folder "x<LF>list" would bring in "x" and everything in
// it) and one that holds a carriage return would name nothing: such a path is left out and listed
// in refused. Empty paths are left out too.
takenpaths pathlistof(const std::vector<std::u16string>& paths);

// The notice for paths left out because they hold a line break: each one named, its line breaks
// shown as visible symbols.
std::u16string linebreaknotice(const std::vector<std::u16string>& refused);

// The chooser handed over a path that names nothing, with characters it could not read turned into
// U+FFFD: the folder's real name (bytes that are not UTF-8) is lost, and a drop keeps it.
bool unreadablename(std::u16string_view path);
extern const std::u16string_view unreadablenotice;
