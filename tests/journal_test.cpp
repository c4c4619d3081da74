// The journal of a batch and its undo plan, on real folder trees with the real editor: batches
// taken back exactly, items changed since left alone, journals cut short by a crash, stopped
// batches, the undo of an undo, a journal that cannot be written, and the journal's own text.
#include <gtest/gtest.h>

#include <algorithm>

#include "apply.h"
#include "batch.h"
#include "disk.h"
#include "fixture.h"
#include "journal-keep.h"
#include "journal-line.h"
#include "plan.h"
#include "testhost.h"
#include "tree.h"
#include "undo.h"

namespace {

using scene = batchscene;

std::string lines(std::vector<std::string> paths, const tree& t) {
    std::string out;
    for (const std::string& p : paths) out += (out.empty() ? "" : "\n") + t.at(p);
    return out;
}

struct undocase {
    const char* name;
    std::vector<std::string> before;  // the tree
    std::vector<std::string> items;   // in the order of the plan
    std::string plan;
    std::size_t moves;                // moves in the journal
};

const undocase undocases[] = {
    {"renames", {"w/a.txt", "w/b.txt", "w/c.txt"}, {"w/a.txt", "w/b.txt", "w/c.txt"}, "x.txt\n?\nz.txt", 2},
    // b goes to c first, then a takes b's old name: the way back takes a back first.
    {"chain", {"w/a", "w/b"}, {"w/b", "w/a"}, "c\nb", 2},
    {"folderrenamedafteritemsinsideit", {"w/d/", "w/d/x", "w/d/y"}, {"w/d/x", "w/d/y", "w/d/"}, "x2\ny2\ne", 3},
    {"itemmovedintoafolderthenrenamed", {"w/a", "w/d/"}, {"w/a", "w/d/"}, "d/z\ne", 2},
    {"deletions", {"w/a", "w/d/", "w/d/x", "w/b"}, {"w/a", "w/d/", "w/b"}, "*\n*\nc", 3},
    {"itemmovedintoafolderthendeleted", {"w/a", "w/d/"}, {"w/a", "w/d/"}, "d/a\n*", 2},
    // The second move fails (b is there): only the first is in the journal and taken back.
    {"withafailure", {"w/a", "w/b"}, {"w/a", "w/b"}, "b\nc", 1},
};

class undotable : public testing::TestWithParam<undocase> {};

}  // namespace

TEST_P(undotable, theundoplanappliedgivesthediskasitwas) {
    const undocase& c = GetParam();
    scene sc;
    sc.make(c.before);
    const std::set<std::string> before = sc.disk();
    sc.batch(c.items, c.plan);
    const std::set<std::string> after = sc.disk();
    ASSERT_NE(after, before);
    ASSERT_EQ(sc.journals().size(), 1u);
    std::string text;
    ASSERT_TRUE(plat::readfile(sc.journals()[0], text));
    EXPECT_EQ(readjournal(text).size(), c.moves) << text;

    sc.h.notices.clear();
    sc.undo();
    EXPECT_EQ(sc.disk(), before);
    EXPECT_TRUE(sc.h.notices.empty());
    // Every line of the undo plan was a move, so the summary counts them all as renamed.
    ASSERT_FALSE(sc.h.questions.empty());
    EXPECT_NE(sc.h.questions.back().find(u"重命名成功" + plat::fromutf8(std::to_string(c.moves)) + u"项"),
              std::u16string::npos);
}

INSTANTIATE_TEST_SUITE_P(batches, undotable, testing::ValuesIn(undocases),
                         [](const testing::TestParamInfo<undocase>& i) { return std::string(i.param.name); });

TEST(undo, theplanshowstheitemswherethebatchleftthemandtheiroldpathsinreverseorder) {
    scene sc;
    sc.make({"w/a", "w/b"});
    sc.batch({"w/b", "w/a"}, "c\nb");
    ASSERT_TRUE(loadundo(sc.s, lastjournal(sc.t.u("data/journal"))));
    EXPECT_EQ(sc.plan(), lines({"w/a", "w/b"}, sc.t));
    ASSERT_EQ(sc.s.showlist.size(), 2u);
    EXPECT_EQ(sc.s.showlist[0].url, sc.t.u("w/b"));
    EXPECT_EQ(sc.s.showlist[1].url, sc.t.u("w/c"));
    EXPECT_EQ(sc.h.label(0), "[F]" + sc.t.at("w/b"));
    // Filtering starts from the same records, in the same order.
    EXPECT_EQ(sc.s.filelist.size(), 2u);
    EXPECT_EQ(sc.s.filelist[0].url, sc.t.u("w/b"));
}

