// The one regular-expression rule: does a pattern typed by the user occur anywhere in a subject.
#pragma once

#include <memory>
#include <string>
#include <string_view>

// A pattern compiled once and tested against many subjects; it answers exactly as patternmatches.
class pattern {
public:
    explicit pattern(std::u16string_view text);
    ~pattern();
    pattern(const pattern&) = delete;
    pattern& operator=(const pattern&) = delete;

    bool usable() const;  // passed the length gate and compiled
    bool matches(std::u16string_view subject) const;
    bool matchesutf8(std::string_view subject) const;  // subject already in UTF-8

private:
    struct compiled;
    std::unique_ptr<compiled> code;
};

bool patternmatches(std::u16string_view patterntext, std::u16string_view subject);
