// The plan's lines read once for a command that changes some of them, and the changes written back
// as one undo step, each only over the part of its line that differs.
#include "lineedits.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include <Scintilla.h>

#include "meter.h"
#include "plan.h"
#include "platform.h"

namespace {
bool high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
}  // namespace

lineedits::lineedits(session& s) : s(s) {
    size = static_cast<std::size_t>(s.ui.send(SCI_GETLENGTH));
    text = reinterpret_cast<const char*>(s.ui.send(SCI_GETCHARACTERPOINTER));
    if (!text) size = 0;
    total = static_cast<std::size_t>(s.ui.send(SCI_GETLINECOUNT));
    fitting = !s.showlist.empty() && total == s.showlist.size();
}

void lineedits::seek(std::size_t i) {
    // On from the line visited last: its end, then line ends as the editor has them (CR LF, CR or
    // LF), one line each.
    const bool first = current == static_cast<std::size_t>(-1);
    std::size_t at = first ? 0 : end;
    std::size_t n = first ? 0 : current;
    while (n < i && at < size) {
        const char c = text[at++];
        if (c == '\r' && at < size && text[at] == '\n') ++at;
        if (c == '\r' || c == '\n') ++n;
    }
    current = i;
    start = at;
    converted = false;
}

namespace {
// Eight bytes tested at once. Names are mostly letters and digits, far above every byte a scan of a
// line stops at, so most words pass whole, and in the others only the bytes that matter are seen.
constexpr std::uint64_t ones = 0x0101010101010101ull;
constexpr std::uint64_t highs = ones * 0x80;
// Byte k of the text at bits 8k to 8k+7, whatever order the machine keeps bytes in.
std::uint64_t eightat(const char* p) {
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t turned = 0;
        for (int k = 0; k < 8; ++k) turned |= ((x >> (8 * k)) & 0xFF) << (8 * (7 - k));
        x = turned;
    }
    return x;
}
// The high bit of every byte of x that is below n (1 to 128), and no other bit.
std::uint64_t below(std::uint64_t x, unsigned n) { return ~(((x & ~highs) + ones * (128 - n)) | x) & highs; }
// The same for every byte equal to c.
std::uint64_t equal(std::uint64_t x, unsigned c) { return below(x ^ (ones * c), 1); }
}  // namespace

std::string_view lineedits::linebytes(std::size_t i) {
    if (i != current) {
        seek(i);
        std::size_t stop = start;
        while (stop + 8 <= size && below(eightat(text + stop), '\r' + 1) == 0) stop += 8;
        // Most bytes are far above CR and LF: one comparison passes them.
        while (stop < size && (static_cast<unsigned char>(text[stop]) > '\r' || (text[stop] != '\r' && text[stop] != '\n'))) ++stop;
        end = stop;
    }
    return {text + start, end - start};
}

std::pair<std::size_t, std::size_t> lineedits::namespan(std::size_t i, bool folder) {
    if (i == current) {
        const auto [begin, stop] = namescope(linebytes(i), folder);
        return {start + begin, start + stop};
    }
    seek(i);
    // One pass forward to the line's end, noting the last separator and the last dot or space
    // (after it): the places that namescope finds going back. Every byte above '/' but the
    // backslash is none of them, nor a line end: eight such bytes at a time are passed at once.
    const bool backslash = plat::nativerules.backslash;
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t separator = none, mark = none;
    std::size_t at = start;
    const auto look = [&](std::size_t k) {
        const char c = text[k];
        if (c == '\r' || c == '\n') return true;
        if (c == '/' || (backslash && c == '\\')) {
            separator = k;
        } else if (c == '.' || c == ' ') {
            mark = k;
        }
        return false;
    };
    for (bool ended = false; !ended;) {
        if (at + 8 > size) {
            while (at < size && !look(at)) ++at;
            break;
        }
        const std::uint64_t x = eightat(text + at);
        for (std::uint64_t seen = below(x, '/' + 1) | (backslash ? equal(x, '\\') : 0); seen != 0; seen &= seen - 1) {
            const std::size_t k = at + static_cast<std::size_t>(std::countr_zero(seen)) / 8;
            if (look(k)) {
                at = k;
                ended = true;
                break;
            }
        }
        if (!ended) at += 8;
    }
    end = at;
    const std::size_t begin = separator == none ? start : separator + 1;
    const bool dot = !folder && mark != none && (separator == none || mark > separator) && text[mark] == '.' && mark != begin;
    return {begin, dot ? mark : end};
}

