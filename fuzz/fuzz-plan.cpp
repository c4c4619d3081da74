// Fuzzes reading the plan back from arbitrary editor bytes: line ends all become "\n", the count
// is the number of line feeds, and the lines taken one by one or all at once agree.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fakeeditor.h"
#include "plan.h"
#include "platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fakeeditor editor;
    session s(editor);
    editor.bytes.assign(reinterpret_cast<const char*>(data), size);
    const std::size_t count = readplan(s);
    if (s.edittext.find(u'\r') != std::u16string::npos) std::abort();
    std::size_t linefeeds = 0;
    for (char16_t c : s.edittext) linefeeds += c == u'\n';
    if (linefeeds != count) std::abort();
    const auto lines = planlines(s.edittext);
    if (lines.size() != count + 1) std::abort();
    if (!planline(s.edittext, 0).empty() || !planline(s.edittext, count + 2).empty()) std::abort();
    for (std::size_t n = 1; n <= lines.size() && n <= 64; ++n)
        if (planline(s.edittext, n) != lines[n - 1]) std::abort();
    // Text up to the first NUL comes back exactly, whatever its bytes.
    const std::string upto(editor.bytes.c_str());
    std::string normalised;
    for (std::size_t i = 0; i < upto.size(); ++i) {
        if (upto[i] == '\r') {
            if (i + 1 < upto.size() && upto[i + 1] == '\n') ++i;
            normalised += '\n';
        } else {
            normalised += upto[i];
        }
    }
    if (plat::namebytes(s.edittext) != normalised) std::abort();
    // Writing the text read back and reading it again changes nothing.
    writeplan(s, s.edittext);
    const std::u16string first = s.edittext;
    if (readplan(s) != count || s.edittext != first) std::abort();
    return 0;
}
