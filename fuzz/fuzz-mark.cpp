// Fuzzes marking on arbitrary plans and patterns: exactly the lines that the pattern rule matches
// (tested as they were before the first mark) become the mark, every line end and every other
// byte stays, and the number of lines never changes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fakeeditor.h"
#include "mark.h"
#include "pattern.h"
#include "platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = bytes.find('\0');
    if (cut == std::string::npos || cut + 1 >= bytes.size()) return 0;
    const std::u16string patterntext = plat::fromutf8(bytes.substr(0, cut));
    const std::u16string_view mark = bytes[cut + 1] & 1 ? u"*" : u"?";
    std::string plan = bytes.substr(cut + 2);
    std::erase(plan, '\0');  // the editor's text ends at its first NUL

    // The reference: the plan taken apart at CR LF, CR and LF, each matching line's content replaced.
    std::string expected;
    std::size_t lines = 0;
    for (std::size_t at = 0;;) {
        const std::size_t end = std::min(plan.find_first_of("\r\n", at), plan.size());
        const std::string line = plan.substr(at, end - at);
        expected += patternmatches(patterntext, plat::namefrombytes(line)) ? plat::toutf8(mark) : line;
        ++lines;
        if (end == plan.size()) break;
        const std::size_t next = end + (plan.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        expected += plan.substr(end, next - end);
        at = next;
    }

    fakeeditor editor;
    session s(editor);
    editor.bytes = plan;
    marklines(s, patterntext, mark);
    if (editor.bytes != expected) std::abort();
    // edittext keeps the text as read before the first mark.
    std::size_t linefeeds = 0;
    for (char16_t c : s.edittext) linefeeds += c == u'\n';
    if (linefeeds + 1 != lines) std::abort();
    // Marking again with the same pattern is stable when the mark itself does not match.
    if (!patternmatches(patterntext, mark)) {
        const std::string once = editor.bytes;
        marklines(s, patterntext, mark);
        if (editor.bytes != once) std::abort();
    }
    return 0;
}
