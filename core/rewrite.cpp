// Find and replace in the plan: the rule (plain text or PCRE2 over UTF-16, and the replacement's
// template), its run over one line, and the command that runs it over the plan in the editor.
#include "rewrite.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <Scintilla.h>

#include "lineedits.h"
#include "meter.h"
#include "pattern.h"
#include "plan.h"
#include "platform.h"

namespace {
// What a replacement is made of, in order.
enum class tok {
    text,      // literal text: pool[at, at + size)
    group,     // the text a group matched (0: the whole match)
    counter,   // ${n}, width digits, zeros in front
    name,      // the item's name without its extension
    ext,       // its extension
    folder,    // the name of the folder it lies in
    date,      // a date of the item, format in pool[at, at + size)
    upper,     // \U: upper case from here
    lower,     // \L: lower case from here
    endcase,   // \E: case as it comes again
    upperone,  // \u: the next character upper case
    lowerone,  // \l: the next character lower case
};

struct piece {
    tok kind = tok::text;
    std::size_t at = 0, size = 0;
    std::uint32_t group = 0;
    std::size_t width = 0;
    datesource source = datesource::modified;
};

bool high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// How many characters (not units) the first units of a text make, for messages about a position.
std::size_t characters(std::u16string_view text, std::size_t units) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < units && i < text.size(); ++i) {
        if (high(text[i]) && i + 1 < text.size() && low(text[i + 1])) ++i;
        ++n;
    }
    return n;
}

std::u16string number(std::size_t n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// "（第 N 个字符）" for a position in a text typed by the user; the first character is 1.
std::u16string where(std::u16string_view text, std::size_t units) {
    return u"（第 " + number(std::max<std::size_t>(characters(text, units), 1)) + u" 个字符）";
}

bool wordstart(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
bool wordunit(char16_t c) { return wordstart(c) || (c >= u'0' && c <= u'9'); }
bool digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The date formats a replacement understands: the same on every system and in every locale.
constexpr std::u16string_view dateletters = u"Yymd HMS%";

void appenddate(std::u16string& out, std::u16string_view format, const plat::datetime& d) {
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        switch (format[++i]) {
        case u'Y': appendnumber(out, d.year, 4); break;
        case u'y': appendnumber(out, d.year % 100, 2); break;
        case u'm': appendnumber(out, d.month, 2); break;
        case u'd': appendnumber(out, d.day, 2); break;
        case u'H': appendnumber(out, d.hour, 2); break;
        case u'M': appendnumber(out, d.minute, 2); break;
        case u'S': appendnumber(out, d.second, 2); break;
        default: out += format[i]; break;  // "%%"
        }
    }
}
}  // namespace

struct rewriterule::compiled {
    rewriteoptions options;
    std::u16string error;
    std::u16string find;  // plain text
    pcre2_code_16* code = nullptr;
    pcre2_match_data_16* data = nullptr;
    pcre2_match_context_16* context = nullptr;
    pcre2_jit_stack_16* stack = nullptr;
    std::uint32_t groups = 0;  // capturing groups of the expression
    std::vector<piece> pieces;
    std::u16string pool;
    bool items = false;  // a token asks for the line's item
    bool dates = false;  // a token asks for its date
    bool cases = false;  // a case change is asked for somewhere

    ~compiled() {
        if (stack) pcre2_jit_stack_free_16(stack);
        if (context) pcre2_match_context_free_16(context);
        if (data) pcre2_match_data_free_16(data);
        if (code) pcre2_code_free_16(code);
    }

    bool compileexpression(std::u16string_view text, bool usejit);
    bool compiletemplate(std::u16string_view with);
    struct templatereader;
    // The group of that name in the expression; 0 when there is none (0 is never a named group).
    std::uint32_t namedgroup(std::u16string_view name) const;
    // A match at or after pos: its start and end; 0 none, -1 the search gave up.
    int next(std::u16string_view subject, std::size_t pos, bool afterempty, std::size_t& start, std::size_t& end) const;
    std::u16string_view group(std::u16string_view subject, std::uint32_t g, std::size_t start, std::size_t end) const;
};

