// The long-lived state of the rename plan.
#include "session.h"

#include "platform.h"

session::session(host& ui) : ui(ui), exepath(plat::exepath()) {}

void keptplan::assign(std::u16string text) {
    units = text.size();
    if (plat::utf8size(text) != std::u16string_view::npos) {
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
