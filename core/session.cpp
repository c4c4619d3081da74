// The long-lived state of the rename plan.
#include "session.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform.h"

session::session(host& ui) : ui(ui), exepath(plat::exepath()) {}

std::size_t keptplan::spelledsize(std::u16string_view text) {
    const std::size_t n = text.size();
    const char16_t* const t = text.data();
    std::size_t bytes = n;
    for (std::size_t i = 0; i < n; ++i) {
        // Names and paths are mostly ASCII: four such units at a time.
        while (i + 4 <= n) {
            std::uint64_t four;
            std::memcpy(&four, t + i, sizeof four);
            if (four & 0xFF80FF80FF80FF80u) break;
            i += 4;
        }
        if (i == n) break;
        const char16_t u = t[i];
        if (u < 0x80) continue;
        if (u < 0x800) {
            bytes += 1;
        } else if (u < 0xD800 || u > 0xDFFF) {
            bytes += 2;
        } else if (u <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            bytes += 2;  // four bytes for the pair's two units
            ++i;
        } else {
            return std::u16string_view::npos;
        }
    }
    return bytes;
}

void keptplan::assign(std::u16string text) {
    units = text.size();
    if (spelledsize(text) != std::u16string_view::npos) {
        utf8 = plat::toutf8(text);
        std::u16string().swap(wide);
    } else {
        std::string().swap(utf8);
        wide = std::move(text);
    }
}

void keptplan::assignbytes(std::string spelled, std::size_t length) {
    utf8 = std::move(spelled);
    std::u16string().swap(wide);
    units = length;
}

// Swapped with empty ones, so that their buffers go: assigning an empty text may keep them.
void keptplan::clear() {
    std::string().swap(utf8);
    std::u16string().swap(wide);
    units = 0;
}

std::u16string keptplan::text() const { return wide.empty() ? plat::fromutf8(utf8) : wide; }

bool operator==(const keptplan& a, std::u16string_view b) {
    if (a.units != b.size()) return false;
    return a.wide.empty() ? std::u16string_view(a.text()) == b : std::u16string_view(a.wide) == b;
}
