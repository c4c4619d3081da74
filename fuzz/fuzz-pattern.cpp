// Fuzzes the pattern rule with any pattern and subject: it must never crash or hang, and the
// compiled-once form must answer exactly as the one-call form.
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
    if (compiled.matchesutf8(plat::toutf8(subject)) != once) std::abort();
    if (patterntext.size() < 2 && once) std::abort();
    if (subject.empty() && once) std::abort();
    return 0;
}
