// The command line's paths as the paths of a drop.
#include "arguments.h"

#include <algorithm>

#include "platform.h"

namespace {
// A drop gives full paths without "." parts or a separator at the end; so does this.
std::u16string tidy(std::u16string_view path) {
    std::u16string out;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !plat::isseparator(path[end])) ++end;
        const std::u16string_view part = path.substr(start, end - start);
        if (!part.empty() && part != u".") {
            out += plat::nativerules.join;
            out += part;
        }
        start = end + 1;
    }
    if (out.empty()) out += plat::nativerules.join;  // the root
    return out;
}
}  // namespace

std::vector<std::u16string> argumentpaths(const std::vector<std::u16string>& args, std::u16string_view current) {
    std::vector<std::u16string> list;
    for (const std::u16string& arg : args) {
        if (arg.empty()) continue;
        std::u16string full;
        if (!plat::isseparator(arg.front())) {
            full = current;
            full += plat::nativerules.join;
        }
        full += arg;
        list.push_back(tidy(full));
    }
    return list;
}

uievent startevent(const std::vector<std::u16string>& args, std::u16string_view current) {
    if (!args.empty() && args.front() == u"--undo") {
        // One journal at most; what follows it is no path to take.
        const std::vector<std::u16string> journal(args.begin() + 1, args.begin() + std::min<std::size_t>(args.size(), 2));
        return {eventkind::menu, origin::undo, argumentpaths(journal, current)};
    }
    std::vector<std::u16string> paths = argumentpaths(args, current);
    if (paths.empty()) return {};
    return {eventkind::drop, origin::none, std::move(paths)};
}
