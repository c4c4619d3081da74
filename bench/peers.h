// Which installed programs the benchmark times beside Quillory's renames, told from what they print.
#pragma once

#include <string_view>

// Whether "rename --version" printed by the Perl rename: Debian's package reports "File::Rename",
// older ones "perl"; util-linux's rename, which takes other arguments, reports "util-linux".
inline bool perlrename(std::string_view version) {
    const auto holds = [&](std::string_view word) {
        if (word.size() > version.size()) return false;
        for (std::size_t i = 0; i + word.size() <= version.size(); ++i) {
            bool same = true;
            for (std::size_t k = 0; k < word.size() && same; ++k) {
                char c = version[i + k];
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
                same = c == word[k];
            }
            if (same) return true;
        }
        return false;
    };
    return !holds("util-linux") && (holds("file::rename") || holds("perl"));
}