bool rewriterule::compiled::compileexpression(std::u16string_view text, bool usejit) {
    int code16 = 0;
    PCRE2_SIZE offset = 0;
    // Lines may hold bytes of names that are not UTF-8 (as lone surrogates): the search goes round
    // them, and they stay as they are.
    code = pcre2_compile_16(reinterpret_cast<PCRE2_SPTR16>(text.data()), text.size(), PCRE2_UTF | PCRE2_MATCH_INVALID_UTF,
                            &code16, &offset, nullptr);
    if (!code) {
        PCRE2_UCHAR16 message[256] = {};
        pcre2_get_error_message_16(code16, message, sizeof message / sizeof message[0]);
        error = u"正则表达式有误：" + std::u16string(reinterpret_cast<const char16_t*>(message)) + where(text, offset);
        return false;
    }
    pcre2_pattern_info_16(code, PCRE2_INFO_CAPTURECOUNT, &groups);
    data = pcre2_match_data_create_from_pattern_16(code, nullptr);
    context = pcre2_match_context_create_16(nullptr);
    if (!data || !context) {
        error = u"内存不足。";
        return false;
    }
    pcre2_set_match_limit_16(context, patternlimits::matchlimit);
    pcre2_set_heap_limit_16(context, patternlimits::heaplimitkib);
    if (usejit && pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE) == 0) {
        stack = pcre2_jit_stack_create_16(patternlimits::jitstackstart, patternlimits::jitstackmax, nullptr);
        if (stack) pcre2_jit_stack_assign_16(context, nullptr, stack);
    }
    return true;
}

std::uint32_t rewriterule::compiled::namedgroup(std::u16string_view name) const {
    if (!code) return 0;
    std::uint32_t count = 0, size = 0;
    PCRE2_SPTR16 table = nullptr;
    pcre2_pattern_info_16(code, PCRE2_INFO_NAMECOUNT, &count);
    pcre2_pattern_info_16(code, PCRE2_INFO_NAMEENTRYSIZE, &size);
    pcre2_pattern_info_16(code, PCRE2_INFO_NAMETABLE, &table);
    // Each entry: the group's number in one unit, then its name ending in a NUL.
    for (std::uint32_t k = 0; k < count; ++k) {
        const PCRE2_SPTR16 entry = table + k * size;
        const std::u16string_view entryname(reinterpret_cast<const char16_t*>(entry + 1));
        if (entryname == name) return entry[0];
    }
    return 0;
}

// Reads a replacement into the rule's pieces, one escape, "$" token or run of plain text at a time;
// the first fault ends it with a sentence for the user.
struct rewriterule::compiled::templatereader {
    compiled& c;
    std::u16string_view with;

    bool fail(const std::u16string& text, std::size_t at) {
        c.error = u"替换内容有误：" + text + where(with, at + 1);
        return false;
    }

    void literal(std::u16string_view text) {
        if (text.empty()) return;
        std::vector<piece>& pieces = c.pieces;
        if (!pieces.empty() && pieces.back().kind == tok::text && pieces.back().at + pieces.back().size == c.pool.size()) {
            pieces.back().size += text.size();
        } else {
            pieces.push_back({tok::text, c.pool.size(), text.size()});
        }
        c.pool += text;
    }

    bool counter(std::u16string_view arg, bool hasarg, std::size_t at) {
        std::size_t width = 0;
        for (const char16_t d : arg) {
            if (!digit(d) || width > 100) return fail(u"“${n:…}”中的宽度须是数字，如 ${n:04}。", at);
            width = width * 10 + (d - u'0');
        }
        if (hasarg && arg.empty()) return fail(u"“${n:…}”中的宽度须是数字，如 ${n:04}。", at);
        piece p{tok::counter};
        p.width = width;
        c.pieces.push_back(p);
        return true;
    }

    // A date in the user's own format; the year, month and day when none is given.
    bool date(std::u16string_view arg, bool hasarg, std::size_t at) {
        const std::u16string_view format = hasarg ? arg : u"%Y-%m-%d";
        for (std::size_t i = 0; i < format.size(); ++i) {
            if (format[i] != u'%') continue;
            if (i + 1 >= format.size() || format[i + 1] == u' ' || dateletters.find(format[i + 1]) == std::u16string_view::npos)
                return fail(u"日期格式中的“%" + std::u16string(format.substr(i + 1, 1)) + u"”无法识别（可用 %Y %y %m %d %H %M %S %%）。",
                            at);
            ++i;
        }
        c.pieces.push_back({tok::date, c.pool.size(), format.size(), 0, 0, datesource::modified});
        c.pool += format;
        c.items = c.dates = true;
        return true;
    }

