// The names a volume refuses, or that would name no item of their own there.
#include "names.h"

namespace {

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

// CON, PRN, AUX, NUL, COM0..COM9 and LPT0..LPT9, in any case, with anything after a dot: Windows
// opens the device instead of the file.
bool devicename(std::u16string_view name) {
    std::u16string_view stem = name.substr(0, name.find(u'.'));
    while (!stem.empty() && stem.back() == u' ') stem.remove_suffix(1);
    const auto is = [&](std::u16string_view word) {
        if (stem.size() != word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i)
            if (upper(stem[i]) != word[i]) return false;
        return true;
    };
    if (is(u"CON") || is(u"PRN") || is(u"AUX") || is(u"NUL")) return true;
    if (stem.size() != 4 || stem[3] < u'0' || stem[3] > u'9') return false;
    const std::u16string_view three = stem.substr(0, 3);
    const auto head = [&](std::u16string_view word) {
        return upper(three[0]) == word[0] && upper(three[1]) == word[1] && upper(three[2]) == word[2];
    };
    return head(u"COM") || head(u"LPT");
}

// The bytes of UTF-8 that the name takes on POSIX (a unit that stands for a byte of a name that
// is not UTF-8 takes that one byte).
std::size_t namebytesize(std::u16string_view name) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char16_t u = name[i];
        if (u < 0x80) n += 1;
        else if (u < 0x800) n += 2;
        else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 && name[i + 1] <= 0xDFFF) n += 4, ++i;
        else if (u >= 0xDC80 && u <= 0xDCFF) n += 1;
        else n += 3;
    }
    return n;
}

}  // namespace

namefault checkname(std::u16string_view name, const plat::namerules& volume, const plat::pathrules& rules) {
    if (name.empty()) return namefault::empty;
    if (name == u"." || name == u"..") return namefault::dots;
    // A unit takes at most three bytes of UTF-8 (a pair of them four): most names are too short
    // to be counted.
    const bool counted = !volume.unitlimit && name.size() * 3 > volume.longestname;
    const std::size_t length = counted ? namebytesize(name) : name.size();
    if (length > volume.longestname) return namefault::toolong;
    if (!volume.windowsnames) return namefault::none;
    for (const char16_t c : name) {
        if (c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*')
            return namefault::character;
        // A backslash is a character of a POSIX name, and one that Windows cannot hold.
        if (c == u'\\' && !rules.backslash) return namefault::character;
    }
    if (name.back() == u' ' || name.back() == u'.') return namefault::ending;
    if (devicename(name)) return namefault::device;
    return namefault::none;
}