TEST(undo, itemschangedsincekeeptheirlineandarecounted) {
    scene sc;
    sc.make({"w/a", "w/b", "w/c"});
    sc.batch({"w/a", "w/b", "w/c"}, "a2\nb2\nc2");
    // Another item now stands where b went; c2 is gone.
    sc.t.file("w/other", "another");
    removefile(sc.t.at("w/b2"));
    ASSERT_TRUE(renamenew(sc.t.at("w/other"), sc.t.at("w/b2")));
    removefile(sc.t.at("w/c2"));
    sc.h.notices.clear();
    ASSERT_TRUE(loadundo(sc.s, lastjournal(sc.t.u("data/journal"))));
    EXPECT_EQ(sc.plan(), lines({"w/c2", "w/b2", "w/a"}, sc.t));
    ASSERT_EQ(sc.h.notices.size(), 1u);
    EXPECT_NE(sc.h.notices[0].find(u"有2项"), std::u16string::npos);
    applyplan(sc.s);
    EXPECT_EQ(sc.disk(), (std::set<std::string>{"prog/", "w/", "w/a=w/a", "w/b2=another"}));
}

TEST(undo, ajournalcutshortbyacrashundoeseverycompleteline) {
    scene sc;
    sc.make({"w/a", "w/b", "w/c"});
    sc.batch({"w/a", "w/b", "w/c"}, "a2\nb2\nc2");
    const std::string journal = plat::namebytes(sc.journals().at(0));
    std::string text = readall(journal);
    // The last line cut in its middle, as a crash while writing it leaves it; and a line written
    // ahead for a move that never came (its item is still where it was).
    text.resize(text.size() - 5);
    journalmove never;
    never.id = idat(sc.t.at("w/a2"));
    never.before = sc.t.u("w/a2");
    never.after = sc.t.u("w/zz");
    std::string ahead;
    appendjournalline(ahead, never);
    const std::size_t lastline = text.rfind('\n') + 1;
    text.insert(lastline, ahead);
    writefile(journal, text);

    sc.h.notices.clear();
    sc.undo();
    EXPECT_TRUE(sc.h.notices.empty());
    EXPECT_EQ(sc.disk(), (std::set<std::string>{"prog/", "w/", "w/a=w/a", "w/b=w/b", "w/c2=w/c"}));
}

TEST(undo, astoppedbatchisundoneexactly) {
    scene sc;
    sc.make({"w/a", "w/b", "w/c", "w/d"});
    const std::set<std::string> before = sc.disk();
    sc.s.progressstep = 1;
    sc.h.stopstage = stage::apply;
    sc.h.stopat = 2;
    sc.batch({"w/a", "w/b", "w/c", "w/d"}, "a2\nb2\nc2\nd2");
    EXPECT_EQ(sc.disk(), (std::set<std::string>{"prog/", "w/", "w/a2=w/a", "w/b2=w/b", "w/c=w/c", "w/d=w/d"}));
    // The journal holds the moves made, not the lines written ahead for the rest.
    std::string text;
    ASSERT_TRUE(plat::readfile(sc.journals().at(0), text));
    EXPECT_EQ(readjournal(text).size(), 2u);
    sc.h.stopat = SIZE_MAX;
    sc.undo();
    EXPECT_EQ(sc.disk(), before);
}

