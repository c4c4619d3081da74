// The plan document in the real editor: rendering, labels, reading back and taking lines apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "plan.h"
#include "records.h"

namespace {

class plan : public ::testing::Test, public planbench {};

TEST_F(plan, rendersnamesorpathswithlabelsfollowingtheirownbox) {
    collect({{u"/x/y.txt", 1}, {u"/x/sub", 0}});
    struct mode {
        bool planfull, labelfull;
        const char* text;
        const char* label0;
        const char* label1;
    };
    const mode modes[] = {
        {false, false, "y.txt\nsub", "[F]y.txt", "[D]sub"},
        {false, true, "y.txt\nsub", "[F]/x/y.txt", "[D]/x/sub"},
        {true, false, "/x/y.txt\n/x/sub", "[F]y.txt", "[D]sub"},
        {true, true, "/x/y.txt\n/x/sub", "[F]/x/y.txt", "[D]/x/sub"},
    };
    for (const mode& m : modes) {
        h.boxes[control::planfullpath] = m.planfull;
        h.boxes[control::labelfullpath] = m.labelfull;
        renderplan(s);
        EXPECT_EQ(h.editortext(), m.text);
        EXPECT_EQ(h.label(0), m.label0);
        EXPECT_EQ(h.label(1), m.label1);
        EXPECT_EQ(h.labelstyle(0), 1);
        EXPECT_EQ(h.labelstyle(1), 1);
        EXPECT_EQ(plat::toutf8(s.plantext.text()), m.text);
    }
    EXPECT_TRUE(h.notices.empty());
    // The whole text is in the default style and the label margin reports clicks.
    const auto length = h.editor->send(SCI_GETLENGTH);
    for (std::intptr_t p = 0; p < length; ++p) EXPECT_EQ(h.editor->send(SCI_GETSTYLEAT, p), STYLE_DEFAULT);
    EXPECT_EQ(h.editor->send(SCI_GETMARGINSENSITIVEN, 1), 1);
}

// Every label spells its record's name or full path exactly, whichever way it is made: copied from
// the plan's line when the two show the same, converted from the record otherwise. The lists hold
// empty names at the end (the plan's last line feeds are trimmed), names whose characters take
// two to four bytes, a line feed inside a name, and a name that UTF-8 cannot spell.
TEST_F(plan, labelsspelltheirrecordswhatevertheplanholds) {
    const std::vector<std::vector<std::pair<std::u16string_view, int>>> lists = {
        {{u"/x/中文 \U0001F600.txt", 1}, {u"/x/é", 0}, {u"/", 0}, {u"/", 0}},
        {{u"/x/a\nb", 1}, {u"/x/c\rd", 1}, {u"/x/e", 1}, {u"/", 0}},
        {{u"/x/bad\xD800", 1}, {u"/x/ok", 0}, {u"/", 0}},
    };
    for (const auto& list : lists) {
        s.filelist.clear();
        for (const auto& [url, type] : list) s.filelist.append(record(url, type));
        s.showlist.copyfrom(s.filelist);
        for (const bool planfull : {false, true}) {
            for (const bool labelfull : {false, true}) {
                h.boxes[control::planfullpath] = planfull;
                h.boxes[control::labelfullpath] = labelfull;
                renderplan(s);
                for (std::size_t i = 0; i < list.size(); ++i) {
                    const fileinfo& f = s.showlist[i];
                    const std::string expected = (f.type == 0 ? "[D]" : "[F]") +
                                                 plat::namebytes(labelfull ? std::u16string_view(f.url) : f.filename());
                    EXPECT_EQ(h.label(i), expected) << plat::toutf8(list[0].first) << " " << planfull << labelfull << " line " << i;
                }
            }
        }
    }
}

// A plan the program writes leaves no undo behind (an undo would bring back another list's lines):
// neither the user's edits before it nor the write itself can be undone; edits after it can.
TEST_F(plan, awrittenplanleavesnoundo) {
    collect({{u"/x/a", 1}, {u"/x/b", 0}});
    renderplan(s);
    EXPECT_EQ(h.editor->send(SCI_CANUNDO), 0);
    h.editor->send(SCI_SETTARGETRANGE, 0, 4);
    h.editor->send(SCI_REPLACETARGET, static_cast<std::uintptr_t>(-1), reinterpret_cast<std::intptr_t>("edited"));
    writeplan(s, u"p\nq");
    EXPECT_EQ(h.editor->send(SCI_CANUNDO), 0);
    h.editor->send(SCI_SETTARGETRANGE, 0, 1);
    h.editor->send(SCI_REPLACETARGET, static_cast<std::uintptr_t>(-1), reinterpret_cast<std::intptr_t>("r"));
    EXPECT_EQ(h.editortext(), "r\nq");
    ASSERT_NE(h.editor->send(SCI_CANUNDO), 0);
    h.editor->send(SCI_UNDO);
    EXPECT_EQ(h.editortext(), "p\nq");
    EXPECT_EQ(h.editor->send(SCI_CANUNDO), 0);
}

TEST_F(plan, emptylistleaveseditorlabelsandplantextasbefore) {
    collect({{u"/x/a", 1}, {u"/x/b", 0}});
    renderplan(s);
    // A hand edit that keeps the lines (and so their labels).
    h.editor->send(SCI_SETTARGETRANGE, 0, 4);
    h.editor->send(SCI_REPLACETARGET, static_cast<std::uintptr_t>(-1), reinterpret_cast<std::intptr_t>("edited"));
    s.showlist.clear();
    h.boxes[control::labelfullpath] = false;
    h.boxes[control::planfullpath] = false;
    renderplan(s);
    ASSERT_EQ(h.notices.size(), 1u);
    EXPECT_EQ(h.notices[0], emptylistnotice);
    EXPECT_EQ(h.notices[0], u"无可显示的文件(夹)列表！\r\n请确认您选择/拖放文件[夹]是否成功或筛选条件是否正常？");
    EXPECT_EQ(h.editortext(), "edited\n/x/b");
    EXPECT_EQ(s.plantext.text(), u"/x/a\n/x/b");
    EXPECT_EQ(h.label(0), "[F]/x/a");
    EXPECT_EQ(h.label(1), "[D]/x/b");
}

TEST_F(plan, emptynamesgiveemptylinesandtrailingonesaretrimmed) {
    h.boxes[control::planfullpath] = false;
    // A single record with an empty name (the root) gives an empty plan, which fits a list of one.
    collect({{u"/", 0}});
    renderplan(s);
    EXPECT_EQ(h.editortext(), "");
    EXPECT_EQ(h.label(0), "[D]/");
    EXPECT_EQ(readplan(s), 0u);
    EXPECT_TRUE(planfits(s, 0));

    // Empty names at the end lose their line feeds with the rest: fewer lines than records.
    s.showlist.clear();
    s.showlist.append(record(u"/x/a"));
    s.showlist.append(record(u"/", 0));
    s.showlist.append(record(u"/", 0));
    renderplan(s);
    EXPECT_EQ(h.editortext(), "a");
    EXPECT_EQ(readplan(s), 0u);
    EXPECT_FALSE(planfits(s, 0));

    // An empty name in the middle keeps its line.
    s.showlist.clear();
    s.showlist.append(record(u"/x/a"));
    s.showlist.append(record(u"/", 0));
    s.showlist.append(record(u"/x/b"));
    renderplan(s);
    EXPECT_EQ(h.editortext(), "a\n\nb");
    EXPECT_TRUE(planfits(s, readplan(s)));
}

TEST_F(plan, readsbackeverylineendasalinefeed) {
    struct row {
        const char* editor;
        std::u16string_view edittext;
        std::size_t linefeeds;
    };
    const row rows[] = {
        {"", u"", 0},
        {"a", u"a", 0},
        {"a\nb", u"a\nb", 1},
        {"a\r\nb\r\nc", u"a\nb\nc", 2},
        {"a\rb", u"a\nb", 1},
        {"a\r\r\nb", u"a\n\nb", 2},
        {"a\n\rb", u"a\n\nb", 2},
        {"a\r\n", u"a\n", 1},
        {"\r\r", u"\n\n", 2},
        {"a\nb\n", u"a\nb\n", 2},
        // Each read replaces the last one whole, shorter or empty after a longer one.
        {"b", u"b", 0},
        {"", u"", 0},
    };
    for (const row& r : rows) {
        h.seteditortext(r.editor);
        EXPECT_EQ(readplan(s), r.linefeeds) << r.editor;
        EXPECT_EQ(s.edittext, r.edittext) << r.editor;
        // readplan counts what the editor counts.
        EXPECT_EQ(static_cast<int>(r.linefeeds) + 1, h.lines()) << r.editor;
    }
}

TEST_F(plan, afinallineenddoesnotfit) {
    collect({{u"/x/a", 1}, {u"/x/b", 1}});
    renderplan(s);
    EXPECT_TRUE(planfits(s, readplan(s)));
    h.seteditortext("a\nb\n");
    EXPECT_EQ(readplan(s), 2u);
    EXPECT_FALSE(planfits(s, 2));
    s.showlist.clear();
    EXPECT_FALSE(planfits(s, 0));
}

TEST_F(plan, nonasciiandundecodablenamesroundtrip) {
    // The last name holds the byte 0xFF, which is no UTF-8: it goes to the editor as that byte.
    const std::u16string odd = plat::namefrombytes("/x/b\xff.txt");
    collect({{u"/中文/名字.txt", 1}, {u"/x/\U0001F600 ÄÖ 한국", 0}, {odd, 1}});
    renderplan(s);
    EXPECT_EQ(h.editortext(), "/中文/名字.txt\n/x/\U0001F600 ÄÖ 한국\n/x/b\xff.txt");
    EXPECT_EQ(h.label(0), "[F]/中文/名字.txt");
    EXPECT_EQ(readplan(s), 2u);
    EXPECT_EQ(s.edittext, s.plantext);
    EXPECT_EQ(planline(s.edittext, 3), odd);
}

// The plan is kept as its UTF-8 bytes where they give it back unit for unit, else as it is.
TEST(keptplan, givesbackeverytextexactly) {
    struct row {
        std::u16string text;
        bool asbytes;
    };
    const row rows[] = {
        {u"", true},
        {u"/x/a.txt\n/x/b", true},
        {u"/中文/名字.txt\n/x/\U0001F600 ÄÖ 한국", true},
        {std::u16string(u"/x/a") + char16_t(0xD800) + u"b", false},              // a high surrogate alone
        {std::u16string(u"/x/a") + char16_t(0xDE00), false},                     // a low one alone, at the end
        {std::u16string(u"/x/") + char16_t(0xDCC3) + char16_t(0xDCA9), false},  // two escaped bytes that
                                                                                 // would read back as "é"
        {std::u16string(1, char16_t(0xD83D)), false},                            // half a pair, nothing after
    };
    for (const row& r : rows) {
        const keptplan kept(r.text);
        EXPECT_EQ(kept.text(), r.text);
        EXPECT_TRUE(kept == r.text);
        EXPECT_EQ(kept.size(), r.text.size());
        EXPECT_EQ(kept.empty(), r.text.empty());
        EXPECT_EQ(kept.spelled() != nullptr, r.asbytes) << plat::toutf8(r.text);
        if (kept.spelled()) {
            EXPECT_EQ(*kept.spelled(), plat::toutf8(r.text));
        }
    }
}

// Records whose names UTF-8 cannot spell are written as before: the kept plan is the text itself,
// and the editor gets namebytes of it.
TEST_F(plan, recordswithlonesurrogatesarekeptastheirtext) {
    const std::u16string lone = std::u16string(u"/x/a") + char16_t(0xD800) + u".txt";
    collect({{u"/x/b.txt", 1}, {lone, 1}});
    renderplan(s);
    EXPECT_EQ(s.plantext.text(), u"/x/b.txt\n" + lone);
    EXPECT_EQ(s.plantext.spelled(), nullptr);
    EXPECT_EQ(h.editortext(), plat::namebytes(s.plantext.text()));
    EXPECT_FALSE(s.splitlines);
    collect({{u"/x/b.txt", 1}, {u"/x/c", 0}});
    renderplan(s);
    EXPECT_EQ(s.plantext.text(), u"/x/b.txt\n/x/c");
    ASSERT_NE(s.plantext.spelled(), nullptr);
    EXPECT_EQ(h.editortext(), *s.plantext.spelled());
}

TEST(planline, boundsandemptylines) {
    const std::u16string_view text = u"one\n\nthree";
    struct row {
        std::size_t n;
        std::u16string_view line;
    };
    const row rows[] = {{0, u""}, {1, u"one"}, {2, u""}, {3, u"three"}, {4, u""}, {100, u""}};
    for (const row& r : rows) EXPECT_EQ(planline(text, r.n), r.line) << r.n;
    EXPECT_EQ(planline(u"", 1), u"");
    EXPECT_EQ(planline(u"a\n", 2), u"");
    EXPECT_EQ(planline(u"a\n", 1), u"a");

    // planlines gives the same lines, a text ending in a line feed included.
    for (std::u16string_view t : {text, std::u16string_view(u""), std::u16string_view(u"a\n"),
                                  std::u16string_view(u"\n\n")}) {
        const auto lines = planlines(t);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(std::count(t.begin(), t.end(), u'\n')) + 1);
        for (std::size_t n = 1; n <= lines.size(); ++n) EXPECT_EQ(lines[n - 1], planline(t, n));
    }
}

TEST(plantextof, joinsandtrimsinonebuffer) {
    itemlist list;
    EXPECT_EQ(plantextof(list, true), u"");
    list.append(record(u"/x/a"));
    list.append(record(u"/x/b", 0));
    EXPECT_EQ(plantextof(list, true), u"/x/a\n/x/b");
    EXPECT_EQ(plantextof(list, false), u"a\nb");
}

}  // namespace
