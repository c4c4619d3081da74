// The pattern rule over PCRE2 in UTF mode: a pattern of two or more units, compiled once (JIT where it can), found anywhere.
#include "pattern.h"

#include <cstdint>
#include <cstring>

#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

#include "platform.h"

namespace {
// Shorter patterns never match: a single typed character (a lone dot, say) is far more likely a
// slip than a wish to mark every line.
constexpr std::size_t minlength = 2;

using patternlimits::heaplimitkib;
using patternlimits::jitstackmax;
using patternlimits::jitstackstart;
using patternlimits::matchlimit;

// The calls of one code unit width, so that one engine serves the 8-bit and the 16-bit library.
template <int bits>
struct lib;

template <>
struct lib<8> {
    using unit = char;
    using code = pcre2_code_8;
    using data = pcre2_match_data_8;
    using context = pcre2_match_context_8;
    using stack = pcre2_jit_stack_8;
    static code* compile(const unit* s, std::size_t n, int* error, PCRE2_SIZE* offset) {
        return pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(s), n, PCRE2_UTF | PCRE2_NO_UTF_CHECK, error, offset, nullptr);
    }
    static int match(const code* c, const unit* s, std::size_t n, std::uint32_t options, data* d, context* x) {
        return pcre2_match_8(c, reinterpret_cast<PCRE2_SPTR8>(s), n, 0, options, d, x);
    }
    static int jitmatch(const code* c, const unit* s, std::size_t n, data* d, context* x) {
        return pcre2_jit_match_8(c, reinterpret_cast<PCRE2_SPTR8>(s), n, 0, 0, d, x);
    }
    static constexpr auto jitcompile = pcre2_jit_compile_8;
    static int info(const code* c, std::uint32_t what, void* where) { return pcre2_pattern_info_8(c, what, where); }
    static constexpr auto codefree = pcre2_code_free_8;
    static constexpr auto datacreate = pcre2_match_data_create_8;
    static constexpr auto datafree = pcre2_match_data_free_8;
    static constexpr auto contextcreate = pcre2_match_context_create_8;
    static constexpr auto contextfree = pcre2_match_context_free_8;
    static constexpr auto setmatchlimit = pcre2_set_match_limit_8;
    static constexpr auto setheaplimit = pcre2_set_heap_limit_8;
    static constexpr auto stackcreate = pcre2_jit_stack_create_8;
    static constexpr auto stackassign = pcre2_jit_stack_assign_8;
    static constexpr auto stackfree = pcre2_jit_stack_free_8;
};

template <>
struct lib<16> {
    using unit = char16_t;
    using code = pcre2_code_16;
    using data = pcre2_match_data_16;
    using context = pcre2_match_context_16;
    using stack = pcre2_jit_stack_16;
    static code* compile(const unit* s, std::size_t n, int* error, PCRE2_SIZE* offset) {
        return pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(s), n, PCRE2_UTF | PCRE2_NO_UTF_CHECK, error, offset, nullptr);
    }
    static int match(const code* c, const unit* s, std::size_t n, std::uint32_t options, data* d, context* x) {
        return pcre2_match_16(c, reinterpret_cast<PCRE2_SPTR16>(s), n, 0, options, d, x);
    }
    static int jitmatch(const code* c, const unit* s, std::size_t n, data* d, context* x) {
        return pcre2_jit_match_16(c, reinterpret_cast<PCRE2_SPTR16>(s), n, 0, 0, d, x);
    }
    static constexpr auto jitcompile = pcre2_jit_compile_16;
    static int info(const code* c, std::uint32_t what, void* where) { return pcre2_pattern_info_16(c, what, where); }
    static constexpr auto codefree = pcre2_code_free_16;
    static constexpr auto datacreate = pcre2_match_data_create_16;
    static constexpr auto datafree = pcre2_match_data_free_16;
    static constexpr auto contextcreate = pcre2_match_context_create_16;
    static constexpr auto contextfree = pcre2_match_context_free_16;
    static constexpr auto setmatchlimit = pcre2_set_match_limit_16;
    static constexpr auto setheaplimit = pcre2_set_heap_limit_16;
    static constexpr auto stackcreate = pcre2_jit_stack_create_16;
    static constexpr auto stackassign = pcre2_jit_stack_assign_16;
    static constexpr auto stackfree = pcre2_jit_stack_free_16;
};

// One compiled pattern of one width, with what its searches reuse: the match data, the limits
// and the JIT stack. Subjects must be valid UTF of that width.
template <int bits>
class engine {
    using L = lib<bits>;

public:
    engine() = default;
    engine(const engine&) = delete;
    engine& operator=(const engine&) = delete;
    ~engine() {
        if (stack) L::stackfree(stack);
        if (context) L::contextfree(context);
        if (data) L::datafree(data);
        if (code) L::codefree(code);
    }

