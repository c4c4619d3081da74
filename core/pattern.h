// The one regular-expression rule: does a pattern typed by the user occur anywhere in a subject.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The bounds every search of a pattern typed by the user runs within.
namespace patternlimits {
// A runaway pattern, (a+)+$ on a long run of a, gives up after this many steps.
inline constexpr std::uint32_t matchlimit = 10000000;
// The interpreter keeps its backtracking frames on the heap, a hundred bytes or so for each
// repetition still open: a group repeated over a name of 100,000 characters needs some tens of
// megabytes, a plan line of a megabyte a few hundred. Past this the search gives up instead of
// taking the machine's memory.
inline constexpr std::uint32_t heaplimitkib = 512 * 1024;
// The JIT keeps its backtracking on a stack of its own; 32 KiB (its default) would give up on a
// group repeated over a few thousand characters. Growing to the larger size covers names and paths
// of any real length; past it the interpreter takes over, whose heap limit is wider.
inline constexpr std::size_t jitstackstart = 32 * 1024;
inline constexpr std::size_t jitstackmax = 16 * 1024 * 1024;
}  // namespace patternlimits

// A pattern compiled once and tested against many subjects; it answers exactly as patternmatches.
// UTF-16 subjects are searched as they are; UTF-8 subjects (the editor's bytes) likewise.
class pattern {
public:
    // usejit false keeps to the interpreter: the answers are the same, only slower.
    explicit pattern(std::u16string_view text, bool usejit = true);
    ~pattern();
    pattern(const pattern&) = delete;
    pattern& operator=(const pattern&) = delete;

    bool usable() const;  // passed the length gate and compiled
    bool matches(std::u16string_view subject) const;
    bool matchesutf8(std::string_view subject) const;  // subject must be valid UTF-8

    // The search itself: 1 found; 0 not found, or nothing could match (the gate, a compile error,
    // an empty subject); -1 the search gave up (a match or heap limit, no memory). The answers
    // above are search() > 0.
    int search(std::u16string_view subject) const;
    // The same for a subject that the caller knows holds no surrogate outside a pair (see
    // whole()), so that one subject tested by two patterns is looked through once.
    int searchwhole(std::u16string_view subject) const;
    bool matcheswhole(std::u16string_view subject) const { return searchwhole(subject) > 0; }
    // Whether every surrogate of the text is part of a pair.
    static bool whole(std::u16string_view subject);
    int searchutf8(std::string_view subject) const;

private:
    struct compiled;
    std::unique_ptr<compiled> code;
};

bool patternmatches(std::u16string_view patterntext, std::u16string_view subject);
