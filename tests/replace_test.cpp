// Batch replace: exact, left-to-right replacement of plantext, its refusals and the labels after them.
#include <gtest/gtest.h>

#include <string>

#include "records.h"
#include "replace.h"

namespace {

TEST(replaceall, exactlefttorightwithoutoverlap) {
    struct row {
        std::u16string_view text, find, with, expected;
    };
    const row rows[] = {
        {u"aaa", u"aa", u"b", u"ba"},     // resumes behind the match
        {u"aaaa", u"aa", u"b", u"bb"},
        {u"aaa", u"a", u"aa", u"aaaaaa"},  // the inserted text is not scanned again
        {u"abcabc", u"b", u"", u"acac"},   // an empty with-text deletes
        {u"abc", u"x", u"y", u"abc"},
        {u"Aa", u"A", u"b", u"ba"},        // case is exact
        {u"ＡA", u"A", u"b", u"Ａb"},      // so is width
        {u"a\\b\\c", u"\\", u"/", u"a/b/c"},
        {u"中文中", u"中", u"x", u"x文x"},
        {u"\U0001F600a", u"\xDE00", u"x", u"\xD83Dxa"},  // units, not characters
        {u"", u"a", u"b", u""},
        {u"abc", u"", u"x", u"abc"},       // an empty find text changes nothing
        {u"abc", u"abc", u"", u""},
    };
    for (const row& r : rows) EXPECT_EQ(replaceall(r.text, r.find, r.with), r.expected) << (&r - rows);
}

class replace : public ::testing::Test, public planbench {
protected:
    void SetUp() override {
        h.boxes[control::planfullpath] = false;
        h.boxes[control::labelfullpath] = false;
        collect({{u"/p/aaa.txt", 1}, {u"/p/Abc", 0}, {u"/p/中文 a.txt", 1}});
        renderplan(s);
    }
    void run(std::u16string_view find, std::u16string_view with) {
        h.edits[control::findtext] = find;
        h.edits[control::replacetext] = with;
        batchreplace(s);
    }
    // A hand edit in the editor that keeps the lines: the first line becomes "typed".
    void edit() {
        h.editor->send(SCI_SETTARGETRANGE, 0, h.editor->send(SCI_GETLINEENDPOSITION, 0));
        h.editor->send(SCI_REPLACETARGET, static_cast<std::uintptr_t>(-1), reinterpret_cast<std::intptr_t>("typed"));
    }
};

TEST_F(replace, replacesthroughouttheplanandwritesitback) {
    run(u"a", u"_");
    EXPECT_EQ(h.editortext(), "___.txt\nAbc\n中文 _.txt");
    EXPECT_EQ(s.plantext.text(), u"___.txt\nAbc\n中文 _.txt");
    EXPECT_EQ(h.label(2), "[F]中文 a.txt");
    EXPECT_TRUE(h.notices.empty());
    // The next replacement starts from that result.
    run(u"_.txt", u".md");
    EXPECT_EQ(h.editortext(), "__.md\nAbc\n中文 .md");
    // A backslash is an ordinary character.
    run(u"Abc", u"x\\y");
    EXPECT_EQ(h.editortext(), "__.md\nx\\y\n中文 .md");
    EXPECT_TRUE(h.notices.empty());
}

TEST_F(replace, startsfromplantextsohandeditsandmarksaregone) {
    edit();
    h.editor->send(SCI_SETTARGETRANGE, h.editor->send(SCI_POSITIONFROMLINE, 1), h.editor->send(SCI_GETLINEENDPOSITION, 1));
    h.editor->send(SCI_REPLACETARGET, static_cast<std::uintptr_t>(-1), reinterpret_cast<std::intptr_t>("*"));
    run(u"nowhere", u"x");
    EXPECT_EQ(h.editortext(), "aaa.txt\nAbc\n中文 a.txt");
    EXPECT_EQ(h.lines(), 3);
    EXPECT_TRUE(h.notices.empty());
}

TEST_F(replace, refusedtextsleavethetextandrewritethelabels) {
    const std::u16string_view refusal = u"用于替换的字符串中有违规字符。";
    // A line break would change the number of plan lines: refused like the six.
    const std::u16string_view bad[] = {u"*", u"<", u">", u"?", u"|", u":", u"\n", u"\r", u"\r\nX"};
    edit();
    std::size_t notices = 0;
    for (std::u16string_view c : bad) {
        for (bool infind : {true, false}) {
            const std::u16string text = u"a" + std::u16string(c);
            // Each refusal relabels by the box as it is now; the plan lines keep their form.
            h.boxes[control::labelfullpath] = !h.boxes[control::labelfullpath];
            run(infind ? text : u"a", infind ? u"b" : text);
            ASSERT_EQ(h.notices.size(), ++notices);
            EXPECT_EQ(h.notices.back(), refusal);
            EXPECT_EQ(h.editortext(), "typed\nAbc\n中文 a.txt");
            EXPECT_EQ(s.plantext.text(), u"aaa.txt\nAbc\n中文 a.txt");
            EXPECT_EQ(h.label(1), h.boxes[control::labelfullpath] ? "[D]/p/Abc" : "[D]Abc");
        }
    }
    // An empty find text is refused with the same words; an empty with-text is fine.
    run(u"", u"b");
    EXPECT_EQ(h.notices.back(), refusal);
    EXPECT_EQ(h.editortext(), "typed\nAbc\n中文 a.txt");
    const std::size_t before = h.notices.size();
    run(u".txt", u"");
    EXPECT_EQ(h.notices.size(), before);
    EXPECT_EQ(h.editortext(), "aaa\nAbc\n中文 a");
}

// Counts how often the find and with edits are read.
class countinghost : public testhost {
public:
    std::u16string text(control edit) override {
        if (edit == control::findtext || edit == control::replacetext) ++reads;
        return testhost::text(edit);
    }
    int reads = 0;
};

TEST(replacechecks, alistthatdoesnotfittouchesnothing) {
    countinghost h;
    session s(h);
    h.boxes[control::labelfullpath] = false;
    h.boxes[control::planfullpath] = false;
    h.edits[control::findtext] = u"a";
    h.edits[control::replacetext] = u"b";
    s.showlist.append(record(u"/p/a1"));
    s.showlist.append(record(u"/p/a2"));
    renderplan(s);
    // A line too many (Enter at the end), a line too few, CR LF and a line too many. A label of our
    // own on the first line shows whether anything rewrote the labels.
    for (const char* editor : {"a1\na2\n", "a1", "a1\r\na2\r\nx"}) {
        h.seteditortext(editor);
        h.editor->send(SCI_MARGINSETTEXT, 0, reinterpret_cast<std::intptr_t>("mine"));
        h.boxes[control::labelfullpath] = !h.boxes[control::labelfullpath];
        batchreplace(s);
        EXPECT_EQ(h.notices.back(), linecountnotice);
        EXPECT_EQ(h.notices.back(),
                  u"修改后的重命名清单文件数与原清单文件数不一致，\r\n您可能删除或多增加了行，请【修改】或点击【重置】按钮重置相关内容。");
        EXPECT_EQ(h.editortext(), editor);
        EXPECT_EQ(s.plantext.text(), u"a1\na2");
        EXPECT_EQ(h.label(0), "mine");
    }
    EXPECT_EQ(h.reads, 0);

    // An empty list: the notice without "！", nothing else.
    s.showlist.clear();
    h.seteditortext("a1\na2");
    h.editor->send(SCI_MARGINSETTEXT, 0, reinterpret_cast<std::intptr_t>("mine"));
    batchreplace(s);
    EXPECT_EQ(h.notices.back(), nolistnotice);
    EXPECT_EQ(h.notices.back(), u"无可显示的文件(夹)列表\r\n请确认您选择/拖放文件[夹]是否成功或筛选条件是否正常？");
    EXPECT_EQ(h.editortext(), "a1\na2");
    EXPECT_EQ(h.label(0), "mine");
    EXPECT_EQ(h.reads, 0);
    EXPECT_EQ(h.notices.size(), 4u);
}

}  // namespace
