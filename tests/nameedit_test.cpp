// The plan as a name editor: find and replace with groups, case changes, counters and the items'
// own facts, numbering and title case, through a real editor and its undo.
#include <gtest/gtest.h>

#ifdef _WIN32
#include "tree.h"
#else
#include <fcntl.h>
#include <sys/stat.h>

#include "tree.h"
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "lineedits.h"
#include "numbering.h"
#include "records.h"
#include "rewrite.h"
#include "textcase.h"

namespace {

std::string bytes(std::u16string_view text) { return plat::namebytes(text); }

// The rule over one line, as a row of a table says it; the result or, for a rule that does not
// compile, its message.
struct row {
    bool regex;
    std::u16string_view find, with, line, expected;
    lineresult result = lineresult::changed;
};

TEST(rewriterule, replacesasthetablesays) {
    constexpr auto changed = lineresult::changed;
    const row rows[] = {
        // Groups, numbered and named, the whole match, a dollar.
        {true, u"(\\d{4})(\\d{2})(\\d{2})", u"$1-$2-$3", u"IMG_20240101_123456.jpg", u"IMG_2024-01-01_123456.jpg"},
        {true, u"(?<y>\\d{4})-(?<m>\\d\\d)", u"${m}.${y}", u"2024-05 trip", u"05.2024 trip"},
        {true, u"(?<y>\\d{4})", u"$y!", u"x1999", u"x1999!"},
        {true, u"b+", u"[$0|$&]", u"abbc", u"a[bb|bb]c"},
        {true, u"a", u"$$", u"cat", u"c$t"},
        {true, u"(a)", u"${1}0", u"a", u"a0"},
        {true, u"(a)|(b)", u"[$2]", u"ab", u"[][b]"},  // a group that took no part gives nothing
        {true, u"(\\d)(\\d)(\\d)(\\d)(\\d)(\\d)(\\d)(\\d)(\\d)(\\d)", u"$10$1", u"0123456789", u"90"},
        // Case changes: until \E, the next character, both at once, beyond ASCII.
        {true, u"(\\w+) (\\w+)", u"\\U$1\\E $2", u"hello world", u"HELLO world"},
        {true, u"(\\w+)", u"\\u\\L$1", u"hELLO", u"Hello"},
        {true, u"(\\w+)", u"\\L\\u$1", u"hELLO", u"Hello"},
        {true, u"(\\w+)", u"\\l$1", u"ABC", u"aBC"},
        {true, u"(.+)", u"\\U$1", u"привет ä ß", u"ПРИВЕТ Ä ß"},  // ß has no one-letter capital
        {true, u"x", u"\\Uy-\\Ez", u"axb", u"aY-zb"},
        // Backslashes that start no case change are themselves: paths hold them.
        {true, u"a", u"C:\\new\\$\\\\", u"a", u"C:\\new$\\"},
        // Empty matches, as every engine's global replace makes them.
        {true, u"x*", u"-", u"abc", u"-a-b-c-"},
        {true, u"a*", u"-", u"baac", u"-b--c-"},
        {true, u"^", u"pre-", u"a.txt", u"pre-a.txt"},
        {true, u"$", u"-end", u"a.txt", u"a.txt-end"},
        {true, u"(?=b)", u"|", u"abab", u"a|ba|b"},
        // Lone surrogates (bytes of names that are not UTF-8) are searched round and kept.
        {true, u"b", u"B", u"a\xDC80" u"b.txt", u"a\xDC80" u"B.txt"},
        {true, u"(.)", u"[$1]", u"a\xDC80", u"[a]\xDC80"},
        {true, u"\\d+", u"#", u"\xDCFF" u"12\xDC80", u"\xDCFF#\xDC80"},
        {true, u"(\\S+)", u"\\U$1", u"a\xDC80" u"b", u"A\xDC80" u"B"},
        {true, u"😀(.)", u"$1😀", u"😀x", u"x😀"},
        // Plain text is found unit for unit: a dot is a dot.
        {false, u".", u"_", u"a.b.c", u"a_b_c"},
        {false, u"ab", u"<$0>", u"abab", u"<ab><ab>"},
        {false, u"a(", u"\\U$&", u"a(b", u"A(b"},
        // A line is one item: a result that would split it stays out.
        {true, u"a", u"x\ny", u"cat", u"", lineresult::refused},
        {false, u"a", u"x\ry", u"cat", u"", lineresult::refused},
        {true, u"z", u"q", u"cat", u"", lineresult::unchanged},
        {true, u"a", u"a", u"cat", u"cat", lineresult::kept},
        // The counter, with its width.
        {true, u"^", u"${n}-", u"a", u"7-a"},
        {true, u"^", u"${n:04}-", u"a", u"0007-a"},
        {true, u"^", u"${n:1}-", u"a", u"7-a"},
    };
    for (const row& r : rows) {
        rewriteoptions o;
        o.regex = r.regex;
        for (const bool jit : {true, false}) {
            const rewriterule rule(r.find, r.with, o, jit);
            ASSERT_TRUE(rule.usable()) << (&r - rows) << " " << bytes(rule.error());
            std::u16string out;
            EXPECT_EQ(rule.apply(r.line, 7, {}, out), r.result) << (&r - rows);
            if (r.result == changed || r.result == lineresult::kept) {
                EXPECT_EQ(bytes(out), bytes(r.expected)) << (&r - rows);
            }
        }
    }
}

TEST(rewriterule, sayswhyafindorareplacementcannotbeused) {
    struct bad {
        bool regex;
        std::u16string_view find, with, message;
    };
    const bad rows[] = {
        {true, u"a(", u"x", u"正则表达式有误："},
        {true, u"a(", u"x", u"（第 2 个字符）"},
        {true, u"中文[z-a]", u"x", u"（第 5 个字符）"},
        {true, u"", u"x", u"请输入要查找的内容。"},
        {false, u"", u"x", u"请输入要查找的内容。"},
        {true, u"(a)", u"$2", u"替换内容有误：表达式中没有第 2 组。（第 1 个字符）"},
        {false, u"a", u"$1", u"表达式中没有第 1 组。"},
        {true, u"a", u"xy${1", u"“${”缺少与之配对的“}”。（第 3 个字符）"},
        {true, u"a", u"${nope}", u"表达式中没有名为“nope”的组。"},
        {true, u"a", u"$nope", u"表达式中没有名为“nope”的组。"},
        {true, u"a", u"a$", u"单独的“$”"},
        {true, u"a", u"$ b", u"单独的“$”"},
        {true, u"a", u"${n:x}", u"宽度须是数字"},
        {true, u"a", u"${n:}", u"宽度须是数字"},
        {true, u"a", u"${mtime:%Y%Q}", u"日期格式中的“%Q”无法识别"},
        {true, u"a", u"${mtime:%}", u"无法识别"},
        {true, u"a", u"${name:x}", u"不带“:”"},
        {true, u"a", u"${}", u"须写组号或名称"},
    };
    for (const bad& r : rows) {
        rewriteoptions o;
        o.regex = r.regex;
        const rewriterule rule(r.find, r.with, o);
        EXPECT_FALSE(rule.usable()) << (&r - rows);
        EXPECT_NE(rule.error().find(r.message), std::u16string::npos) << (&r - rows) << " " << bytes(rule.error());
        std::u16string out;
        EXPECT_EQ(rule.apply(u"abc", 1, {}, out), lineresult::unchanged);
    }
    // A group of the expression's own goes before the program's token of the same name.
    rewriteoptions o;
    o.regex = true;
    const rewriterule named(u"(?<n>\\d+)", u"<${n}>", o);
    std::u16string out;
    EXPECT_EQ(named.apply(u"a12", 5, {}, out), lineresult::changed);
    EXPECT_EQ(out, u"a<12>");
}

TEST(rewriterule, namepartkeepsfoldersandextension) {
    rewriteoptions o;
    o.regex = true;
    o.namepart = true;
    const rewriterule upper(u".+", u"\\U$0", o);
    const rewriterule around(u"^|$", u"_", o);
    struct scoped {
        std::u16string_view line, upper, around;
        bool folder = false;
    };
    const std::u16string_view sep = plat::nativerules.join == u'/' ? u"/" : u"\\";
    const std::u16string p = u"p" + std::u16string(sep);
    const scoped rows[] = {
        {u"abc.txt", u"ABC.txt", u"_abc_.txt"},
        {u"a.b.c", u"A.B.c", u"_a.b_.c"},
        {u"x.", u"X.", u"_x_."},
        {u".hidden", u".HIDDEN", u"_.hidden_"},
        {u"a b.not ext", u"A B.NOT EXT", u"_a b.not ext_"},
        {u"v1.0", u"V1.0", u"_v1_.0"},
        {u"v1.0", u"V1.0", u"_v1.0_", true},  // a folder's name has no extension
    };
    std::u16string out;
    for (const scoped& r : rows) {
        const std::u16string line = p + std::u16string(r.line);
        itemfacts item;
        item.folder = r.folder;
        ASSERT_EQ(upper.apply(line, 1, item, out), lineresult::changed) << (&r - rows);
        EXPECT_EQ(bytes(out), bytes(p + std::u16string(r.upper))) << (&r - rows);
        ASSERT_EQ(around.apply(line, 1, item, out), lineresult::changed) << (&r - rows);
        EXPECT_EQ(bytes(out), bytes(p + std::u16string(r.around))) << (&r - rows);
    }
}

TEST(namescope, followsthepathrulesinunitsandinbytes) {
    const std::u16string_view lines[] = {
        u"abc.txt", u"a.b.c", u"x.", u".hidden", u"a b.not ext", u"v1.0", u"/p/q.r/name", u"/p/中文.名字",
        u"/p/\xDC80\xDCFF.\xDC81", u"😀.😀", u"", u"/", u"dir/", u"a\\b.c",
    };
    for (const std::u16string_view line : lines) {
        for (const bool folder : {false, true}) {
            const auto [begin, end] = namescope(line, folder);
            EXPECT_EQ(begin, line.size() - plat::namepart(line).size()) << bytes(line);
            const std::u16string_view ext = plat::extpart(line);
            EXPECT_EQ(end, folder || !ext.data() ? line.size() : line.size() - ext.size() - 1) << bytes(line);
            // The same places over the editor's bytes.
            const auto [b, e] = namescope(std::string_view(plat::namebytes(line)), folder);
            EXPECT_EQ(b, lineedits::spelledsize(line.substr(0, begin))) << bytes(line);
            EXPECT_EQ(e, lineedits::spelledsize(line.substr(0, end))) << bytes(line);
        }
    }
}

// Sets a file's modification time to the given seconds since 1970.
void settime(const std::string& path, std::int64_t seconds) {
#ifdef _WIN32
    const HANDLE h = CreateFileW(widepath(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    const std::uint64_t ticks = (static_cast<std::uint64_t>(seconds) + 11644473600ull) * 10000000ull;
    FILETIME t{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &t));
    CloseHandle(h);
#else
    const struct timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
#endif
}

TEST(rewriterule, itemtokensandthedateofeachitem) {
    tree t;
    t.file("Trip/photo.2.JPG");
    t.folder("Trip/album.d");
    // Noon of 5 March 2024 in UTC: the same day on every clock of the world but the farthest.
    settime(t.at("Trip/photo.2.JPG"), 1709640000);
    settime(t.at("Trip/album.d"), 1709640000);
    const fileinfo file = record(t.u("Trip/photo.2.JPG"), 1);
    const fileinfo folder = record(t.u("Trip/album.d"), 0);
    const itemfacts filefacts{file.url, file.filename(), file.extension(), false};
    const itemfacts folderfacts{folder.url, folder.filename(), folder.extension(), true};
    rewriteoptions o;
    o.regex = true;
    const rewriterule rule(u".+", u"${folder}-${name}-${mtime:%Y-%m-%d %%}-${mtime}.\\L${ext}", o);
    EXPECT_TRUE(rule.needsitems());
    std::u16string out;
    ASSERT_EQ(rule.apply(u"x", 1, filefacts, out), lineresult::changed) << bytes(rule.error());
    EXPECT_EQ(bytes(out), "Trip-photo.2-2024-03-05 %-2024-03-05.jpg");
    ASSERT_EQ(rule.apply(u"x", 1, folderfacts, out), lineresult::changed);
    EXPECT_EQ(bytes(out), "Trip-album.d-2024-03-05 %-2024-03-05.");
    // An item that is gone has no date: its line stays.
    const fileinfo gone = record(t.u("Trip/gone.jpg"), 1);
    EXPECT_EQ(rule.apply(u"x", 1, {gone.url, gone.filename(), gone.extension(), false}, out), lineresult::failed);
    // Without a date token no item is looked at, whether it exists or not.
    const rewriterule plain(u".+", u"${name}", o);
    EXPECT_EQ(plain.apply(u"x", 1, {gone.url, gone.filename(), gone.extension(), false}, out), lineresult::changed);
    EXPECT_EQ(out, u"gone");
    // A folder name holding a line break would split the line.
    const rewriterule infolder(u"^", u"${folder}/", o);
    EXPECT_EQ(infolder.apply(u"a", 1, {u"/p\nq/a", u"a", u"", false}, out), lineresult::refused);
}

TEST(titlecased, firstletterofeachwordupperandtherestlower) {
    struct pair {
        std::u16string_view text, expected;
    };
    const pair rows[] = {
        {u"hello wORLD", u"Hello World"},
        {u"my_file-name.txt", u"My_File-Name.Txt"},
        {u"it's l'été", u"It's L'été"},
        {u"2nd place", u"2nd Place"},
        {u"中文 abc　def", u"中文 Abc　Def"},
        {u"ÉCOLE élève", u"École Élève"},
        {u"a\xDC80" u"BC d", u"A\xDC80" u"bc D"},
        {u"", u""},
    };
    for (const pair& r : rows) EXPECT_EQ(bytes(titlecased(r.text)), bytes(r.expected)) << (&r - rows);
}

class nameedit : public ::testing::Test, public planbench {
protected:
    void SetUp() override {
        h.boxes[control::planfullpath] = false;
        h.boxes[control::labelfullpath] = false;
    }
    static rewriteoptions regex() {
        rewriteoptions o;
        o.regex = true;
        return o;
    }
    std::intptr_t linestart(int line) { return h.editor->send(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(line)); }
    std::string labels() {
        std::string all;
        for (int i = 0; i < h.lines(); ++i) all += h.label(i) + "|";
        return all;
    }
};

TEST_F(nameedit, replacestheplanasoneundostepandkeepsthelabels) {
    collect({{u"/p/IMG_20240101.jpg", 1}, {u"/p/notes.txt", 1}, {u"/p/IMG_20231231.jpg", 1}, {u"/p/中文 20200202", 0}});
    renderplan(s);
    const std::string before = h.editortext();
    const std::string labelled = labels();
    const rewriterule rule(u"(\\d{4})(\\d{2})(\\d{2})", u"$1-$2-$3", regex());
    const rewritecount count = rewriteplan(s, rule);
    EXPECT_EQ(count.changed, 3u);
    EXPECT_EQ(h.editortext(), "IMG_2024-01-01.jpg\nnotes.txt\nIMG_2023-12-31.jpg\n中文 2020-02-02");
    EXPECT_EQ(labels(), labelled);
    EXPECT_EQ(bytes(rewritereport(count)), "已替换 3 行。");
    EXPECT_TRUE(h.notices.empty());
    // One undo takes the whole command back; the plan as written keeps no undo history.
    h.editor->send(SCI_UNDO);
    EXPECT_EQ(h.editortext(), before);
    EXPECT_EQ(h.editor->send(SCI_CANUNDO), 0);
    EXPECT_EQ(labels(), labelled);
    h.editor->send(SCI_REDO);
    EXPECT_EQ(h.editortext(), "IMG_2024-01-01.jpg\nnotes.txt\nIMG_2023-12-31.jpg\n中文 2020-02-02");
}

TEST_F(nameedit, selectedlinesonlyandtheeditorsownlineends) {
    h.seteditortext("ab\r\nab\rab\nab");
    rewriteoptions o = regex();
    o.selected = true;
    const rewriterule rule(u"a", u"xyz", o);
    // A selection from inside line 1 to the very start of line 3 touches lines 1 and 2.
    h.editor->send(SCI_SETSEL, 1, linestart(2));
    EXPECT_EQ(rewriteplan(s, rule).changed, 2u);
    EXPECT_EQ(h.editortext(), "xyzb\r\nxyzb\rab\nab");
    // Several selections: each touches its own line.
    h.editor->send(SCI_SETMULTIPLESELECTION, 1);
    h.editor->send(SCI_SETSELECTION, linestart(0), linestart(0));
    h.editor->send(SCI_ADDSELECTION, linestart(3) + 1, linestart(3));
    const rewriterule back(u"xyz", u"a", o);
    EXPECT_EQ(rewriteplan(s, back).changed, 1u);
    EXPECT_EQ(h.editortext(), "ab\r\nxyzb\rab\nab");
    const rewriterule last(u"b$", u"B", o);
    EXPECT_EQ(rewriteplan(s, last).changed, 2u);
    EXPECT_EQ(h.editortext(), "aB\r\nxyzb\rab\naB");
}

TEST_F(nameedit, countersfollowfoldersandtheitemsnames) {
    h.boxes[control::planfullpath] = true;
    collect({{u"/a/x.jpg", 1}, {u"/a/sub/y.jpg", 1}, {u"/a/z.jpg", 1}, {u"/b/w.jpg", 1}, {u"/a/sub/v.png", 1}});
    renderplan(s);
    rewriteoptions o = regex();
    o.namepart = true;
    o.perfolder = true;
    o.start = 1;
    o.step = 1;
    const rewriterule rule(u".+", u"${folder}-${n:03}", o);
    EXPECT_EQ(rewriteplan(s, rule).changed, 5u);
    EXPECT_EQ(h.editortext(), "/a/a-001.jpg\n/a/sub/sub-001.jpg\n/a/a-002.jpg\n/b/b-001.jpg\n/a/sub/sub-002.png");
    // One counter for the whole plan, from 10 by 5, on the lines that match only.
    o.perfolder = false;
    o.start = 10;
    o.step = 5;
    h.editor->send(SCI_UNDO);
    const rewriterule whole(u"^[xzw]$", u"${n}", o);
    EXPECT_EQ(rewriteplan(s, whole).changed, 3u);
    EXPECT_EQ(h.editortext(), "/a/10.jpg\n/a/sub/y.jpg\n/a/15.jpg\n/b/20.jpg\n/a/sub/v.png");
}

TEST_F(nameedit, itemtokensneedaplanthatfitsthelist) {
    collect({{u"/p/a.txt", 1}, {u"/p/b.txt", 1}});
    renderplan(s);
    h.seteditortext("a.txt\nb.txt\nextra");
    const rewriterule rule(u"^", u"${name}", regex());
    const rewritecount count = rewriteplan(s, rule);
    EXPECT_TRUE(count.refusedplan);
    EXPECT_EQ(count.changed, 0u);
    EXPECT_EQ(h.editortext(), "a.txt\nb.txt\nextra");
    ASSERT_EQ(h.notices.size(), 1u);
    EXPECT_EQ(h.notices[0], linecountnotice);
    // A rule that needs no item works on any text.
    EXPECT_EQ(rewriteplan(s, rewriterule(u"x", u"X", regex())).changed, 3u);
    EXPECT_EQ(h.editortext(), "a.tXt\nb.tXt\neXtra");
}

TEST_F(nameedit, refusedlinesstayandarereported) {
    collect({{u"/p\nq/a.txt", 1}, {u"/r/b.txt", 1}, {u"/p\nq/c.txt", 1}});
    renderplan(s);  // names only: the folder's line break is in no line
    const rewriterule rule(u"^", u"${folder}_", regex());
    const rewritecount count = rewriteplan(s, rule);
    EXPECT_EQ(count.changed, 1u);
    EXPECT_EQ(count.refused, 2u);
    EXPECT_EQ(count.firstrefused, 1u);
    EXPECT_EQ(h.editortext(), "a.txt\nr_b.txt\nc.txt");
    EXPECT_EQ(bytes(rewritereport(count)), "已替换 1 行。\r\n2 行的结果含换行（一行只能是一个项目），未改，首个在第 1 行。");
}

TEST_F(nameedit, namesthatarenottextkeeptheirbytes) {
    collect({{u"/p/a\xDC80" u"b.txt", 1}, {u"/p/\xDCFF" u"12.txt", 1}});
    renderplan(s);
    EXPECT_EQ(h.editortext(), "a\x80" "b.txt\n\xFF" "12.txt");
    EXPECT_EQ(rewriteplan(s, rewriterule(u"[b\\d]+", u"\\U$0_", regex())).changed, 2u);
    EXPECT_EQ(h.editortext(), "a\x80" "B_.txt\n\xFF" "12_.txt");
}

TEST_F(nameedit, astopleavestheeditoruntouched) {
    collect({{u"/p/a1", 1}, {u"/p/a2", 1}, {u"/p/a3", 1}});
    renderplan(s);
    s.progressstep = 1;
    h.stopstage = stage::replace;
    h.stopat = 2;
    const rewritecount count = rewriteplan(s, rewriterule(u"a", u"b", regex()));
    EXPECT_TRUE(count.stopped);
    EXPECT_EQ(h.editortext(), "a1\na2\na3");
    EXPECT_EQ(h.editor->send(SCI_CANUNDO), 0);
}

TEST_F(nameedit, findnextselectseachmatchandwrapsround) {
    h.seteditortext("abc\r\nxbb\n中b");
    const rewriterule rule(u"b", u"", regex());
    std::vector<std::pair<std::intptr_t, std::intptr_t>> found;
    h.editor->send(SCI_SETSEL, 0, 0);
    for (int k = 0; k < 5; ++k) {
        ASSERT_TRUE(findnext(s, rule));
        found.emplace_back(h.editor->send(SCI_GETSELECTIONSTART), h.editor->send(SCI_GETSELECTIONEND));
    }
    const std::vector<std::pair<std::intptr_t, std::intptr_t>> expected = {{1, 2}, {6, 7}, {7, 8}, {12, 13}, {1, 2}};
    EXPECT_EQ(found, expected);
    // An empty match at the caret is passed over, so find next always moves on.
    const rewriterule start(u"^", u"", regex());
    h.editor->send(SCI_SETSEL, 0, 0);
    ASSERT_TRUE(findnext(s, start));
    EXPECT_EQ(h.editor->send(SCI_GETSELECTIONSTART), linestart(1));
    EXPECT_FALSE(findnext(s, rewriterule(u"q", u"", regex())));
}

TEST_F(nameedit, numberingatthecaretsofacolumn) {
    collect({{u"/p/10.jpg", 1}, {u"/p/20.jpg", 1}, {u"/q/30.jpg", 1}, {u"/q/40.jpg", 1}});
    renderplan(s);
    // A column from line 1 to line 4 over the second character (a rectangle is drawn in pixels:
    // digits are as wide as each other in every font).
    h.editor->send(SCI_SETRECTANGULARSELECTIONANCHOR, 1);
    h.editor->send(SCI_SETRECTANGULARSELECTIONCARET, linestart(3) + 2);
    ASSERT_EQ(h.editor->send(SCI_GETSELECTIONS), 4);
    numbering n;
    n.start = 9;
    n.width = 3;
    EXPECT_EQ(numberlines(s, n).changed, 4u);
    EXPECT_EQ(h.editortext(), "1009.jpg\n2010.jpg\n3011.jpg\n4012.jpg");
    // The carets stand behind the numbers: typing goes on at all of them.
    ASSERT_EQ(h.editor->send(SCI_GETSELECTIONS), 4);
    EXPECT_EQ(h.editor->send(SCI_GETSELECTIONNCARET, 2), linestart(2) + 4);
    h.editor->send(SCI_SETADDITIONALSELECTIONTYPING, 1);
    h.editor->send(SCI_REPLACESEL, 0, reinterpret_cast<std::intptr_t>("-"));
    h.editor->send(SCI_UNDO);
    h.editor->send(SCI_UNDO);
    EXPECT_EQ(h.editortext(), "10.jpg\n20.jpg\n30.jpg\n40.jpg");
    // Per folder, at carets made one by one in any order; a selection across lines is left.
    h.editor->send(SCI_SETMULTIPLESELECTION, 1);
    h.editor->send(SCI_SETSELECTION, linestart(3), linestart(3));
    h.editor->send(SCI_ADDSELECTION, linestart(0), linestart(0));
    h.editor->send(SCI_ADDSELECTION, linestart(2) + 1, linestart(1) + 1);
    n.start = 1;
    n.width = 0;
    n.perfolder = true;
    const rewritecount count = numberlines(s, n);
    EXPECT_EQ(count.changed, 2u);
    EXPECT_EQ(count.refused, 1u);
    EXPECT_EQ(h.editortext(), "110.jpg\n20.jpg\n30.jpg\n140.jpg");
}

TEST_F(nameedit, numberingbeforeandafterthenames) {
    h.boxes[control::planfullpath] = true;
    collect({{u"/p/a.jpg", 1}, {u"/p/b", 0}, {u"/q/c.d", 0}, {u"/p/e.tar", 1}});
    renderplan(s);
    numbering n;
    n.place = numberplace::back;
    n.selected = false;
    n.width = 2;
    n.perfolder = true;
    EXPECT_EQ(numberlines(s, n).changed, 4u);
    EXPECT_EQ(h.editortext(), "/p/a01.jpg\n/p/b02\n/q/c.d01\n/p/e03.tar");
    h.editor->send(SCI_UNDO);
    n.place = numberplace::front;
    n.selected = true;
    n.perfolder = false;
    n.start = 0;
    n.step = -1;
    h.editor->send(SCI_SETSEL, linestart(1), linestart(2) + 1);
    EXPECT_EQ(numberlines(s, n).changed, 2u);
    EXPECT_EQ(h.editortext(), "/p/a.jpg\n/p/00b\n/q/-1c.d\n/p/e.tar");
}

// Numbering finds each line's name part in one pass over the editor's bytes: the same places as
// namescope over each line on its own, whatever the line ends.
TEST_F(nameedit, namespanfindsthesameplacesasnamescope) {
    const std::u16string_view lines[] = {
        u"abc.txt", u"a.b.c", u"x.", u".hidden", u"a b.not ext", u"v1.0", u"/p/q.r/name", u"/p/中文.名字",
        u"/p/\xDC80\xDCFF.\xDC81", u"😀.😀", u"", u"/", u"dir/", u"a\\b.c", u"p/.x", u"a.b c",
    };
    const char* const ends[] = {"\n", "\r\n", "\r"};
    std::string text;
    for (std::size_t i = 0; i < std::size(lines); ++i) text += plat::namebytes(lines[i]) + ends[i % 3];
    h.seteditortext(text);
    for (const bool folder : {false, true}) {
        lineedits all(s);
        std::size_t start = 0;
        for (std::size_t i = 0; i < std::size(lines); ++i) {
            const std::string line = plat::namebytes(lines[i]);
            const auto [begin, end] = namescope(std::string_view(line), folder);
            EXPECT_EQ(all.namespan(i, folder), std::make_pair(start + begin, start + end)) << bytes(lines[i]);
            // Asked again, the line visited last gives the same.
            EXPECT_EQ(all.namespan(i, folder), std::make_pair(start + begin, start + end)) << bytes(lines[i]);
            start += line.size() + std::strlen(ends[i % 3]);
        }
    }
}

TEST(appendnumber, signzerosandwidth) {
    const struct {
        std::int64_t value;
        std::size_t width;
        const char* text;
    } rows[] = {
        {0, 0, "0"}, {7, 3, "007"}, {123, 2, "123"}, {-5, 4, "-005"}, {-5, 1, "-5"},
        {INT64_MIN, 0, "-9223372036854775808"}, {INT64_MAX, 0, "9223372036854775807"},
        {42, 25, "0000000000000000000000042"},
    };
    for (const auto& r : rows) {
        std::string out = "x";
        appendnumber(out, r.value, r.width);
        EXPECT_EQ(out, std::string("x") + r.text);
        std::u16string wide = u"x";
        appendnumber(wide, r.value, r.width);
        EXPECT_EQ(bytes(wide), std::string("x") + r.text);
        std::string room(std::max(r.width, numberroom), '?');
        EXPECT_EQ(std::string(room.data(), writenumber(room.data(), r.value, r.width)), r.text);
    }
    // One number after another: counting on by one through every carry, jumps, two counters taking
    // turns (numbering per folder), the sign and the largest value.
    std::vector<std::int64_t> values;
    for (std::int64_t v = -3; v <= 1100; ++v) values.push_back(v);
    for (const std::int64_t v : {5, 1, 6, 2, 7, 99, 9, 100, 10, 0}) values.push_back(v);
    values.push_back(INT64_MAX - 1);
    values.push_back(INT64_MAX);
    values.push_back(INT64_MIN);
    for (const std::size_t width : {0u, 1u, 3u, 25u}) {
        numbertext text(width);
        for (const std::int64_t v : values) {
            std::string expected;
            appendnumber(expected, v, width);
            ASSERT_EQ(text.of(v), expected) << v << " width " << width;
        }
    }
}

TEST_F(nameedit, titlecaseoverarectangleasoneundostep) {
    // A rectangle over the whole of both lines, however wide their letters are drawn: from the end
    // of the longer to the start of the shorter.
    h.seteditortext("hello world\nbig DAY\nx");
    h.editor->send(SCI_SETRECTANGULARSELECTIONANCHOR, 11);
    h.editor->send(SCI_SETRECTANGULARSELECTIONCARET, linestart(1));
    titlecase([this](unsigned int m, std::uintptr_t w, std::intptr_t l) { return h.editor->send(m, w, l); });
    EXPECT_EQ(h.editortext(), "Hello World\nBig Day\nx");
    EXPECT_EQ(h.editor->send(SCI_SELECTIONISRECTANGLE), 1);
    EXPECT_EQ(h.editor->send(SCI_GETSELECTIONS), 2);
    EXPECT_EQ(h.editor->send(SCI_GETSELECTIONNEND, 1) - h.editor->send(SCI_GETSELECTIONNSTART, 1), 7);
    h.editor->send(SCI_UNDO);
    EXPECT_EQ(h.editortext(), "hello world\nbig DAY\nx");
}

}  // namespace
