// The plan document: rendering the records into the plan editor and reading the edited plan back.
#include "plan.h"

#include <algorithm>
#include <cstring>

#include <Scintilla.h>

#include "meter.h"
#include "platform.h"

const std::u16string_view emptylistnotice =
    u"无可显示的文件(夹)列表！\r\n请确认您选择/拖放文件[夹]是否成功或筛选条件是否正常？";
const std::u16string_view nolistnotice =
    u"无可显示的文件(夹)列表\r\n请确认您选择/拖放文件[夹]是否成功或筛选条件是否正常？";
const std::u16string_view linecountnotice =
    u"修改后的重命名清单文件数与原清单文件数不一致，\r\n您可能删除或多增加了行，请【修改】或点击【重置】按钮重置相关内容。";

namespace {
constexpr int planstyle = STYLE_DEFAULT;  // 32: the plan text
constexpr int labelstyle = 1;             // the margin labels
constexpr int labelmargin = 1;
}  // namespace

quietedits::quietedits(host& ui) : ui(ui), events(ui.send(SCI_GETMODEVENTMASK)) { ui.send(SCI_SETMODEVENTMASK, 0); }

quietedits::~quietedits() { ui.send(SCI_SETMODEVENTMASK, static_cast<std::uintptr_t>(events)); }

namespace {
// Each record added one line feed: any other line feed, or any carriage return, came from a text.
// Counted on the whole buffer at once, which is far quicker than a search per record. Then the
// line feeds at the end go.
template <typename text>
bool trimlines(text& joined, std::size_t records) {
    const bool split = static_cast<std::size_t>(std::count(joined.begin(), joined.end(), '\n')) != records ||
                       joined.find('\r') != text::npos;
    while (!joined.empty() && joined.back() == '\n') joined.pop_back();
    return split;
}
}  // namespace

std::u16string plantextof(const itemlist& list, bool fullpath, bool* splitlines) {
    std::size_t total = 0;
    for (const fileinfo& f : list) total += (fullpath ? f.url.size() : f.filename().size()) + 1;
    // One buffer for the whole plan: a million lines must not mean a million reallocations.
    std::u16string text;
    text.reserve(total);
    for (const fileinfo& f : list) {
        text += fullpath ? std::u16string_view(f.url) : f.filename();
        text += u'\n';
    }
    const bool split = trimlines(text, list.size());
    if (splitlines) *splitlines = split;
    return text;
}

void followurls(itemlist& list) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const fileinfo& f = list[i];
        // A record that was never renamed already has its folder as the start of its url: it is
        // left as it is, so a list that shares its records keeps sharing them. A path cut from the
        // url's own buffer at its start was cut at the url's folder (nothing cuts it elsewhere, and
        // a url is never changed in place), so that much is told without reading the url.
        if (!f.path.empty() && f.path.data() == f.url.data()) continue;
        const std::size_t length = plat::dirpart(f.url).size();
        if (length == 0 && f.path.empty()) continue;
        fileinfo& changed = list.edit(i);
        changed.path = changed.url.slice(0, length);
    }
}

