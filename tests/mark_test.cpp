// Marking lines in the real editor: matching lines become "*" or "?", line ends and labels stay.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "mark.h"
#include "records.h"

namespace {

class mark : public ::testing::Test, public planbench {
protected:
    // Renders a plan of the given names (name mode) so that every line has its label.
    void render(std::initializer_list<std::u16string_view> names) {
        h.boxes[control::planfullpath] = false;
        h.boxes[control::labelfullpath] = true;
        s.showlist.clear();
        for (std::u16string_view name : names) s.showlist.append(record(u"/p/" + std::u16string(name)));
        renderplan(s);
    }
};

TEST_F(mark, matchinglinesbecomethemarkandlabelsstay) {
    render({u"a.tmp", u"b.txt", u"c.tmp"});
    const std::u16string plantext = s.plantext;
    marklines(s, u"\\.tmp$", u"*");
    EXPECT_EQ(h.editortext(), "*\nb.txt\n*");
    EXPECT_EQ(h.label(0), "[F]/p/a.tmp");
    EXPECT_EQ(h.label(2), "[F]/p/c.tmp");
    EXPECT_EQ(h.labelstyle(2), 1);
    // Only the editor changes; edittext keeps the text as read before the first mark.
    EXPECT_EQ(s.plantext.text(), plantext);
    EXPECT_EQ(s.edittext, u"a.tmp\nb.txt\nc.tmp");
    EXPECT_EQ(s.showlist.size(), 3u);
    EXPECT_TRUE(h.notices.empty());
}

TEST_F(mark, patternsagainsteditortexts) {
    struct row {
        std::u16string_view pattern;
        std::string before;
        std::string after;
    };
    const row rows[] = {
        {u".*", "a\n\nb\n", "*\n\n*\n"},                 // empty lines are never marked
        {u"abc", "xxabcxx\nab", "*\nab"},                // a match anywhere counts
        {u"^a", " a\na", " a\n*"},                        // a leading space is part of the line
        {u"\\.tmp$", "a.tmp\r\nb.txt\r\nc.tmp", "*\r\nb.txt\r\n*"},  // CR LF kept
        {u"\\.tmp$", "a.tmp\rb.tmp\r\r\nc", "*\r*\r\r\nc"},         // lone CR and CR CR LF kept
        {u"tmp", "中文.tmp\n日本.txt\n한국.tmp\n\U0001F600tmp", "*\n日本.txt\n*\n*"},  // byte positions past wide characters
        {u"^/d/", "/d/x\n/e/d/y\n/d/", "*\n/e/d/y\n*"},  // full paths are tested as full paths
        {u"*", "a*b\n*", "a*b\n*"},                       // one character: nothing
        {u"", "a\nb", "a\nb"},
        {u"a(", "a(\nb", "a(\nb"},                        // does not compile: nothing
        {u"..", "", ""},                                  // an empty editor is one empty line
        {u"(.)*x", std::string(20000, 'a') + "\nax", std::string(20000, 'a') + "\n*"},  // too deep: not marked
    };
    for (const row& r : rows) {
        h.seteditortext(r.before);
        marklines(s, r.pattern, u"*");
        EXPECT_EQ(h.editortext(), r.after) << r.before.substr(0, 40);
    }
    EXPECT_TRUE(h.notices.empty());
}

TEST_F(mark, marksaremarkedagainandturnedintooneanother) {
    render({u"a.tmp", u"b.txt", u"c.log"});
    marklines(s, u"\\.tmp$", u"*");
    marklines(s, u"\\.log$", u"?");
    EXPECT_EQ(h.editortext(), "*\nb.txt\n?");
    // A mark that matches again is written again: the text is the same.
    marklines(s, u"^\\*$", u"*");
    EXPECT_EQ(h.editortext(), "*\nb.txt\n?");
    // \* turns delete marks into skip marks, \? the other way round.
    marklines(s, u"\\*", u"?");
    EXPECT_EQ(h.editortext(), "?\nb.txt\n?");
    marklines(s, u"\\?", u"*");
    EXPECT_EQ(h.editortext(), "*\nb.txt\n*");
    EXPECT_EQ(h.label(1), "[F]/p/b.txt");
}

TEST_F(mark, linesaddedbyhandaremarkedtoo) {
    render({u"a.tmp"});
    h.seteditortext("a.tmp\nextra.tmp\n");
    marklines(s, u"tmp", u"*");
    EXPECT_EQ(h.editortext(), "*\n*\n");
}

TEST_F(mark, oneundotakesbackthewholecommand) {
    render({u"a.tmp", u"b.txt", u"c.tmp"});
    h.editor->send(SCI_EMPTYUNDOBUFFER);
    marklines(s, u"\\.tmp$", u"*");
    ASSERT_EQ(h.editortext(), "*\nb.txt\n*");
    h.editor->send(SCI_UNDO);
    EXPECT_EQ(h.editortext(), "a.tmp\nb.txt\nc.tmp");
    EXPECT_EQ(h.editor->send(SCI_CANUNDO), 0);
}

// By hand: QT_QPA_PLATFORM=offscreen quillory_tests --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_million*'
TEST_F(mark, editornotificationscomebackandinvalidbyteslinesaremarked) {
    // Marking silences the editor's modification events while it works; they must come back.
    const std::intptr_t events = h.send(SCI_GETMODEVENTMASK, 0, 0);
    // A line with a byte that is not UTF-8 takes the slower path; a line after it must still be
    // found at its own position.
    h.seteditortext("x\xff.tmp\r\nkeep\nlast.tmp");
    marklines(s, u"\\.tmp$", u"*");
    EXPECT_EQ(h.editortext(), "*\r\nkeep\n*");
    EXPECT_EQ(h.send(SCI_GETMODEVENTMASK, 0, 0), events);
    setmarginlabels(s);
    EXPECT_EQ(h.send(SCI_GETMODEVENTMASK, 0, 0), events);
}

TEST(markscale, DISABLED_millionlines) {
    testhost h;
    session s(h);
    std::string text;
    for (int i = 0; i < 1000000; ++i) {
        if (i) text += '\n';
        text += "/data/photos/img_" + std::to_string(i) + ((i % 2) ? ".jpg" : ".tmp");
    }
    h.seteditortext(text);
    const auto start = std::chrono::steady_clock::now();
    marklines(s, u"\\.tmp$", u"*");
    std::printf("mark 1,000,000 lines, half matching: %.2f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    EXPECT_EQ(h.lines(), 1000000);
    EXPECT_EQ(planline(s.edittext, 2), u"/data/photos/img_1.jpg");
}

}  // namespace
