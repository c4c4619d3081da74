// Path parts under the Windows rules and the POSIX rules.
#include "platform.h"

namespace plat {

const pathrules windowsrules{true, true, u'\\'};
const pathrules posixrules{false, false, u'/'};
#ifdef _WIN32
const pathrules nativerules = windowsrules;
#else
const pathrules nativerules = posixrules;
#endif

namespace {
std::size_t lastseparator(std::u16string_view path, const pathrules& rules) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (isseparator(path[i - 1], rules)) return i - 1;
    return std::u16string_view::npos;
}
}  // namespace

std::u16string_view withoutseparators(std::u16string_view path, const pathrules& rules) {
    while (path.size() > 1 && isseparator(path.back(), rules)) path.remove_suffix(1);
    return path;
}

std::u16string_view dirpart(std::u16string_view path, const pathrules& rules) {
    const std::size_t k = lastseparator(path, rules);
    return k == std::u16string_view::npos ? std::u16string_view() : path.substr(0, k + 1);
}

std::u16string_view namepart(std::u16string_view path, const pathrules& rules) {
    const std::size_t k = lastseparator(path, rules);
    return k == std::u16string_view::npos ? path : path.substr(k + 1);
}

std::u16string_view extpart(std::u16string_view path, const pathrules& rules) {
    for (std::size_t i = path.size(); i > 0; --i) {
        const char16_t c = path[i - 1];
        if (c == u'.') {
            if (i - 1 == 0 || isseparator(path[i - 2], rules)) return {};
            return path.substr(i);
        }
        if (c == u' ' || isseparator(c, rules)) return {};
    }
    return {};
}

}  // namespace plat
