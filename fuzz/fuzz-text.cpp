// Fuzzes the text conversions: the reversible name conversion must round-trip any bytes exactly,
// and the strict conversions must always give well-formed text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform.h"

namespace {
bool wellformed16(const std::u16string& t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] >= 0xD800 && t[i] <= 0xDBFF) {
            if (i + 1 >= t.size() || t[i + 1] < 0xDC00 || t[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (t[i] >= 0xDC00 && t[i] <= 0xDFFF) {
            return false;
        }
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Any bytes survive the name conversion and back.
    const std::u16string name = plat::namefrombytes(bytes);
    if (plat::namebytes(name) != bytes) std::abort();

    // The strict decoder gives well-formed UTF-16 whose encoding decodes to itself.
    const std::u16string strict = plat::fromutf8(bytes);
    if (!wellformed16(strict)) std::abort();
    if (plat::fromutf8(plat::toutf8(strict)) != strict) std::abort();
    // Valid UTF-8 decodes the same both ways and re-encodes to the same bytes.
    if (strict.find(u'\uFFFD') == std::u16string::npos && bytes.find("\xEF\xBF\xBD") == std::string::npos) {
        if (name != strict || plat::toutf8(strict) != bytes) std::abort();
    }

    // The same bytes read as UTF-16 units: the strict encoder always gives valid UTF-8.
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i + 1 < size; i += 2) units[i / 2] = char16_t(data[i] | (data[i + 1] << 8));
    const std::string encoded = plat::toutf8(units);
    if (plat::namefrombytes(encoded) != plat::fromutf8(encoded)) std::abort();
    if (wellformed16(units) && plat::fromutf8(encoded) != units) std::abort();
    return 0;
}
