// Fuzzes filtering on arbitrary names and patterns: showlist is exactly the filelist records that
// pass the include test and escape the exclude test of the pattern rule, in filelist order, and
// the plan is rendered from it (or left alone, with the notice, when nothing passes).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fakeeditor.h"
#include "filter.h"
#include "pattern.h"
#include "plan.h"
#include "platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 8192) return 0;
    const std::uint8_t flags = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t a = bytes.find('\0');
    if (a == std::string::npos) return 0;
    const std::size_t b = bytes.find('\0', a + 1);
    if (b == std::string::npos) return 0;
    const std::u16string include = plat::fromutf8(bytes.substr(0, a));
    const std::u16string exclude = plat::fromutf8(bytes.substr(a + 1, b - a - 1));
    const std::string names = bytes.substr(b + 1);

    fakeeditor editor;
    session s(editor);
    editor.boxes[control::includeon] = flags & 1;
    editor.boxes[control::excludeon] = flags & 2;
    editor.boxes[control::filterfullpath] = flags & 4;
    editor.boxes[control::planfullpath] = flags & 8;
    editor.edits[control::includepattern] = include;
    editor.edits[control::excludepattern] = exclude;
    // Names are any bytes but "/" and NUL, one per line, each in a folder of its own.
    for (std::size_t at = 0; !names.empty();) {
        const std::size_t end = std::min(names.find('\n', at), names.size());
        std::string name = names.substr(at, end - at);
        std::erase(name, '/');
        std::erase(name, '\0');
        fileinfo f;
        f.url = plat::namefrombytes("/r" + std::to_string(at) + "/" + name);
        f.path = plat::dirpart(f.url);
        f.setname(plat::namepart(f.url).size(), 0);
        f.type = name.size() & 1;
        f.zindex = static_cast<std::int32_t>(at);
        s.filelist.append(f);
        if (end == names.size()) break;
        at = end + 1;
    }
    s.showlist.copyfrom(s.filelist);
    const std::u16string before = u"earlier plan";
    writeplan(s, before);

    applyfilter(s);

    std::size_t k = 0;
    for (const fileinfo& f : s.filelist) {
        const std::u16string_view subject = flags & 4 ? std::u16string_view(f.url) : f.filename();
        const bool passes = (!(flags & 1) || patternmatches(include, subject)) &&
                            !((flags & 2) && patternmatches(exclude, subject));
        if (!passes) continue;
        if (k >= s.showlist.size()) std::abort();
        const fileinfo& g = s.showlist[k++];
        if (g.url != f.url || g.filename() != f.filename() || g.zindex != f.zindex || g.type != f.type) std::abort();
    }
    if (k != s.showlist.size()) std::abort();
    if (s.showlist.empty()) {
        // Nothing passed: one notice (two when filelist was empty too), the plan untouched.
        if (editor.notices != (s.filelist.empty() ? 2 : 1) || s.plantext != before) std::abort();
    } else {
        if (editor.notices != 0 || s.plantext != plantextof(s.showlist, flags & 8)) std::abort();
        if (editor.bytes != plat::namebytes(s.plantext.text())) std::abort();
    }
    return 0;
}