    // A token named in a replacement: a group of that name first (the user named it in this very
    // expression), then the program's own tokens.
    bool named(std::u16string_view key, std::u16string_view arg, bool hasarg, std::size_t at) {
        if (const std::uint32_t g = c.namedgroup(key); g != 0) {
            if (hasarg) return fail(u"组“" + std::u16string(key) + u"”后不能带“:”。", at);
            c.pieces.push_back({tok::group, 0, 0, g});
            return true;
        }
        if (key == u"n") return counter(arg, hasarg, at);
        if (key == u"mtime") return date(arg, hasarg, at);
        const tok kinds[] = {tok::name, tok::ext, tok::folder};
        const std::u16string_view words[] = {u"name", u"ext", u"folder"};
        for (std::size_t k = 0; k < 3; ++k) {
            if (key != words[k]) continue;
            if (hasarg) return fail(u"“${" + std::u16string(key) + u"}”不带“:”。", at);
            c.pieces.push_back({kinds[k]});
            c.items = true;
            return true;
        }
        return fail(u"表达式中没有名为“" + std::u16string(key) + u"”的组。", at);
    }

    bool numbered(std::u16string_view digits, std::size_t at) {
        std::uint32_t g = 0;
        for (const char16_t d : digits) {
            g = g * 10 + (d - u'0');
            if (g > 65535) break;
        }
        if (g > c.groups) return fail(u"表达式中没有第 " + std::u16string(digits) + u" 组。", at);
        c.pieces.push_back({tok::group, 0, 0, g});
        return true;
    }

    // A backslash at i: a case change, an escaped "\" or "$", or itself (paths and names hold
    // backslashes). Gives where reading goes on.
    std::size_t escape(std::size_t i) {
        const char16_t e = with[i + 1];
        const tok kinds[] = {tok::upper, tok::lower, tok::endcase, tok::upperone, tok::lowerone};
        const std::u16string_view letters = u"ULEul";
        if (const std::size_t k = letters.find(e); k != std::u16string_view::npos) {
            c.pieces.push_back({kinds[k]});
            c.cases = true;
        } else if (e == u'\\' || e == u'$') {
            literal(with.substr(i + 1, 1));
        } else {
            literal(with.substr(i, 1));
            return i + 1;
        }
        return i + 2;
    }

    // "${...}" at i, closing at close.
    bool braced(std::size_t i, std::size_t close) {
        const std::u16string_view inside = with.substr(i + 2, close - i - 2);
        const std::size_t colon = inside.find(u':');
        const std::u16string_view key = inside.substr(0, colon);
        const bool hasarg = colon != std::u16string_view::npos;
        const std::u16string_view arg = hasarg ? inside.substr(colon + 1) : std::u16string_view();
        if (key.empty()) return fail(u"“${}”中须写组号或名称。", i);
        if (!std::all_of(key.begin(), key.end(), digit)) return named(key, arg, hasarg, i);
        if (hasarg) return fail(u"组号后不能带“:”。", i);
        return numbered(key, i);
    }

    // A "$" at i: what follows it says what it stands for. Gives where reading goes on, or npos
    // on a fault.
    std::size_t dollar(std::size_t i) {
        constexpr std::size_t fault = std::u16string_view::npos;
        const auto alone = [&] {
            fail(u"单独的“$”后须跟组号或名称；“$$”表示 $ 本身。", i);
            return fault;
        };
        if (i + 1 >= with.size()) return alone();
        const char16_t d = with[i + 1];
        if (d == u'$') {
            literal(u"$");
            return i + 2;
        }
        if (d == u'&') {
            c.pieces.push_back({tok::group, 0, 0, 0});
            return i + 2;
        }
        if (digit(d) || wordstart(d)) {
            std::size_t end = i + 1;
            while (end < with.size() && (digit(d) ? digit(with[end]) : wordunit(with[end]))) ++end;
            const std::u16string_view word = with.substr(i + 1, end - i - 1);
            const bool ok = digit(d) ? numbered(word, i) : named(word, {}, false, i);
            return ok ? end : fault;
        }
        if (d != u'{') return alone();
        const std::size_t close = with.find(u'}', i + 2);
        if (close == std::u16string_view::npos) {
            fail(u"“${”缺少与之配对的“}”。", i);
            return fault;
        }
        return braced(i, close) ? close + 1 : fault;
    }

