// The command line's paths as the paths of a drop, under the POSIX and the Windows rules.
#include "arguments.h"

#include <algorithm>

namespace {
using plat::pathrules;

bool isdrive(std::u16string_view path, const pathrules& rules) {
    return rules.drives && path.size() >= 2 && path[1] == u':' &&
           ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
}

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// The length of the part that names the root: "/" on POSIX (any number of separators); on
// Windows "C:\", or "\\server\share" of a network path. 0 for a relative path.
std::size_t rootlength(std::u16string_view path, const pathrules& rules) {
    const auto sep = [&](std::size_t i) { return i < path.size() && plat::isseparator(path[i], rules); };
    if (!rules.drives) {
        std::size_t n = 0;
        while (sep(n)) ++n;
        return n;
    }
    if (isdrive(path, rules)) return sep(2) ? 3 : 0;
    if (sep(0) && sep(1)) {
        // Server and share.
        std::size_t i = 2;
        for (int part = 0; part < 2; ++part) {
            while (i < path.size() && !sep(i)) ++i;
            if (part == 0 && i < path.size()) ++i;
        }
        return i;
    }
    return 0;
}

// A drop gives full paths without "." parts or a separator at the end; so does this.
std::u16string tidy(std::u16string_view path, const pathrules& rules) {
    const std::size_t rootsize = rootlength(path, rules);
    std::u16string out;
    if (!rules.drives) {
        out = rules.join;
    } else {
        // The root as the system spells it: "C:\" with its letter as given, "\\server\share".
        for (std::size_t i = 0; i < rootsize; ++i) out += plat::isseparator(path[i], rules) ? rules.join : path[i];
        if (isdrive(path, rules)) out[2] = rules.join;
        else while (out.size() > 2 && out.back() == rules.join) out.pop_back();
    }
    const std::size_t base = out.size();
    std::size_t start = rootsize;
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !plat::isseparator(path[end], rules)) ++end;
        const std::u16string_view part = path.substr(start, end - start);
        if (part == u".." && rules.drives) {
            // Windows reads ".." by the text alone, never above the root.
            const std::size_t cut = out.find_last_of(rules.join);
            if (out.size() > base) out.resize(cut == std::u16string::npos || cut < base ? base : cut);
        } else if (!part.empty() && part != u".") {
            if (out.empty() || out.back() != rules.join) out += rules.join;
            out += part;
        }
        start = end + 1;
    }
    return out;
}

std::u16string absolute(std::u16string_view arg, std::u16string_view current, const pathrules& rules) {
    std::u16string full;
    const bool sep0 = plat::isseparator(arg.front(), rules);
    if (!rules.drives) {
        if (!sep0) {
            full = current;
            full += rules.join;
        }
    } else if (isdrive(arg, rules)) {
        if (rootlength(arg, rules) == 0) {
            // "C:x": the current folder when that is on C:, the root of C: otherwise.
            if (isdrive(current, rules) && upper(current[0]) == upper(arg[0])) full = current;
            else full = arg.substr(0, 2);
            full += rules.join;
            arg.remove_prefix(2);
        }
    } else if (sep0 && !(arg.size() > 1 && plat::isseparator(arg[1], rules))) {
        // "\x": on the drive or the share of the current folder.
        full = current.substr(0, rootlength(current, rules));
    } else if (!sep0) {
        full = current;
        full += rules.join;
    }
    full += arg;
    return full;
}
}  // namespace

std::vector<std::u16string> argumentpaths(const std::vector<std::u16string>& args, std::u16string_view current,
                                          const pathrules& rules) {
    std::vector<std::u16string> list;
    for (const std::u16string& arg : args) {
        if (arg.empty()) continue;
        // A device or literal path says exactly what it means.
        if (rules.drives && arg.size() >= 4 && plat::isseparator(arg[0], rules) && plat::isseparator(arg[1], rules) &&
            (arg[2] == u'?' || arg[2] == u'.') && plat::isseparator(arg[3], rules)) {
            list.push_back(arg);
            continue;
        }
        list.push_back(tidy(absolute(arg, current, rules), rules));
    }
    return list;
}

uievent startevent(const std::vector<std::u16string>& args, std::u16string_view current, const pathrules& rules) {
    if (!args.empty() && args.front() == u"--undo") {
        // One journal at most; what follows it is no path to take.
        const std::vector<std::u16string> journal(args.begin() + 1, args.begin() + std::min<std::size_t>(args.size(), 2));
        return {eventkind::menu, origin::undo, argumentpaths(journal, current, rules)};
    }
    std::vector<std::u16string> paths = argumentpaths(args, current, rules);
    if (paths.empty()) return {};
    return {eventkind::drop, origin::none, std::move(paths)};
}

uievent startup(const std::vector<std::u16string>& args, std::u16string_view exepath) {
    uievent first = startevent(args, plat::currentfolder());
    plat::setcurrentfolder(plat::dirpart(exepath));
    return first;
}
