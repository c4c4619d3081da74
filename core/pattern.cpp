// The pattern rule over PCRE in UTF-8 mode: a pattern of two or more units, compiled once, found anywhere.
#include "pattern.h"

#include <climits>
#include <vector>

#include <pcre.h>

#include "platform.h"

namespace {
// Shorter patterns never match: a single typed character (a lone dot, say) is far more likely a
// slip than a wish to mark every line.
constexpr std::size_t minlength = 2;

// PCRE 8 recurses on the machine stack, about half a kilobyte per level. A group repeated over a
// long line, (a|b)*c or (.)*x on a path of ten thousand characters, would go deep enough to
// overflow the 8 MiB stack and take the window with it; bounded, such a search simply answers
// false. A few thousand levels keep well under a quarter of the stack and are far more than any
// pattern needs on a name or a path of ordinary length.
constexpr unsigned long recursionlimit = 5000;
// PCRE's own default, kept explicit because the extra block replaces it.
constexpr unsigned long matchlimit = 10000000;
}  // namespace

struct pattern::compiled {
    pcre* code = nullptr;
    pcre_extra extra{};
    int vectorsize = 0;  // (captures + 1) * 3
    // One offset vector reused by every search; the core runs on one thread.
    mutable std::vector<int> offsets;

    ~compiled() {
        if (code) pcre_free(code);
    }
};

pattern::pattern(std::u16string_view text) {
    if (text.size() < minlength) return;
    const std::string utf8 = plat::toutf8(text);
    auto made = std::make_unique<compiled>();
    const char* error = nullptr;
    int erroroffset = 0;
    // toutf8 always gives valid UTF-8 (an unpaired surrogate becomes U+FFFD), so the check is spared.
    made->code = pcre_compile(utf8.c_str(), PCRE_UTF8 | PCRE_NO_UTF8_CHECK, &error, &erroroffset, nullptr);
    if (!made->code) return;
    int captures = 0;
    if (pcre_fullinfo(made->code, nullptr, PCRE_INFO_CAPTURECOUNT, &captures) != 0 || captures < 0) return;
    made->vectorsize = (captures + 1) * 3;
    made->offsets.assign(static_cast<std::size_t>(made->vectorsize), 0);
    made->extra.flags = PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
    made->extra.match_limit = matchlimit;
    made->extra.match_limit_recursion = recursionlimit;
    code = std::move(made);
}

pattern::~pattern() = default;

bool pattern::usable() const { return code != nullptr; }

bool pattern::matches(std::u16string_view subject) const {
    if (!code || subject.empty()) return false;
    return matchesutf8(plat::toutf8(subject));
}

bool pattern::matchesutf8(std::string_view subject) const {
    // An empty subject is never searched, not even by a pattern that matches the empty string.
    // The subject must be valid UTF-8 (toutf8 gives nothing else): PCRE is told not to check it.
    if (!code || subject.empty() || subject.size() > INT_MAX) return false;
    const int rc = pcre_exec(code->code, &code->extra, subject.data(), static_cast<int>(subject.size()), 0,
                             PCRE_NO_UTF8_CHECK, code->offsets.data(), code->vectorsize);
    return rc > 0;
}

bool patternmatches(std::u16string_view patterntext, std::u16string_view subject) {
    return pattern(patterntext).matches(subject);
}
