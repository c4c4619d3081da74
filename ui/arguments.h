// The paths given on the command line ("Open with" of a file manager, Explorer's drops onto the
// program's icon, "Send to", shortcuts), as the paths of a drop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dispatch.h"
#include "platform.h"

// The arguments as the paths a drop of the same items gives, in the order given, each whole (they
// are joined into the path list as a drop's are, so a path holding a line break is refused the
// same way). A relative path is taken from the current folder; "." parts and repeated or trailing
// separators go; empty arguments are left out.
// POSIX: ".." stays (behind a link it leads elsewhere than the text says).
// Windows: "C:\x", "\\server\share\x" are full paths; "\x" is on the current folder's drive (or
// share); "C:x" is in the current folder when that is on C:, otherwise under C:\; ".." goes with
// the part before it, as the system itself reads it; "\\?\" and "\\.\" paths are taken as written.
std::vector<std::u16string> argumentpaths(const std::vector<std::u16string>& args, std::u16string_view current,
                                          const plat::pathrules& rules = plat::nativerules);

// What the command line asks for once the window shows: "--undo" the undo plan of the last batch,
// "--undo JOURNAL" that of the journal given (a relative path taken from the current folder);
// other arguments are paths, taken as a drop of them. Nothing to do: an event of kind other.
uievent startevent(const std::vector<std::u16string>& args, std::u16string_view current,
                   const plat::pathrules& rules = plat::nativerules);

// The first event of the command line (startevent), its relative paths taken from the current
// folder, after which the process lets go of that folder for the program's own (at exepath): a
// process's current folder cannot be renamed on Windows, nor a volume holding it unmounted
// elsewhere, and the folder the program was started in is often one its batch renames.
uievent startup(const std::vector<std::u16string>& args, std::u16string_view exepath);