    bool read() {
        std::size_t i = 0;
        while (i < with.size()) {
            const char16_t u = with[i];
            if (u == u'\\' && i + 1 < with.size()) {
                i = escape(i);
            } else if (u == u'$') {
                i = dollar(i);
                if (i == std::u16string_view::npos) return false;
            } else {
                const std::size_t stop = std::min(with.find_first_of(u"\\$", i + 1), with.size());
                literal(with.substr(i, stop - i));
                i = stop;
            }
        }
        return true;
    }
};

bool rewriterule::compiled::compiletemplate(std::u16string_view with) { return templatereader{*this, with}.read(); }

int rewriterule::compiled::next(std::u16string_view subject, std::size_t pos, bool afterempty, std::size_t& start,
                                std::size_t& end) const {
    if (!code) {
        const std::size_t at = subject.find(find, pos);
        if (at == std::u16string_view::npos) return 0;
        start = at;
        end = at + find.size();
        return 1;
    }
    const auto search = [&](std::size_t from, std::uint32_t options) {
        int rc = pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(subject.data()), subject.size(), from, options, data, context);
        // A JIT stack too small for this subject is no answer: the interpreter searches again.
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
            rc = pcre2_match_16(code, reinterpret_cast<PCRE2_SPTR16>(subject.data()), subject.size(), from,
                                options | PCRE2_NO_JIT, data, context);
        return rc;
    };
    int rc = PCRE2_ERROR_NOMATCH;
    if (afterempty) {
        // After an empty match, a match that is not empty may start at the same place; otherwise
        // the search moves on by one character, as every engine's global replace does.
        rc = search(pos, PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED);
        if (rc == PCRE2_ERROR_NOMATCH) {
            if (pos >= subject.size()) return 0;
            pos += high(subject[pos]) && pos + 1 < subject.size() && low(subject[pos + 1]) ? 2 : 1;
        }
    }
    if (rc == PCRE2_ERROR_NOMATCH) rc = search(pos, 0);
    if (rc == PCRE2_ERROR_NOMATCH) return 0;
    if (rc < 0) return -1;
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer_16(data);
    // \K may put a match's start after its end, or before where the search began.
    if (v[1] < v[0] || v[0] < pos) return -1;
    start = v[0];
    end = v[1];
    return 1;
}

std::u16string_view rewriterule::compiled::group(std::u16string_view subject, std::uint32_t g, std::size_t start,
                                                 std::size_t end) const {
    if (g == 0) return subject.substr(start, end - start);
    if (!code) return {};
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer_16(data);
    // A group that took no part in the match gives nothing.
    if (g >= pcre2_get_ovector_count_16(data) || v[2 * g] == PCRE2_UNSET) return {};
    return subject.substr(v[2 * g], v[2 * g + 1] - v[2 * g]);
}

rewriterule::rewriterule(std::u16string_view find, std::u16string_view with, const rewriteoptions& options, bool usejit)
    : code(std::make_unique<compiled>()) {
    code->options = options;
    if (find.empty()) {
        code->error = u"请输入要查找的内容。";
        return;
    }
    if (options.regex) {
        if (!code->compileexpression(find, usejit)) return;
    } else {
        code->find.assign(find);
    }
    if (!code->compiletemplate(with)) code->pieces.clear();
}

rewriterule::~rewriterule() = default;

const std::u16string& rewriterule::error() const { return code->error; }
const rewriteoptions& rewriterule::options() const { return code->options; }
bool rewriterule::needsitems() const { return code->items || code->options.perfolder; }

namespace {
// Case changes asked for while a replacement is written: one for the next character, one until
// \E.
struct casestate {
    int one = 0;   // 1 upper, -1 lower, 0 none
    int mode = 0;
};

void emit(std::u16string& out, std::u16string_view text, casestate& c) {
    const std::size_t from = out.size();
    out += text;
    if (text.empty() || (c.one == 0 && c.mode == 0)) return;
    std::size_t rest = from;
    if (c.one != 0) {
        const std::size_t first = high(out[from]) && from + 1 < out.size() && low(out[from + 1]) ? 2 : 1;
        plat::changecase(out, from, from + first, c.one > 0);
        c.one = 0;
        rest = from + first;
    }
    if (c.mode != 0) plat::changecase(out, rest, out.size(), c.mode > 0);
}

std::u16string_view stem(const itemfacts& item) {
    if (item.ext.empty()) return item.name;
    return item.name.substr(0, item.name.size() - std::min(item.name.size(), item.ext.size() + 1));
}

// The name of the folder an item lies in: the last part of its path before its own name.
std::u16string_view foldername(std::u16string_view url) {
    std::u16string_view dir = plat::dirpart(url);
    while (!dir.empty() && plat::isseparator(dir.back())) dir.remove_suffix(1);
    return plat::namepart(dir);
}
}  // namespace

