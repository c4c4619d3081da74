// The journal's line format: a move written as one line of text, and read back.
#include "journal-line.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char hexdigits[] = "0123456789abcdef";

void appendhex(std::string& out, std::uint64_t n) {
    char buffer[16];
    int k = 0;
    do {
        buffer[k++] = hexdigits[n & 15];
        n >>= 4;
    } while (n);
    while (k) out.push_back(buffer[--k]);
}

int hexvalue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool readhex(std::string_view text, std::uint64_t& n) {
    if (text.empty() || text.size() > 16) return false;
    n = 0;
    for (const char c : text) {
        const int v = hexvalue(c);
        if (v < 0) return false;
        n = n << 4 | std::uint64_t(v);
    }
    return true;
}

bool surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// Whether each of the four 16-bit lanes holds a unit that goes into a journal as it is: printable
// ASCII other than "%" (0x20 to 0x7e). A lane is zero where (lane - 1) borrows from its top bit
// and the lane had none; every lane below 0x8000 keeps the borrows inside it.
bool plainlanes(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0001000100010001ull, tops = 0x8000800080008000ull;
    const auto zero = [&](std::uint64_t v) { return ((v - ones) & ~v & tops) != 0; };
    if (w & 0xff80ff80ff80ff80ull) return false;         // not ASCII
    if (((w - 0x20 * ones) & ~w & tops) != 0) return false;  // a control character
    return !zero(w ^ (0x7f * ones)) && !zero(w ^ (0x25 * ones));
}

void appendpath(std::string& out, std::u16string_view path) {
    // Most paths begin with plain ASCII, if they are not so throughout: those units go in as they
    // are, a byte each, without a look at what else they could be. They are tested four at a
    // time, as the four 16-bit lanes of one 64-bit number.
    const std::size_t at = out.size();
    out.resize(at + path.size());
    char* const to = out.data() + at;
    const char16_t* const from = path.data();
    std::size_t ascii = 0;
    for (; ascii + 4 <= path.size(); ascii += 4) {
        std::uint64_t w;
        std::memcpy(&w, from + ascii, sizeof w);
        if (!plainlanes(w)) break;
        for (int k = 0; k < 4; ++k) to[ascii + k] = static_cast<char>(from[ascii + k]);
    }
    for (; ascii < path.size(); ++ascii) {
        const char16_t u = from[ascii];
        if (u < 0x20 || u >= 0x7f || u == u'%') break;
        to[ascii] = static_cast<char>(u);
    }
    out.resize(at + ascii);
    std::size_t plain = ascii;  // start of the units not yet written
    const auto flush = [&](std::size_t upto) {
        if (upto > plain) plat::appendutf8(out, path.substr(plain, upto - plain));
        plain = upto;
    };
    for (std::size_t i = ascii; i < path.size(); ++i) {
        const char16_t u = path[i];
        if (u == u'%' || u < 0x20 || u == 0x7f) {
            flush(i);
            out.push_back('%');
            out.push_back(hexdigits[u >> 4]);
            out.push_back(hexdigits[u & 15]);
            plain = i + 1;
        } else if (surrogate(u)) {
            if (u <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 && path[i + 1] <= 0xDFFF) {
                ++i;  // a pair: one character, written as UTF-8
                continue;
            }
            // Half a pair (a name that is not UTF-8 on POSIX, a name Windows allows) has no UTF-8.
            flush(i);
            out += "%u";
            for (int shift = 12; shift >= 0; shift -= 4) out.push_back(hexdigits[(u >> shift) & 15]);
            plain = i + 1;
        }
    }
    flush(path.size());
}

bool readpath(std::string_view text, std::u16string& path) {
    path.clear();
    std::size_t plain = 0;
    const auto flush = [&](std::size_t upto) {
        if (upto == plain) return true;
        const std::string_view bytes = text.substr(plain, upto - plain);
        const std::u16string part = plat::fromutf8(bytes);
        // Damaged bytes are no path: a line that reads back as another path would undo wrongly.
        if (part.find(u'\ufffd') != std::u16string::npos && plat::toutf8(part) != bytes) return false;
        path += part;
        return true;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (!flush(i)) return false;
        std::uint64_t n = 0;
        if (i + 1 < text.size() && text[i + 1] == 'u') {
            if (!readhex(text.substr(i + 2, 4), n) || i + 6 > text.size()) return false;
            i += 5;
        } else {
            if (i + 3 > text.size() || !readhex(text.substr(i + 1, 2), n)) return false;
            i += 2;
        }
        path.push_back(char16_t(n));
        plain = i + 1;
    }
    return flush(text.size());
}

}  // namespace

namespace {
void appendid(std::string& out, const plat::itemid& id) {
    appendhex(out, id.dev);
    out.push_back(':');
    appendhex(out, id.ino);
    // The upper half of a 128-bit file ID (ReFS) is written only where there is one, so a journal
    // of POSIX moves reads as before.
    if (id.high != 0) {
        out.push_back(':');
        appendhex(out, id.high);
    }
}
}  // namespace

std::string idtext(const plat::itemid& id) {
    std::string out;
    appendid(out, id);
    return out;
}

bool idfromtext(std::string_view text, plat::itemid& id) {
    std::uint64_t* const fields[] = {&id.dev, &id.ino, &id.high};
    id.high = 0;
    std::size_t n = 0;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find(':', start);
        if (end == std::string_view::npos) end = text.size();
        std::uint64_t value = 0;
        if (!readhex(text.substr(start, end - start), value)) return false;
        if (n < std::size(fields)) *fields[n] = value;
        ++n;
        start = end + 1;
    }
    return n >= 2;
}

void appendjournalline(std::string& out, const journalmove& m) {
    appendjournalline(out, journalmoveview{m.type, m.id, m.before, m.after});
}

void appendjournalline(std::string& out, const journalmoveview& m) {
    out += m.type == 0 ? "D\t" : "F\t";
    appendid(out, m.id);
    out.push_back('\t');
    appendpath(out, m.before);
    out.push_back('\t');
    appendpath(out, m.after);
    out.push_back('\n');
}

std::vector<journalmove> readjournal(std::string_view bytes) {
    std::vector<journalmove> moves;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\n', start)) != std::string_view::npos; start = end + 1) {
        std::string_view line = bytes.substr(start, end - start);
        // A journal saved by an editor with CR LF line ends: a CR of a name is written "%0d".
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        std::string_view fields[4];
        std::size_t n = 0;
        for (std::size_t at = 0;; ++n) {
            const std::size_t tab = line.find('\t', at);
            if (n < 4) fields[n] = line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at);
            if (tab == std::string_view::npos) break;
            at = tab + 1;
        }
        if (n != 3) continue;  // four fields, no more
        journalmove m;
        if (fields[0] == "F") m.type = 1;
        else if (fields[0] == "D") m.type = 0;
        else continue;
        if (!idfromtext(fields[1], m.id) || !readpath(fields[2], m.before) || !readpath(fields[3], m.after) ||
            m.before.empty() || m.after.empty())
            continue;
        moves.push_back(std::move(m));
    }
    return moves;
}
