// The path list of a drop or a folder choice: paths with line breaks left out and named, lost names told.
#include "pathlist.h"

#include "platform.h"

const std::u16string_view unreadablenotice =
    u"所选文件夹的路径中有无法识别的字符，无法读取该文件夹。\r\n请将该文件夹直接拖放到窗口中。";

namespace {
// More names than this would make a box taller than the screen; the rest are counted.
constexpr std::size_t namedatmost = 10;

void appendnumber(std::u16string& text, std::size_t n) {
    for (const char c : std::to_string(n)) text.push_back(static_cast<char16_t>(c));
}
}  // namespace

takenpaths pathlistof(const std::vector<std::u16string>& paths) {
    takenpaths taken;
    for (const std::u16string& p : paths) {
        if (p.empty()) continue;
        if (p.find_first_of(u"\r\n") != std::u16string::npos) {
            taken.refused.push_back(p);
            continue;
        }
        if (!taken.list.empty()) taken.list += u'\n';
        taken.list += p;
    }
    return taken;
}

std::u16string linebreaknotice(const std::vector<std::u16string>& refused) {
    std::u16string text = u"以下文件(夹)的路径中含有换行符，无法处理，已略过：";
    for (std::size_t i = 0; i < refused.size() && i < namedatmost; ++i) {
        text += u"\r\n";
        // Shown on one line each, so that the reader sees where a name breaks.
        for (const char16_t c : refused[i]) text += c == u'\n' ? u'\u240a' : c == u'\r' ? u'\u240d' : c;
    }
    if (refused.size() > namedatmost) {
        text += u"\r\n……另有";
        appendnumber(text, refused.size() - namedatmost);
        text += u"项。";
    }
    return text;
}

bool unreadablename(std::u16string_view path) {
    return path.find(u'\ufffd') != std::u16string_view::npos && plat::querypath(path) == -1;
}