lineresult rewriterule::apply(std::u16string_view line, std::int64_t counter, const itemfacts& item, std::u16string& out) const {
    out.clear();
    if (!usable()) return lineresult::unchanged;
    const compiled& c = *code;
    const auto [begin, end] = c.options.namepart ? namescope(line, item.folder) : std::pair<std::size_t, std::size_t>(0, line.size());
    const std::u16string_view subject = line.substr(begin, end - begin);
    // The date is looked up once for the line, and only when the replacement asks for it.
    bool dated = false;
    bool undated = false;
    plat::datetime date;
    std::size_t copied = 0, pos = 0;
    bool afterempty = false;
    bool matched = false;
    out.append(line.substr(0, begin));
    for (;;) {
        std::size_t mstart = 0, mend = 0;
        const int found = c.next(subject, pos, afterempty, mstart, mend);
        if (found < 0) return out.clear(), lineresult::failed;
        if (found == 0) break;
        matched = true;
        out.append(subject.substr(copied, mstart - copied));
        casestate cs;
        for (const piece& p : c.pieces) {
            switch (p.kind) {
            case tok::text: emit(out, std::u16string_view(c.pool).substr(p.at, p.size), cs); break;
            case tok::group: emit(out, c.group(subject, p.group, mstart, mend), cs); break;
            case tok::counter: {
                std::u16string digits;
                appendnumber(digits, counter, p.width);
                emit(out, digits, cs);
                break;
            }
            case tok::name: emit(out, stem(item), cs); break;
            case tok::ext: emit(out, item.ext, cs); break;
            case tok::folder: emit(out, foldername(item.url), cs); break;
            case tok::date: {
                if (!dated) {
                    dated = true;
                    undated = item.url.empty() || !plat::modifiedtime(item.url, date);
                }
                if (undated) return out.clear(), lineresult::failed;
                std::u16string text;
                appenddate(text, std::u16string_view(c.pool).substr(p.at, p.size), date);
                emit(out, text, cs);
                break;
            }
            case tok::upper: cs.mode = 1; break;
            case tok::lower: cs.mode = -1; break;
            case tok::endcase: cs.mode = 0; cs.one = 0; break;
            case tok::upperone: cs.one = 1; break;
            case tok::lowerone: cs.one = -1; break;
            }
        }
        copied = mend;
        afterempty = mstart == mend;
        pos = mend;
        if (pos > subject.size()) break;
    }
    if (!matched) {
        out.clear();
        return lineresult::unchanged;
    }
    out.append(subject.substr(copied));
    out.append(line.substr(end));
    // A line is one item: a result that would split it (or bring a NUL, where a read of the plan
    // stops) stays out of the plan.
    if (out.find_first_of(u"\r\n") != std::u16string::npos || std::count(out.begin(), out.end(), u'\0') != std::count(line.begin(), line.end(), u'\0'))
        return lineresult::refused;
    return out == line ? lineresult::kept : lineresult::changed;
}

rewritecount rewriteplan(session& s, const rewriterule& rule) {
    rewritecount count;
    if (!rule.usable()) return count;
    lineedits lines(s);
    if (rule.needsitems() && !itemsfit(s, lines)) {
        count.refusedplan = true;
        return count;
    }
    const rewriteoptions& o = rule.options();
    const std::vector<char> chosen = o.selected ? lines.selectedlines() : std::vector<char>();
    counters numbers(o.start, o.step, o.perfolder);
    std::u16string out;
    // Every line is worked out first, changing nothing, so that a stop leaves the editor as it was.
    meter m(s, stage::replace, lines.count());
    for (std::size_t i = 0; i < lines.count(); ++i) {
        if (m.stop(i)) {
            rewritecount stopped;
            stopped.stopped = true;
            return stopped;
        }
        if (o.selected && !chosen[i]) continue;
        std::int64_t& counter = numbers.of(o.perfolder ? lines.folder(i) : std::u16string_view());
        switch (rule.apply(lines.line(i), counter, lines.facts(i), out)) {
        case lineresult::unchanged: continue;
        case lineresult::failed:
            ++count.failed;
            continue;
        case lineresult::refused:
            if (count.refused++ == 0) count.firstrefused = i + 1;
            break;
        case lineresult::kept: break;
        case lineresult::changed:
            lines.change(i, out);
            ++count.changed;
            break;
        }
        numbers.advance(counter);
    }
    lines.write();
    return count;
}