// A batch of two of the journal's blocks, the second written ahead while the moves of the first
// go on: finished, its journal holds every move; stopped inside the second block, or inside the
// first with the second already on the disk, it holds only the moves made; either way the undo
// gives the disk as it was. (Under Wine a move costs milliseconds: there the stop in the first
// block alone.)
TEST(undo, abatchoftwoblocksisjournaledexactly) {
    constexpr std::size_t n = 6000;  // a first block of 4,096 lines, then the rest
#ifdef _WIN32
    const std::size_t stops[] = {3000};
#else
    const std::size_t stops[] = {SIZE_MAX, 3000, 5000};
#endif
    for (const std::size_t stopat : stops) {
        scene sc;
        std::vector<std::string> items;
        std::string plan;
        for (std::size_t i = 0; i < n; ++i) {
            items.push_back("w/f" + std::to_string(i));
            plan += (i ? "\n" : "") + std::string(i % 1000 == 7 ? "?" : "g" + std::to_string(i));
        }
        sc.make(items);
        const std::set<std::string> before = sc.disk();
        sc.s.progressstep = 1;
        sc.h.stopstage = stage::apply;
        sc.h.stopat = stopat;
        sc.batch(items, plan);
        std::size_t moved = 0;
        for (const std::string& e : sc.disk()) moved += e.rfind("w/g", 0) == 0;
        // Every thousandth line (from the eighth) is left alone.
        EXPECT_EQ(moved, stopat == SIZE_MAX ? n - n / 1000 : stopat - stopat / 1000) << stopat;
        std::string text;
        ASSERT_TRUE(plat::readfile(sc.journals().at(0), text));
        const std::vector<journalmove> lines = readjournal(text);
        ASSERT_EQ(lines.size(), moved) << stopat;
        const auto name = [](const std::u16string& path) { return path.substr(path.find_last_of(u"/\\") + 2); };
        for (const journalmove& m : lines) EXPECT_EQ(name(m.before), name(m.after));
        sc.h.stopat = SIZE_MAX;
        sc.undo();
        EXPECT_EQ(sc.disk(), before) << stopat;
    }
}

TEST(undo, theundoofanundogivesthebatchsresultagain) {
    scene sc;
    sc.make({"w/a", "w/d/", "w/d/x", "w/b"});
    const std::set<std::string> before = sc.disk();
    sc.batch({"w/d/x", "w/d/", "w/a", "w/b"}, "y\ne\n*\nc");
    const std::set<std::string> done = sc.disk();
    sc.undo();
    EXPECT_EQ(sc.disk(), before);
    EXPECT_EQ(sc.journals().size(), 2u);
    sc.undo();
    EXPECT_EQ(sc.disk(), done);
    sc.undo();
    EXPECT_EQ(sc.disk(), before);
}

TEST(undo, nothingtoundo) {
    scene sc;
    sc.make({"w/a"});
    // A batch that moved nothing leaves no journal.
    sc.batch({"w/a"}, "?");
    EXPECT_TRUE(sc.journals().empty());
    EXPECT_FALSE(loadundo(sc.s, lastjournal(sc.t.u("data/journal"))));
    EXPECT_FALSE(loadundo(sc.s, sc.t.u("w/nojournal.txt")));
    EXPECT_EQ(sc.h.notices.size(), 2u);
    EXPECT_EQ(sc.s.showlist.size(), 1u);  // the plan as it was
}

TEST(journal, whenitcannotbewrittenthebatchasksonce) {
    for (const bool goon : {false, true}) {
        scene sc;
        sc.make({"w/a", "w/b"});
        sc.t.file("data", "a file where the journals' folder would be");
        sc.h.answers = {goon};
        sc.batch({"w/a", "w/b"}, "a2\nb2");
        ASSERT_EQ(sc.h.questions.size(), 2u) << goon;  // the journal's question, then the summary
        EXPECT_NE(sc.h.questions[0].find(u"无法写入"), std::u16string::npos);
        if (goon)
            EXPECT_EQ(sc.disk(), (std::set<std::string>{"prog/", "w/", "w/a2=w/a", "w/b2=w/b", "data=a file where the journals' folder would be"}));
        else
            EXPECT_EQ(sc.disk(), (std::set<std::string>{"prog/", "w/", "w/a=w/a", "w/b=w/b", "data=a file where the journals' folder would be"}));
    }
}

TEST(journal, onlythelastjournalsstay) {
    scene sc;
    sc.make({"w/a"});
    for (int k = 0; k < 105; ++k) sc.t.file("data/journal/2000" + std::to_string(1000 + k) + "-000000-000.txt", "");
    sc.t.file("data/journal/notes.md", "not a journal");
    sc.batch({"w/a"}, "b");
    const std::vector<std::u16string> all = sc.journals();
    ASSERT_EQ(all.size(), keptjournals);
    EXPECT_EQ(all.front(), sc.t.u("data/journal/20001006-000000-000.txt"));
    EXPECT_NE(std::u16string(plat::namepart(all.back()).substr(0, 4)), u"2000");
    EXPECT_TRUE(there(sc.t.at("data/journal/notes.md")));
    EXPECT_EQ(lastjournal(sc.t.u("data/journal")), all.back());
}

