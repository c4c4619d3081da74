// The pattern rule. (placeholder)
#include "pattern.h"
struct pattern::compiled {};
pattern::pattern(std::u16string_view) {}
pattern::~pattern() = default;
bool pattern::usable() const { return false; }
bool pattern::matches(std::u16string_view) const { return false; }
bool pattern::matchesutf8(std::string_view) const { return false; }
bool patternmatches(std::u16string_view p, std::u16string_view s) { return pattern(p).matches(s); }