std::u16string_view lineedits::line(std::size_t i) {
    const std::string_view bytes = linebytes(i);
    if (!converted) {
        plat::namefrombytes(bytes, buffer);
        converted = true;
    }
    return buffer;
}

itemfacts lineedits::facts(std::size_t i) const {
    if (!fitting || i >= s.showlist.size()) return {};
    const fileinfo& f = s.showlist[i];
    return {f.url, f.filename(), f.extension(), f.type == 0};
}

std::u16string_view lineedits::folder(std::size_t i) {
    if (fitting && i < s.showlist.size()) return plat::dirpart(s.showlist[i].url);
    return plat::dirpart(line(i));
}

std::vector<char> lineedits::selectedlines() const {
    std::vector<char> chosen(total, 0);
    const std::intptr_t n = s.ui.send(SCI_GETSELECTIONS);
    for (std::intptr_t k = 0; k < n; ++k) {
        const std::intptr_t start = s.ui.send(SCI_GETSELECTIONNSTART, static_cast<std::uintptr_t>(k));
        const std::intptr_t end = s.ui.send(SCI_GETSELECTIONNEND, static_cast<std::uintptr_t>(k));
        const std::intptr_t first = s.ui.send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(start));
        std::intptr_t last = s.ui.send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(end));
        // A selection of whole lines ends at the start of the next one, which it does not touch.
        if (last > first && s.ui.send(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(last)) == end) --last;
        for (std::intptr_t l = first; l <= last && static_cast<std::size_t>(l) < chosen.size(); ++l) chosen[static_cast<std::size_t>(l)] = 1;
    }
    return chosen;
}

std::size_t lineedits::spelledsize(std::u16string_view text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u < 0x80) {
            n += 1;
        } else if (u < 0x800) {
            n += 2;
        } else if (high(u) && i + 1 < text.size() && low(text[i + 1])) {
            n += 4;
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            n += 1;  // a byte of a name that is not UTF-8, given back as itself
        } else {
            n += 3;  // other lone surrogates become U+FFFD
        }
    }
    return n;
}

void lineedits::change(std::size_t i, std::u16string_view text) {
    // What a command over every line needs is there from its first change on, without growing
    // again and again; a command that changes nothing (or numbers lines, which keeps no changes)
    // asks for none of it.
    if (edits.empty()) {
        edits.reserve(total - std::min(total, i));
        pool.reserve(size - std::min(size, start));
    }
    const std::u16string_view old = line(i);
    // Only the part between what the two share at their start and at their end is written, never
    // half of a surrogate pair: the undo history holds no more than the change.
    const std::size_t most = std::min(old.size(), text.size());
    std::size_t prefix = 0;
    while (prefix < most && old[prefix] == text[prefix]) ++prefix;
    if (prefix > 0 && prefix < old.size() && high(old[prefix - 1])) --prefix;
    std::size_t suffix = 0;
    while (suffix < most - prefix && old[old.size() - 1 - suffix] == text[text.size() - 1 - suffix]) ++suffix;
    if (suffix > 0 && suffix < old.size() - prefix && low(old[old.size() - suffix])) --suffix;
    const std::size_t from = start + spelledsize(old.substr(0, prefix));
    const std::size_t to = from + spelledsize(old.substr(prefix, old.size() - suffix - prefix));
    const std::size_t at = pool.size();
    plat::appendnamebytes(pool, text.substr(prefix, text.size() - prefix - suffix));
    edits.push_back({from, to, at, pool.size() - at});
}

void lineedits::write() {
    writespans(s, edits.size(), [this](std::size_t k) {
        const edit& e = edits[k];
        return linespan{e.from, e.to, std::string_view(pool).substr(e.at, e.size)};
    });
}

