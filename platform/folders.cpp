// Folders made on top of each platform's own calls: the missing folders above a path.
#include "platform.h"

namespace plat {

// Beside a portable program there is nothing to make; in the user's data folder the program's own
// folder may be missing the first time.
void makeparents(std::u16string_view path, const pathrules& rules) {
    for (std::size_t i = 1; i < path.size(); ++i)
        if (isseparator(path[i], rules) && !isseparator(path[i - 1], rules) && querypath(path.substr(0, i)) == -1)
            makedir(path.substr(0, i));
}

}  // namespace plat