    // False when the pattern does not compile or there is no memory; the reason is not kept.
    bool compile(std::basic_string_view<typename L::unit> text, bool usejit) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = L::compile(text.data(), text.size(), &error, &offset);
        if (!code) return false;
        // Whether a match happened is all the rule asks, so one pair of offsets is enough: a
        // match whose groups do not fit still counts (the search then returns 0).
        data = L::datacreate(1, nullptr);
        context = L::contextcreate(nullptr);
        if (!data || !context) return false;
        L::setmatchlimit(context, matchlimit);
        L::setheaplimit(context, heaplimitkib);
        // Without JIT (a platform it does not support, or no executable memory) the interpreter
        // gives the same answers.
        if (usejit && L::jitcompile(code, PCRE2_JIT_COMPLETE) == 0) {
            stack = L::stackcreate(jitstackstart, jitstackmax, nullptr);
            if (stack) {
                L::stackassign(context, nullptr, stack);
                jit = true;
            }
        }
        return true;
    }

    bool hasbackslashc() const {
        std::uint32_t has = 0;
        return L::info(code, PCRE2_INFO_HASBACKSLASHC, &has) == 0 && has != 0;
    }

    int search(const typename L::unit* subject, std::size_t size) const {
        int rc = PCRE2_ERROR_JIT_STACKLIMIT;
        if (jit) rc = L::jitmatch(code, subject, size, data, context);
        // A JIT stack too small for this subject is no answer: the interpreter searches again.
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
            rc = L::match(code, subject, size, PCRE2_NO_UTF_CHECK | (jit ? PCRE2_NO_JIT : 0), data, context);
        if (rc >= 0) return 1;
        return rc == PCRE2_ERROR_NOMATCH ? 0 : -1;
    }

private:
    typename L::code* code = nullptr;
    typename L::data* data = nullptr;
    typename L::context* context = nullptr;
    typename L::stack* stack = nullptr;
    bool jit = false;
};

bool issurrogate(char16_t u) { return (u & 0xF800) == 0xD800; }

// Whether the text holds a surrogate not in a pair. Names that were not valid UTF-8 hold their
// bytes as lone surrogates, which the UTF-16 library refuses; they are rare, so first a cheap
// scan for any surrogate at all.
bool haslonesurrogate(std::u16string_view text) {
    if (!plat::anysurrogate(text)) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!issurrogate(text[i])) continue;
        if (text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

// The text with every lone surrogate replaced by U+FFFD, as the conversion to UTF-8 does.
void repair(std::u16string& out, std::u16string_view text) {
    out.assign(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!issurrogate(out[i])) continue;
        if (out[i] < 0xDC00 && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        out[i] = u'\xFFFD';
    }
}

// A pattern is taken up to its first NUL, as a zero-terminated pattern always was.
template <typename S>
S uptonul(S text) {
    const std::size_t nul = text.find(typename S::value_type(0));
    return nul == S::npos ? text : text.substr(0, nul);
}
}  // namespace

struct pattern::compiled {
    std::u16string text;  // the pattern, lone surrogates repaired
    bool usejit = true;
    engine<16> wide;
    // The 8-bit library, compiled when a UTF-8 subject first comes.
    mutable std::unique_ptr<engine<8>> narrow;
    mutable bool narrowfailed = false;
    // \C matches one code unit, so its answers depend on the width: such a pattern is searched
    // over UTF-8 as it always was, whatever form the subject comes in.
    bool bytewise = false;
    // Buffers reused between subjects; the core runs on one thread.
    mutable std::u16string repaired;
    mutable std::string utf8;

    const engine<8>* bytes() const {
        if (!narrow && !narrowfailed) {
            auto made = std::make_unique<engine<8>>();
            if (made->compile(uptonul(std::string_view(plat::toutf8(text))), usejit)) {
                narrow = std::move(made);
            } else {
                narrowfailed = true;
            }
        }
        return narrow.get();
    }
};

pattern::pattern(std::u16string_view text, bool usejit) {
    if (text.size() < minlength) return;
    auto made = std::make_unique<compiled>();
    made->usejit = usejit;
    if (haslonesurrogate(text)) {
        repair(made->text, text);
    } else {
        made->text.assign(text);
    }
    if (!made->wide.compile(uptonul(std::u16string_view(made->text)), usejit)) return;
    made->bytewise = made->wide.hasbackslashc();
    code = std::move(made);
}

pattern::~pattern() = default;

bool pattern::usable() const { return code != nullptr; }

int pattern::search(std::u16string_view subject) const {
    // An empty subject is never searched, not even by a pattern that matches the empty string.
    if (!code || subject.empty()) return 0;
    if (code->bytewise) {
        code->utf8.clear();
        plat::appendutf8(code->utf8, subject);
        return searchutf8(code->utf8);
    }
    if (haslonesurrogate(subject)) {
        repair(code->repaired, subject);
        subject = code->repaired;
    }
    return code->wide.search(subject.data(), subject.size());
}

int pattern::searchwhole(std::u16string_view subject) const {
    if (!code || subject.empty()) return 0;
    if (code->bytewise) return search(subject);
    return code->wide.search(subject.data(), subject.size());
}

bool pattern::whole(std::u16string_view subject) { return !haslonesurrogate(subject); }

int pattern::searchutf8(std::string_view subject) const {
    if (!code || subject.empty()) return 0;
    const engine<8>* e = code->bytes();
    return e ? e->search(subject.data(), subject.size()) : -1;
}

bool pattern::matches(std::u16string_view subject) const { return search(subject) > 0; }

bool pattern::matchesutf8(std::string_view subject) const { return searchutf8(subject) > 0; }

bool patternmatches(std::u16string_view patterntext, std::u16string_view subject) {
    return pattern(patterntext).matches(subject);
}