void writespans(session& s, std::size_t count, const std::function<linespan(std::size_t k)>& get) {
    if (count == 0) return;
    const quietedits quiet(s.ui);
    // One undo step for the whole command, so that undo takes it back at once.
    s.ui.send(SCI_BEGINUNDOACTION);
    // A change stays inside its line, so where a line now starts is where it started plus what the
    // changes before it added or took away; the editor need not be asked.
    std::intptr_t shift = 0;
    meter m(s, stage::render, count);
    for (std::size_t k = 0; k < count; ++k) {
        m.tell(k);
        const linespan e = get(k);
        const std::intptr_t from = static_cast<std::intptr_t>(e.from) + shift;
        const std::intptr_t to = static_cast<std::intptr_t>(e.to) + shift;
        // A target replacement, also for an insertion: SCI_INSERTTEXT would collapse the
        // selections into one caret each time, and costs more.
        s.ui.send(SCI_SETTARGETRANGE, static_cast<std::uintptr_t>(from), to);
        s.ui.send(SCI_REPLACETARGET, e.bytes.size(), reinterpret_cast<std::intptr_t>(e.bytes.data()));
        shift += static_cast<std::intptr_t>(e.bytes.size()) - (to - from);
    }
    s.ui.send(SCI_ENDUNDOACTION);
}

bool itemsfit(session& s, const lineedits& lines) {
    if (lines.fits()) return true;
    s.ui.notice(s.showlist.empty() ? nolistnotice : linecountnotice);
    return false;
}

namespace {
// The digits go straight to their places, two at a time from the right: a number for each of a
// million lines costs no more than a few multiplications.
template <typename unit>
std::size_t writenumberto(unit* out, std::int64_t value, std::size_t width) {
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::uint64_t rest = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::size_t n = 1;
    for (std::uint64_t bound = 10; n < 20 && rest >= bound; bound *= 10) ++n;
    const std::size_t sign = value < 0 ? 1 : 0;
    const std::size_t total = std::max(width, n + sign);
    unit* at = out + total;
    while (rest >= 100) {
        const std::size_t k = static_cast<std::size_t>(rest % 100) * 2;
        rest /= 100;
        *--at = unit(pairs[k + 1]);
        *--at = unit(pairs[k]);
    }
    if (rest >= 10) {
        *--at = unit(pairs[rest * 2 + 1]);
        *--at = unit(pairs[rest * 2]);
    } else {
        *--at = unit('0' + rest);
    }
    while (at > out + sign) *--at = unit('0');
    if (sign) out[0] = unit('-');
    return total;
}

template <typename text>
void appendnumberto(text& out, std::int64_t value, std::size_t width) {
    const std::size_t at = out.size();
    out.resize(at + std::max<std::size_t>(width, numberroom));
    out.resize(at + writenumberto(out.data() + at, value, width));
}
}  // namespace

void appendnumber(std::u16string& out, std::int64_t value, std::size_t width) { appendnumberto(out, value, width); }
void appendnumber(std::string& out, std::int64_t value, std::size_t width) { appendnumberto(out, value, width); }
std::size_t writenumber(char* out, std::int64_t value, std::size_t width) { return writenumberto(out, value, width); }

std::string_view numbertext::of(std::int64_t value) {
    if (last >= 0 && last < std::numeric_limits<std::int64_t>::max() && value == last + 1) {
        // A digit below 9 takes the carry; all nines (no zero in front left to take it) make a
        // longer number, written out afresh.
        std::size_t k = size;
        while (k > 0 && room[k - 1] == '9') room[--k] = '0';
        if (k > 0) {
            ++room[k - 1];
            last = value;
            return {room.data(), size};
        }
    }
    size = writenumber(room.data(), value, width);
    last = value;
    return {room.data(), size};
}

namespace {
template <typename unit>
std::pair<std::size_t, std::size_t> scopeof(std::basic_string_view<unit> line, bool folder) {
    // One pass back from the end: the first dot, separator or space met decides the extension (a
    // dot that does not start the name starts it, and may leave it empty: the dot is kept all
    // the same); the first separator ends the name.
    const bool backslash = plat::nativerules.backslash;
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t dot = none;
    bool decided = folder;
    std::size_t k = line.size();
    for (; k > 0; --k) {
        const unit c = line[k - 1];
        if (c == unit('/') || (backslash && c == unit('\\'))) break;
        if (decided) continue;
        if (c == unit('.')) dot = k - 1;
        decided = c == unit('.') || c == unit(' ');
    }
    return {k, dot != none && dot != k ? dot : line.size()};
}
}  // namespace

std::pair<std::size_t, std::size_t> namescope(std::u16string_view line, bool folder) { return scopeof(line, folder); }
std::pair<std::size_t, std::size_t> namescope(std::string_view line, bool folder) { return scopeof(line, folder); }
