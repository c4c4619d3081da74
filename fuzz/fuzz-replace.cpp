// Fuzzes batch replace on arbitrary plans: the result equals a plain left-to-right replacement,
// refused texts change nothing, and the number of plan lines never changes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fakeeditor.h"
#include "plan.h"
#include "platform.h"
#include "replace.h"

namespace {
std::u16string reference(const std::u16string& text, const std::u16string& find, const std::u16string& with) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, find.size(), find) == 0) {
            out += with;
            i += find.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t a = bytes.find('\0');
    if (a == std::string::npos) return 0;
    const std::size_t b = bytes.find('\0', a + 1);
    if (b == std::string::npos) return 0;
    std::u16string find = plat::fromutf8(bytes.substr(0, a));
    std::u16string with = plat::fromutf8(bytes.substr(a + 1, b - a - 1));
    std::u16string plan = plat::fromutf8(bytes.substr(b + 1));
    // The editor's text ends at a NUL and turns a CR into a line end; keep the plan plain.
    std::erase(plan, u'\0');
    std::erase(plan, u'\r');
    // The edits are single lines.
    std::erase(find, u'\n');
    std::erase(find, u'\r');
    std::erase(with, u'\n');
    std::erase(with, u'\r');

    fakeeditor editor;
    session s(editor);
    std::size_t lines = 1;
    for (char16_t c : plan) lines += c == u'\n';
    for (std::size_t i = 0; i < lines; ++i) {
        fileinfo f;
        f.url = u"x";
        f.setname(1, 0);
        s.showlist.append(f);
    }
    writeplan(s, plan);
    editor.edits[control::findtext] = find;
    editor.edits[control::replacetext] = with;
    batchreplace(s);

    const bool refused = find.empty() || find.find_first_of(u"*<>?|:") != std::u16string::npos ||
                         with.find_first_of(u"*<>?|:") != std::u16string::npos;
    const std::u16string expected = refused ? plan : reference(plan, find, with);
    if (s.plantext != expected) std::abort();
    if (!refused && replaceall(plan, find, with) != expected) std::abort();
    if (readplan(s) != lines - 1) std::abort();
    return 0;
}
