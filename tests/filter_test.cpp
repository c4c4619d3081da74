// Filtering: which records reach showlist for each combination of boxes, and what the editor shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "filter.h"
#include "records.h"

namespace {

class filter : public ::testing::Test, public planbench {
protected:
    void SetUp() override {
        // The root has an empty name, so its subject is empty while the full-path box is off.
        collect({{u"/", 0},
                 {u"/abc", 0},
                 {u"/abc/notes.md", 1},
                 {u"/abc/x.txt", 1},
                 {u"/abc/y.TXT", 1},
                 {u"/def", 0},
                 {u"/def/abcd.log", 1},
                 {u"/def/old.txt", 0},
                 {u"/def/中文.txt", 1}});
    }
    void set(bool includeon, std::u16string_view include, bool excludeon, std::u16string_view exclude, bool fullpath) {
        h.boxes[control::includeon] = includeon;
        h.edits[control::includepattern] = include;
        h.boxes[control::excludeon] = excludeon;
        h.edits[control::excludepattern] = exclude;
        h.boxes[control::filterfullpath] = fullpath;
    }
    std::vector<std::u16string> shown() const {
        std::vector<std::u16string> urls;
        for (const fileinfo& f : s.showlist) urls.push_back(f.url);
        return urls;
    }
};

TEST_F(filter, eachcombinationofboxes) {
    struct row {
        bool includeon;
        std::u16string_view include;
        bool excludeon;
        std::u16string_view exclude;
        bool fullpath;
        std::vector<std::u16string> expected;
    };
    const std::vector<std::u16string> all = {u"/",           u"/abc", u"/abc/notes.md", u"/abc/x.txt", u"/abc/y.TXT",
                                             u"/def",        u"/def/abcd.log", u"/def/old.txt", u"/def/中文.txt"};
    const row rows[] = {
        // Boxes off: everything, whatever the edits hold.
        {false, u"zzz", false, u".*", false, all},
        // Include alone, on names and on full paths.
        {true, u"abc", false, u"", false, {u"/abc", u"/def/abcd.log"}},
        {true, u"abc", false, u"", true, {u"/abc", u"/abc/notes.md", u"/abc/x.txt", u"/abc/y.TXT", u"/def/abcd.log"}},
        {true, u"^/def/", false, u"", true, {u"/def/abcd.log", u"/def/old.txt", u"/def/中文.txt"}},
        // An include pattern that can never match lets nothing through (no record is shown).
        {true, u".", false, u"", false, {}},
        {true, u"", false, u"", false, {}},
        {true, u"a(", false, u"", false, {}},
        // Exclude alone: folders are names like any other; the empty subject is never removed.
        {false, u"", true, u"\\.txt$", false, {u"/", u"/abc", u"/abc/notes.md", u"/abc/y.TXT", u"/def", u"/def/abcd.log"}},
        {false, u"", true, u".*", false, {u"/"}},
        {false, u"", true, u".*", true, {}},
        {false, u"", true, u"~", false, all},
        {false, u"", true, u"", false, all},
        // Both: the exclude test runs only on what the include test let through.
        {true, u"(?i)\\.txt$", true, u"^x", false, {u"/abc/y.TXT", u"/def/old.txt", u"/def/中文.txt"}},
        {true, u"^/abc", true, u"notes", true, {u"/abc", u"/abc/x.txt", u"/abc/y.TXT"}},
        // Without UCP a Chinese character is no word character.
        {true, u"^\\w+\\.txt$", false, u"", false, {u"/abc/x.txt", u"/def/old.txt"}},
    };
    for (const row& r : rows) {
        const std::string where = "row " + std::to_string(&r - rows);
        set(r.includeon, r.include, r.excludeon, r.exclude, r.fullpath);
        applyfilter(s);
        EXPECT_EQ(shown(), r.expected) << where;
        // A second run with the same settings gives the same list: the filter never accumulates.
        applyfilter(s);
        EXPECT_EQ(shown(), r.expected) << where;
        EXPECT_EQ(s.filelist.size(), all.size()) << where;
    }
}

// Names that were not UTF-8 hold their bytes as lone surrogates, which both patterns see as
// U+FFFD, alone or together; a surrogate pair is one character, and a lone surrogate in the
// folder's part of a url counts only where full paths are searched.
TEST_F(filter, namesthatwerenotutf8underbothpatterns) {
    collect({{u"/p/a\xDCFF.txt", 1}, {u"/p/b\xDCFF.txt", 1}, {u"/p/b.txt", 1}, {u"/p/b\xDCFF.log", 1},
             {u"/p/b\U0001F600.txt", 1}, {u"/q\xD800/c.txt", 1}});
    set(true, u"\uFFFD\\.txt$", true, u"^a", false);
    applyfilter(s);
    EXPECT_EQ(shown(), std::vector<std::u16string>{u"/p/b\xDCFF.txt"});
    set(false, u"", true, u"\uFFFD\\.", false);
    applyfilter(s);
    EXPECT_EQ(shown(), (std::vector<std::u16string>{u"/p/b.txt", u"/p/b\U0001F600.txt", u"/q\xD800/c.txt"}));
    set(true, u"^/.\uFFFD/|b\\x{1F600}\\.", false, u"", true);
    applyfilter(s);
    EXPECT_EQ(shown(), (std::vector<std::u16string>{u"/p/b\U0001F600.txt", u"/q\xD800/c.txt"}));
}

TEST_F(filter, rendersthenewlistanddiscardshandedits) {
    h.boxes[control::planfullpath] = false;
    h.boxes[control::labelfullpath] = false;
    set(true, u"\\.txt$", false, u"", false);
    applyfilter(s);
    EXPECT_EQ(h.editortext(), "x.txt\nold.txt\n中文.txt");
    EXPECT_EQ(h.label(1), "[D]old.txt");
    h.seteditortext("edited");
    set(false, u"\\.txt$", false, u"", false);  // the pattern stays in its edit but the box is off
    applyfilter(s);
    EXPECT_EQ(s.showlist.size(), s.filelist.size());
    EXPECT_EQ(h.editortext(), "\nabc\nnotes.md\nx.txt\ny.TXT\ndef\nabcd.log\nold.txt\n中文.txt");
    EXPECT_TRUE(h.notices.empty());
    // The copies are independent of the records they were made from.
    s.showlist.edit(3).renamed = 1;
    s.showlist.edit(3).newurl = u"/abc/z.txt";
    EXPECT_EQ(s.filelist[3].renamed, 0);
    EXPECT_EQ(s.filelist[3].newurl, u"");
}

TEST_F(filter, nothingpassingleavestheearlierplanwithonenotice) {
    set(false, u"", false, u"", true);
    applyfilter(s);
    const std::string before = h.editortext();
    const std::u16string plantext = s.plantext;
    set(true, u".", false, u"", false);
    applyfilter(s);
    EXPECT_TRUE(s.showlist.empty());
    ASSERT_EQ(h.notices.size(), 1u);
    EXPECT_EQ(h.notices[0], emptylistnotice);
    EXPECT_EQ(h.editortext(), before);
    EXPECT_EQ(h.label(2), "[F]/abc/notes.md");
    EXPECT_EQ(s.plantext.text(), plantext);
}

TEST_F(filter, emptyfilelistshowsthenoticetwice) {
    h.seteditortext("earlier plan");
    s.filelist.clear();
    s.showlist.clear();  // collection fills both lists together
    set(true, u"abc", false, u"", false);
    applyfilter(s);
    ASSERT_EQ(h.notices.size(), 2u);
    EXPECT_EQ(h.notices[0], emptylistnotice);
    EXPECT_EQ(h.notices[1], emptylistnotice);
    EXPECT_EQ(h.editortext(), "earlier plan");
}

// By hand: QT_QPA_PLATFORM=offscreen quillory_tests --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_million*'
TEST(filterscale, DISABLED_millionitems) {
    testhost h;
    session s(h);
    s.filelist.reserve(1000000);
    for (int i = 0; i < 1000000; ++i) {
        const std::u16string folder = u"/data/set" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u"/";
        const std::string n = std::to_string(i);
        std::u16string name(u"photo_");
        name.append(n.begin(), n.end());
        name += (i % 3) ? u".jpg" : u".txt";
        s.filelist.append(record(folder + name));
    }
    h.boxes[control::includeon] = true;
    h.edits[control::includepattern] = u"^photo_\\d+\\.(jpg|txt)$";
    h.boxes[control::excludeon] = true;
    h.edits[control::excludepattern] = u"5\\.";
    const auto start = std::chrono::steady_clock::now();
    applyfilter(s);
    const auto filtered = std::chrono::steady_clock::now();
    renderplan(s);  // the same render once more, to tell the filter's own share
    const auto rendered = std::chrono::steady_clock::now();
    std::printf("filter 1,000,000 items: %.2f s including the render (%zu shown); a render alone: %.2f s\n",
                std::chrono::duration<double>(filtered - start).count(), s.showlist.size(),
                std::chrono::duration<double>(rendered - filtered).count());
    EXPECT_EQ(s.showlist.size(), 900000u);
}

}  // namespace