TEST(journal, linesreadbackexactly) {
    const journalmove rows[] = {
        {1, {0x803, 0x1234abcd}, u"/w/plain name.txt", u"/w/新しい名前.txt"},
        {0, {0, 0}, u"/w/100%\tdone", u"/w/line\nbreak\r"},
        // Half a surrogate pair: a POSIX name that is not UTF-8, or a Windows name.
        {1, {~0ull, 1}, u"/w/\xdc80\xdcff", u"C:\\w\\\xd800x\U0001F600"},
    };
    std::string text = "# a comment\n";
    for (const journalmove& m : rows) appendjournalline(text, m);
    const std::vector<journalmove> back = readjournal(text);
    ASSERT_EQ(back.size(), std::size(rows));
    for (std::size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].type, rows[i].type);
        EXPECT_EQ(back[i].id, rows[i].id);
        EXPECT_EQ(back[i].before, rows[i].before);
        EXPECT_EQ(back[i].after, rows[i].after);
    }
    // Plain text a user can read: the characters of a name as they are, "%" and control
    // characters as "%" and two hex digits.
    EXPECT_NE(text.find("F\t803:1234abcd\t/w/plain name.txt\t/w/新しい名前.txt\n"), std::string::npos);
    EXPECT_NE(text.find("/w/100%25%09done\t/w/line%0abreak%0d\n"), std::string::npos);
    EXPECT_NE(text.find("/w/%udc80%udcff"), std::string::npos);
}

// Units at the edges of what goes in as it is (printable ASCII but "%"), at every place of a path
// that is plain around them, where the journal's writer tests units four at a time: each reads
// back exactly, and only "%", control characters and halves of pairs are written as escapes.
TEST(journal, everyunitatanyplacereadsbackexactly) {
    const char16_t units[] = {0x01, 0x1f, 0x20, 0x24, 0x25, 0x26, 0x7e, 0x7f, 0x80, 0xa0, 0xff, 0x100, 0x2020, 0x7f7f, 0x8020, 0xdc80, 0xffff};
    for (const char16_t u : units)
        for (std::size_t at = 0; at < 12; ++at) {
            std::u16string path = u"/folder/name";
            path.insert(path.begin() + std::ptrdiff_t(at), u);
            std::string text;
            appendjournalline(text, journalmove{1, {1, 2}, path, u"/b"});
            const std::vector<journalmove> back = readjournal(text);
            ASSERT_EQ(back.size(), 1u) << int(u) << " at " << at;
            EXPECT_EQ(back[0].before, path) << int(u) << " at " << at;
            const bool escaped = u < 0x20 || u == 0x7f || u == u'%' || (u >= 0xd800 && u <= 0xdfff);
            EXPECT_EQ(text.find('%') != std::string::npos, escaped) << int(u) << " at " << at;
        }
}

TEST(journal, damagedlinesareleftout) {
    const char* bad[] = {
        "X\t1:2\t/a\t/b\n",       // no such kind
        "F\t1\t/a\t/b\n",         // an identity of one number
        "F\tzz:2\t/a\t/b\n",      // not hex
        "F\t1:2\t/a\n",           // a path missing
        "F\t1:2\t/a\t/b\t/c\n",   // one too many
        "F\t1:2\t/a%2\t/b\n",     // an escape cut short
        "F\t1:2\t/a\xff\t/b\n",   // bytes that are not UTF-8
        "F\t1:2\t\t/b\n",         // an empty path
        "F\t1:2\t/a\t/b",         // no line feed: cut short
    };
    for (const char* line : bad) EXPECT_TRUE(readjournal(line).empty()) << line;
    // CR LF line ends (an editor saved it); a third number is the upper half of a 128-bit file ID,
    // and numbers after it (a later format) are passed over.
    const std::vector<journalmove> ok = readjournal("D\t1:2:3\t/a\t/b\r\nF\t4:5:6:7\t/c\t/d\n");
    ASSERT_EQ(ok.size(), 2u);
    EXPECT_EQ(ok[0].id, (plat::itemid{1, 2, 3}));
    EXPECT_EQ(ok[0].after, u"/b");
    EXPECT_EQ(ok[1].id, (plat::itemid{4, 5, 6}));
    for (const plat::itemid& given : {plat::itemid{0xffffffffffffffffull, 0}, plat::itemid{1, 2, 0xabcdefull}}) {
        plat::itemid id{9, 9, 9};
        EXPECT_TRUE(idfromtext(idtext(given), id));
        EXPECT_EQ(id, given);
    }
    EXPECT_EQ(idtext({1, 2}), "1:2");
}
