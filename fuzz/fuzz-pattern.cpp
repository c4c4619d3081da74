// Fuzzes the pattern rule with any pattern and subject: it must never crash or hang, the
// compiled-once form must answer exactly as the one-call form, and the answer must not depend on
// the JIT or on the subject's form: the 16-bit library on the UTF-16 text and the 8-bit library on
// its UTF-8 form, each with and without the JIT, agree wherever none of them gave up at a limit.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "pattern.h"
#include "platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = bytes.find('\0');
    const std::u16string patterntext = plat::fromutf8(bytes.substr(0, cut));
    const std::u16string subject = cut == std::string::npos ? std::u16string() : plat::namefrombytes(bytes.substr(cut + 1));
    const bool once = patternmatches(patterntext, subject);
    const pattern compiled(patterntext);
    if (compiled.matches(subject) != once) std::abort();
    if (patterntext.size() < 2 && once) std::abort();
    if (subject.empty() && once) std::abort();

    // Lone surrogates in the subject are searched as U+FFFD, which is what its UTF-8 form holds.
    const std::string utf8 = plat::toutf8(subject);
    const pattern interpreted(patterntext, false);
    const int answers[] = {compiled.search(subject), compiled.searchutf8(utf8), interpreted.search(subject),
                           interpreted.searchutf8(utf8)};
    if (compiled.usable() != interpreted.usable()) std::abort();
    int settled = -1;
    for (const int a : answers) {
        if (a < 0) continue;  // a limit: how far each engine gets before it gives up differs
        if (settled >= 0 && a != settled) std::abort();
        settled = a;
    }
    if (answers[0] >= 0 && (answers[0] > 0) != once) std::abort();
    return 0;
}