void writerecords(session& s) {
    const drawingheld held(s.ui);
    followurls(s.showlist);
    const bool fullpath = s.ui.ticked(control::planfullpath);
    // The plan last written is let go first: a million lines are not held twice while the next
    // plan is built.
    s.plantext.clear();
    // The plan's length in units and in bytes; the bytes are not measured on past a text that UTF-8
    // cannot spell.
    std::size_t units = 0;
    std::size_t spelled = 0;
    for (const fileinfo& f : s.showlist) {
        const std::u16string_view t = fullpath ? std::u16string_view(f.url) : std::u16string_view(f.filename());
        units += t.size() + 1;
        const std::size_t size = plat::utf8size(t);
        if (size == std::u16string_view::npos) {
            spelled = size;
            break;
        }
        spelled += size + 1;
    }
    if (spelled != std::u16string_view::npos) {
        // The editor's bytes are written straight from the records into room of their exact size
        // and kept as the plan: no UTF-16 copy of it is made.
        std::string bytes(spelled, '\0');
        char* p = bytes.data();
        for (const fileinfo& f : s.showlist) {
            p = plat::putnamebytes(p, fullpath ? std::u16string_view(f.url) : std::u16string_view(f.filename()));
            *p++ = '\n';
        }
        const std::size_t joined = bytes.size();
        s.splitlines = trimlines(bytes, s.showlist.size());
        showplan(s, bytes.c_str());
        const std::size_t length = units - (joined - bytes.size());  // the line feeds trimmed
        s.plantext.assignbytes(std::move(bytes), length);
    } else {
        bool splitlines = false;
        std::u16string text = plantextof(s.showlist, fullpath, &splitlines);
        writeplan(s, std::move(text));
        s.splitlines = splitlines;
    }
    // Labels that show what the lines show are copied from the plan's bytes rather than converted
    // a second time, unless a text held a line break of its own.
    const std::string* bytes = s.plantext.spelled();
    if (bytes && !s.splitlines && s.ui.ticked(control::labelfullpath) == fullpath) {
        setmarginlabels(s, *bytes);
    } else {
        setmarginlabels(s);
    }
    settleplan(s);
}

void settleplan(session& s) { s.ui.send(SCI_SETSAVEPOINT); }

bool unapplied(session& s) { return s.ui.send(SCI_GETMODIFY) != 0; }

void renderplan(session& s) {
    if (s.showlist.empty()) {
        s.ui.notice(emptylistnotice);
        return;
    }
    writerecords(s);
}

void writeplan(session& s, std::u16string text) {
    s.plantext = std::move(text);
    // Names that are not valid UTF-8 go to the editor as their own bytes, so that readplan gives
    // back exactly the same text and an untouched line still equals its item's name.
    if (const std::string* bytes = s.plantext.spelled()) {
        showplan(s, bytes->c_str());
    } else {
        showplan(s, plat::namebytes(s.plantext.text()).c_str());
    }
}

void showplan(session& s, const char* bytes) {
    // The editor keeps no undo history of a plan the program writes: a million lines would be held
    // twice more (the text it replaced and its own copy), and an undo would only bring back lines
    // of another list, which no longer fit the records. The user's own edits are undone as ever.
    s.ui.send(SCI_SETUNDOCOLLECTION, 0);
    const drawingheld held(s.ui);
    s.ui.send(SCI_SETTEXT, 0, reinterpret_cast<std::intptr_t>(bytes));
    s.ui.send(SCI_EMPTYUNDOBUFFER);
    s.ui.send(SCI_SETUNDOCOLLECTION, 1);
    const std::intptr_t length = s.ui.send(SCI_GETLENGTH);
    s.ui.send(SCI_STARTSTYLING, 0, 0);
    s.ui.send(SCI_SETSTYLING, static_cast<std::uintptr_t>(length), planstyle);
    s.ui.send(SCI_SETMARGINSENSITIVEN, labelmargin, 1);
}

namespace {
// Gives each line its label: "[F]" or "[D]", then what put(label, record) appends.
template <typename maker>
void labellines(session& s, maker put) {
    const quietedits quiet(s.ui);
    // Every label has the one style: a line's margin style is 0 unless set, and the offset makes
    // it the labels' style, so that no second message per line is sent (a million lines each).
    s.ui.send(SCI_MARGINSETSTYLEOFFSET, labelstyle);
    std::string label;
    // Reported, never stopped: a plan whose labels stop halfway would belong to no list.
    meter m(s, stage::render, s.showlist.size());
    for (std::size_t i = 0; i < s.showlist.size(); ++i) {
        m.tell(i);
        const fileinfo& f = s.showlist[i];
        label.assign(f.type == 0 ? "[D]" : "[F]");
        put(label, f);
        s.ui.send(SCI_MARGINSETTEXT, i, reinterpret_cast<std::intptr_t>(label.c_str()));
    }
}
}  // namespace