std::u16string rewritereport(const rewritecount& count) {
    if (count.stopped) return u"已停止，清单未改。";
    if (count.refusedplan) return {};
    std::u16string text = count.changed == 0 ? u"没有行被替换。" : u"已替换 " + number(count.changed) + u" 行。";
    if (count.refused > 0)
        text += u"\r\n" + number(count.refused) + u" 行的结果含换行（一行只能是一个项目），未改，首个在第 " +
                number(count.firstrefused) + u" 行。";
    if (count.failed > 0)
        text += u"\r\n" + number(count.failed) + u" 行无法替换（匹配过于复杂，或读不到修改日期），未改。";
    return text;
}

bool rewriterule::find(std::u16string_view line, const itemfacts& item, bool after, std::size_t& start, std::size_t& end) const {
    if (!usable()) return false;
    const auto [begin, stop] = code->options.namepart ? namescope(line, item.folder) : std::pair<std::size_t, std::size_t>(0, line.size());
    const std::u16string_view subject = line.substr(begin, stop - begin);
    // The first match from start on; after: an empty match at start itself does not count, so that
    // "find next" from a caret always moves on.
    std::size_t pos = 0;
    bool afterempty = false;
    for (;;) {
        std::size_t a = 0, b = 0;
        if (code->next(subject, pos, afterempty, a, b) <= 0) return false;
        if (begin + a > start || (begin + a == start && (b > a || !after))) {
            start = begin + a;
            end = begin + b;
            return true;
        }
        afterempty = a == b;
        pos = b;
        if (pos > subject.size()) return false;
    }
}

bool findnext(session& s, const rewriterule& rule) {
    if (!rule.usable()) return false;
    host& ui = s.ui;
    // The editor's own bytes, read in place: a search that finds its match soon reads no more.
    const std::intptr_t length = ui.send(SCI_GETLENGTH);
    const char* text = reinterpret_cast<const char*>(ui.send(SCI_GETCHARACTERPOINTER));
    if (!text) return false;
    const std::size_t lines = static_cast<std::size_t>(ui.send(SCI_GETLINECOUNT));
    const std::intptr_t from = ui.send(SCI_GETSELECTIONEND);
    const std::size_t first = static_cast<std::size_t>(ui.send(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(from)));
    const bool fits = planfits(s, lines - 1);
    std::u16string line;
    for (std::size_t k = 0; k <= lines; ++k) {
        // Round the plan once, back to the caret's own line from its start.
        const std::size_t n = (first + k) % lines;
        const std::intptr_t linestart = ui.send(SCI_POSITIONFROMLINE, n);
        const std::intptr_t lineend = ui.send(SCI_GETLINEENDPOSITION, n);
        plat::namefrombytes(std::string_view(text + linestart, static_cast<std::size_t>(std::min(lineend, length) - linestart)), line);
        // The caret's column in units, on its own line the first time round.
        std::size_t start = 0;
        if (k == 0) start = plat::namefrombytes(std::string_view(text + linestart, static_cast<std::size_t>(from - linestart))).size();
        itemfacts item;
        if (fits) {
            const fileinfo& f = s.showlist[n];
            item = {f.url, f.filename(), f.extension(), f.type == 0};
        }
        std::size_t end = 0;
        if (!rule.find(line, item, k == 0, start, end)) continue;
        const std::intptr_t a = linestart + static_cast<std::intptr_t>(lineedits::spelledsize(std::u16string_view(line).substr(0, start)));
        const std::intptr_t b = linestart + static_cast<std::intptr_t>(lineedits::spelledsize(std::u16string_view(line).substr(0, end)));
        ui.send(SCI_SETSEL, static_cast<std::uintptr_t>(a), b);
        ui.send(SCI_SCROLLCARET);
        return true;
    }
    return false;
}