void setmarginlabels(session& s) {
    const bool fullpath = s.ui.ticked(control::labelfullpath);
    labellines(s, [fullpath](std::string& label, const fileinfo& f) {
        plat::appendnamebytes(label, fullpath ? std::u16string_view(f.url) : std::u16string_view(f.filename()));
    });
}

void setmarginlabels(session& s, std::string_view lines) {
    // The line feeds at the end of the plan were trimmed: the lines of empty texts there are empty.
    labellines(s, [&lines](std::string& label, const fileinfo&) {
        const std::size_t end = std::min(lines.find('\n'), lines.size());
        label.append(lines.substr(0, end));
        lines.remove_prefix(std::min(end + 1, lines.size()));
    });
}

std::size_t readplan(session& s) {
    std::string bytes;
    bool valid = false;
    return readplan(s, bytes, valid);
}

std::size_t readplan(session& s, std::string& bytes, bool& valid) {
    const std::intptr_t length = s.ui.send(SCI_GETLENGTH);
    bytes.assign(static_cast<std::size_t>(length) + 1, '\0');
    s.ui.send(SCI_GETTEXT, bytes.size(), reinterpret_cast<std::intptr_t>(bytes.data()));
    // The text ends at its first NUL, as it always has.
    bytes.resize(std::strlen(bytes.c_str()));
    // Decoded into the buffer of the last read: a plan of a million lines is read by every
    // command, and fresh memory of that size costs more than the decoding.
    std::u16string& text = s.edittext;
    plat::namefrombytes(bytes, text);
    // "\r\n" becomes "\n", then every remaining "\r" does too: one pass in place gives the same
    // result. The same pass tells whether any byte was not valid UTF-8: only such a byte decodes
    // to a low surrogate U+DC80..U+DCFF without a high one before it.
    char16_t* const begin = text.data();
    const char16_t* in = begin;
    const char16_t* const end = begin + text.size();
    char16_t* out = begin;
    std::size_t linefeeds = 0;
    bool escapes = false;
    char16_t previous = 0;
    while (in != end) {
        const char16_t c = *in++;
        if (c == u'\r') {
            if (in != end && *in == u'\n') ++in;
            *out++ = u'\n';
            ++linefeeds;
        } else {
            if (c == u'\n') ++linefeeds;
            else if (c >= 0xDC80 && c <= 0xDCFF && !(previous >= 0xD800 && previous <= 0xDBFF)) escapes = true;
            *out++ = c;
        }
        previous = c;
    }
    text.resize(static_cast<std::size_t>(out - begin));
    valid = !escapes;
    return linefeeds;
}

std::u16string_view planline(std::u16string_view text, std::size_t n) {
    if (n < 1) return {};
    std::size_t start = 0;
    for (std::size_t k = 1; k < n; ++k) {
        const std::size_t lf = text.find(u'\n', start);
        if (lf == std::u16string_view::npos) return {};
        start = lf + 1;
    }
    const std::size_t end = text.find(u'\n', start);
    return text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
}

std::vector<std::u16string_view> planlines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    planlines(text, lines);
    return lines;
}

void planlines(std::u16string_view text, std::vector<std::u16string_view>& lines) {
    lines.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = text.find(u'\n', start);
        if (lf == std::u16string_view::npos) {
            lines.push_back(text.substr(start));
            return;
        }
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
}

bool planfits(const session& s, std::size_t linefeeds) {
    return !s.showlist.empty() && linefeeds == s.showlist.size() - 1;
}

bool readcheckedplan(session& s) {
    const std::size_t linefeeds = readplan(s);
    if (s.showlist.empty()) {
        s.ui.notice(nolistnotice);
        return false;
    }
    if (!planfits(s, linefeeds)) {
        s.ui.notice(linecountnotice);
        return false;
    }
    return true;
}
