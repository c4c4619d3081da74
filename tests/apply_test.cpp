// Applying the plan on real folder trees with the real editor: outcomes, the disk afterwards,
// the rebuild after deletions and the summary.
#include <gtest/gtest.h>

#include "apply.h"
#include "check.h"
#include "commands.h"
#include "disk.h"
#include "filter.h"
#include "fixture.h"
#include "plan.h"
#include "records.h"
#include "testhost.h"
#include "tree.h"

namespace {

// A tree with the program's folder "prog" (where "deletefiles" goes) and the items' folder "w".
// Entries are written as paths below the root: "x/" a folder, "x" a file holding its own path,
// "x=c" a file holding c.
struct scene {
    tree t;
    testhost h;
    session s{h};

    scene() {
        t.folder("prog");
        t.folder("w");
        s.exepath = t.u("prog/quillory");
    }

    static std::set<std::string> expected(const std::vector<std::string>& entries) {
        std::set<std::string> out{"prog/", "w/"};
        for (const std::string& e : entries)
            out.insert(e.back() == '/' || e.find('=') != std::string::npos ? e : e + "=" + e);
        return out;
    }
    void make(const std::vector<std::string>& entries) const {
        for (const std::string& e : entries) {
            const std::size_t k = e.find('=');
            if (e.back() == '/') t.folder(e.substr(0, e.size() - 1));
            else if (k == std::string::npos) t.file(e, e);
            else t.file(e.substr(0, k), e.substr(k + 1));
        }
    }
    void items(const std::vector<std::string>& rels) {
        for (const std::string& r : rels) {
            const bool folder = r.back() == '/';
            s.showlist.append(itemof(t.u(folder ? r.substr(0, r.size() - 1) : r), folder));
        }
    }
    // Renders the items, then puts the plan into the editor as a user would; "@" stands for the
    // tree's root.
    void plan(const std::string& text) {
        renderplan(s);
        std::string bytes;
        for (const char c : text) bytes += c == '@' ? t.at() : std::string(1, c);
        h.seteditortext(bytes);
    }
    std::set<std::string> disk() const { return picture(t.at()); }
    std::vector<int> codes() const {
        std::vector<int> out;
        for (const fileinfo& f : s.showlist) out.push_back(f.renamed);
        return out;
    }
};

std::u16string summary(int r, int f, int d, int s) {
    auto n = [](int v) { return plat::namefrombytes(std::to_string(v)); };
    return u"重命名结果|本次重命名操作共进行" + n(r + f + d) + u"项操作，其中：\r\n重命名成功" + n(r) +
           u"项；\r\n重命名操作失败" + n(f) + u"项；\r\n删除成功" + n(d) + u"项。\r\n另忽略" + n(s) +
           u"项。\r\n您是否需要刷新列表？";
}

struct applycase {
    const char* name;
    std::vector<std::string> before;  // the tree
    std::vector<std::string> items;   // showlist in order; "x/" a folder
    std::string plan;                 // "@" is the tree's root
    std::vector<int> codes;
    std::vector<std::string> after;   // the whole tree afterwards
    enum { both, posix, windows } rules = both;  // the path rules the row holds under
};

const std::string longname(256, 'n');
const std::string longestname(255, 'm');

const applycase applycases[] = {
    {"rename", {"w/a.txt"}, {"w/a.txt"}, "b.txt", {1}, {"w/b.txt=w/a.txt"}},
    {"intoasubfolder", {"w/a", "w/sub/"}, {"w/a"}, "sub/c", {1}, {"w/sub/", "w/sub/c=w/a"}},
    {"absolute", {"w/a", "w/sub/"}, {"w/a"}, "@/w/sub/c", {1}, {"w/sub/", "w/sub/c=w/a"}},
    {"upwards", {"w/a"}, {"w/a"}, "../up", {1}, {"up=w/a"}},
    {"intoamissingfolder", {"w/a"}, {"w/a"}, "nosub/a", {-1}, {"w/a"}},
    {"colonisanameonposix", {"w/a"}, {"w/a"}, "c:d", {1}, {"w/c:d=w/a"}, applycase::posix},
    {"backslashisanameonposix", {"w/a"}, {"w/a"}, "x\\y", {1}, {"w/x\\y=w/a"}, applycase::posix},
    // On Windows a ":" anywhere makes the line a path of its own (here on a drive that is not
    // there), and "\\" leads into a subfolder.
    {"colonmakesthelineabsolute", {"w/a", "w/b/"}, {"w/a"}, "b:d", {-1}, {"w/a", "w/b/"}, applycase::windows},
    {"backslashseparatesonwindows", {"w/a", "w/x/"}, {"w/a"}, "x\\y", {1}, {"w/x/", "w/x/y=w/a"}, applycase::windows},
    {"marks",
     {"w/a", "w/b", "w/c", "w/d"},
     {"w/a", "w/b", "w/c", "w/d"},
     "?\n  ?  \n*\n *   ",
     {0, 0, 2, 2},
     {"w/a", "w/b", "prog/deletefiles/", "prog/deletefiles/c=w/c", "prog/deletefiles/d=w/d"}},
    {"tabsmakenames", {"w/a", "w/b"}, {"w/a", "w/b"}, "\t?\n*\t", {1, 1}, {"w/\t?=w/a", "w/*\t=w/b"}, applycase::posix},
    // A Windows name holds no wildcard: such a line fails and touches nothing.
    {"wildcardsarenonamesonwindows", {"w/a", "w/b"}, {"w/a", "w/b"}, "\t?\n*\t", {-1, -1}, {"w/a", "w/b"}, applycase::windows},
    {"emptylinesnametheitemsfolder", {"w/a", "w/b"}, {"w/a", "w/b"}, "\n   ", {-1, -1}, {"w/a", "w/b"}},
    {"unchanged", {"w/a", "w/b"}, {"w/a", "w/b"}, "a\n@/w/b", {0, 0}, {"w/a", "w/b"}},
    {"lettercase", {"w/a"}, {"w/a"}, "A", {1}, {"w/A=w/a"}},
    {"existingtargets",
     {"w/a", "w/b", "w/d/", "w/e/", "w/f/", "w/f/x"},
     {"w/a", "w/b", "w/d/", "w/e/"},
     "e\nf\ne\nb",
     {-1, -1, -1, -1},
     {"w/a", "w/b", "w/d/", "w/e/", "w/f/", "w/f/x"}},
    {"twoitemsonetarget", {"w/a", "w/b"}, {"w/a", "w/b"}, "c\nc", {1, -1}, {"w/c=w/a", "w/b"}},
    {"swap", {"w/a", "w/b"}, {"w/a", "w/b"}, "b\na", {-1, -1}, {"w/a", "w/b"}},
    {"folderbeforeitscontents", {"w/d/", "w/d/x"}, {"w/d/", "w/d/x"}, "e\ny", {1, -1}, {"w/e/", "w/e/x=w/d/x"}},
    {"folderrenamedcontentsunchanged", {"w/d/", "w/d/x"}, {"w/d/", "w/d/x"}, "e\nx", {1, 0}, {"w/e/", "w/e/x=w/d/x"}},
    {"folderdeletedbeforeitscontents",
     {"w/d/", "w/d/x"},
     {"w/d/", "w/d/x"},
     "*\n*",
     {2, -1},
     {"prog/deletefiles/", "prog/deletefiles/d/", "prog/deletefiles/d/x=w/d/x"}},
    // The third record still names w/a/x, which now holds what was b's; it must not be touched.
    {"stalerecordbelowafolderthatmoved",
     {"w/a/", "w/a/x", "w/b/", "w/b/x"},
     {"w/a/", "w/b/", "w/a/x"},
     "c\na\ny",
     {1, 1, -1},
     {"w/c/", "w/c/x=w/a/x", "w/a/", "w/a/x=w/b/x"}},
    {"sameitemtwice", {"w/a"}, {"w/a", "w/a"}, "b\nc", {1, -1}, {"w/b=w/a"}},
    {"sameitemtwiceskipped", {"w/a"}, {"w/a", "w/a"}, "b\n?", {1, 0}, {"w/b=w/a"}},
    {"sameitemtwiceunchanged", {"w/a"}, {"w/a", "w/a"}, "b\na", {1, 0}, {"w/b=w/a"}},
    // The old place taken by another item before the second record comes: still no move.
    {"sameitemtwiceplacetaken", {"w/a", "w/c"}, {"w/a", "w/c", "w/a"}, "b\na\nd", {1, 1, -1}, {"w/b=w/a", "w/a=w/c"}},
    {"deletefilespresent",
     {"w/a", "prog/deletefiles/", "prog/deletefiles/old"},
     {"w/a"},
     "*",
     {2},
     {"prog/deletefiles/", "prog/deletefiles/old", "prog/deletefiles/a=w/a"}},
    {"deletefilesisafile",
     {"w/a", "w/b", "prog/deletefiles=x"},
     {"w/a", "w/b"},
     "*\nc",
     {-1, 1},
     {"w/a", "w/c=w/b", "prog/deletefiles=x"}},
    {"samenamedeletedtwice",
     {"w/a", "w/s/a"},
     {"w/a", "w/s/a"},
     "*\n*",
     {2, -1},
     {"w/s/", "w/s/a", "prog/deletefiles/", "prog/deletefiles/a=w/a"}},
    {"samenamedeletedinanearlierrun",
     {"w/a", "prog/deletefiles/a=old"},
     {"w/a"},
     "*",
     {-1},
     {"w/a", "prog/deletefiles/", "prog/deletefiles/a=old"}},
    {"namelongerthanthefilesystemtakes",
     {"w/a", "w/b"},
     {"w/a", "w/b"},
     longname + "\n" + longestname,
     {-1, 1},
     {"w/a", "w/" + longestname + "=w/b"}},
    {"sourcevanished", {}, {"w/gone", "w/gone"}, "x\n*", {-1, -1}, {"prog/deletefiles/"}},
    {"folderintoitself", {"w/d/"}, {"w/d/"}, "d/e", {-1}, {"w/d/"}},
};

}  // namespace

TEST(applyplan, outcomesandthediskafterwards) {
    for (const applycase& c : applycases) {
        if (c.rules != applycase::both && (c.rules == applycase::windows) != windowsrules()) continue;
        SCOPED_TRACE(c.name);
        scene sc;
        sc.make(c.before);
        sc.items(c.items);
        const std::vector<fileinfo> records(sc.s.showlist.begin(), sc.s.showlist.end());
        sc.plan(c.plan);
        // What the check of the plan says of each line is what applying then does.
        readplan(sc.s);
        plancheck check(plat::deletefolder(sc.s.exepath));
        check.start(sc.s.showlist, sc.s.edittext);
        check.finish();
        applyplan(sc.s);
        for (std::size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(check.at(i).fails, c.codes.at(i) == -1) << "line " << i + 1 << ": " << plat::toutf8(describeline(check.at(i), u""));

        EXPECT_EQ(sc.disk(), scene::expected(c.after));
        EXPECT_TRUE(sc.h.notices.empty());
        ASSERT_EQ(sc.h.questions.size(), 1u);
        // Deleted items leave the list; check each record that stays against the disk.
        std::vector<int> codes;
        std::size_t k = 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const int code = c.codes.at(i);
            codes.push_back(code);
            if (code == 2) continue;
            ASSERT_LT(k, sc.s.showlist.size());
            const fileinfo& f = sc.s.showlist[k++];
            EXPECT_EQ(f.renamed, code) << i;
            if (code == 1) {
                EXPECT_EQ(f.url, f.newurl) << i;
                EXPECT_EQ(std::u16string(plat::dirpart(f.url)) + std::u16string(f.filename()), f.url) << i;
                // The folder, the base of the lines in the editor, changes only when the plan is
                // written again from the records, as it is after a deletion.
                const bool rebuilt = std::find(c.codes.begin(), c.codes.end(), 2) != c.codes.end();
                EXPECT_EQ(std::u16string(f.path), rebuilt ? std::u16string(plat::dirpart(f.url)) : std::u16string(records[i].path)) << i;
                EXPECT_NE(plat::querypath(f.url), -1) << i;
            } else {
                EXPECT_EQ(f.url, records[i].url) << i;
                EXPECT_EQ(f.filename(), records[i].filename()) << i;
            }
        }
        EXPECT_EQ(k, sc.s.showlist.size());
        int r = 0, f = 0, d = 0, s = 0;
        for (const int code : codes) (code == 1 ? r : code == -1 ? f : code == 2 ? d : s) += 1;
        EXPECT_EQ(sc.h.questions[0], summary(r, f, d, s));
    }
}

TEST(applyplan, recordsthelineasapplied) {
    scene sc;
    sc.make({"w/a", "w/b", "w/c"});
    sc.items({"w/a", "w/b", "w/c"});
    sc.plan(" ? \nx\n@/w/y");
    applyplan(sc.s);
    EXPECT_EQ(sc.s.showlist[0].newurl, u"?");
    EXPECT_EQ(sc.s.showlist[1].newurl, sc.t.u("w/x"));
    // The line's own text, whose separators may be either where both separate.
    EXPECT_EQ(slashed(plat::namebytes(sc.s.showlist[2].newurl)), slashed(sc.t.at("w/y")));
    EXPECT_EQ(sc.s.showlist[2].filename(), u"y");
    EXPECT_EQ(slashed(plat::namebytes(sc.s.showlist[2].path)), slashed(sc.t.at("w")) + "/");

    scene fail;
    fail.make({"w/a.txt", "w/b.tar.gz"});
    fail.items({"w/a.txt", "w/a.txt", "w/b.tar.gz"});
    fail.plan("\n*\nc.tar.xz");
    applyplan(fail.s);
    // The empty line names the item's own folder; the failed deletion keeps its record as it was.
    EXPECT_EQ(fail.s.showlist[0].newurl, fail.t.u("w/"));
    EXPECT_EQ(fail.s.showlist[0].renamed, -1);
    // The deleted record has left; a renamed file's extension follows its new name.
    ASSERT_EQ(fail.s.showlist.size(), 2u);
    EXPECT_EQ(fail.s.showlist[1].renamed, 1);
    EXPECT_EQ(fail.s.showlist[1].extension(), u"xz");
}

TEST(applyplan, alinecountthatdoesnotfittouchesnothing) {
    for (const std::string plan : {"b\nc\n", "b", "b\nc\nd", "b\r\nc\r\n"}) {
        SCOPED_TRACE(plan);
        scene sc;
        sc.make({"w/a", "w/x"});
        sc.items({"w/a", "w/x"});
        sc.plan(plan);
        const std::u16string plantext = sc.s.plantext;
        applyplan(sc.s);
        EXPECT_EQ(sc.h.notices, std::vector<std::u16string>{std::u16string(linecountnotice)});
        EXPECT_TRUE(sc.h.questions.empty());
        EXPECT_EQ(sc.disk(), scene::expected({"w/a", "w/x"}));
        EXPECT_EQ(sc.h.editortext(), plan);
        EXPECT_EQ(sc.s.plantext.text(), plantext);
        for (const fileinfo& f : sc.s.showlist) EXPECT_TRUE(f.renamed == 0 && f.newurl.empty());
    }
}

TEST(applyplan, anemptylistgivesitsnotice) {
    scene sc;
    sc.make({"w/a"});
    sc.h.seteditortext("b");
    applyplan(sc.s);
    EXPECT_EQ(sc.h.notices, std::vector<std::u16string>{
                                u"无可显示的文件(夹)列表\r\n请确认您选择/拖放文件[夹]是否成功或筛选条件是否正常？"});
    EXPECT_TRUE(sc.h.questions.empty());
    EXPECT_EQ(sc.s.edittext, u"b");
    EXPECT_EQ(sc.disk(), scene::expected({"w/a"}));
}

TEST(applyplan, summarytextexactly) {
    const struct {
        const char* plan;
        const char16_t* text;
    } rows[] = {
        {"a2\nc\n*\n?\ne",
         u"重命名结果|本次重命名操作共进行3项操作，其中：\r\n重命名成功1项；\r\n重命名操作失败1项；\r\n"
         u"删除成功1项。\r\n另忽略2项。\r\n您是否需要刷新列表？"},
        {"?\n?\n?\n?\n?",
         u"重命名结果|本次重命名操作共进行0项操作，其中：\r\n重命名成功0项；\r\n重命名操作失败0项；\r\n"
         u"删除成功0项。\r\n另忽略5项。\r\n您是否需要刷新列表？"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.plan);
        scene sc;
        sc.make({"w/a", "w/b", "w/c", "w/d", "w/e"});
        sc.items({"w/a", "w/b", "w/c", "w/d", "w/e"});
        sc.plan(r.plan);
        applyplan(sc.s);
        EXPECT_EQ(sc.h.questions, std::vector<std::u16string>{r.text});
    }
}

TEST(applyplan, yesrendersafreshandnokeepstheappliedtext) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        scene sc;
        sc.h.boxes[control::planfullpath] = false;
        sc.h.boxes[control::labelfullpath] = false;
        sc.make({"w/a", "w/b"});
        sc.items({"w/a", "w/b"});
        sc.plan("renamed\n?");
        sc.h.answers = {yes};
        applyplan(sc.s);
        EXPECT_EQ(sc.h.editortext(), yes ? "renamed\nb" : "renamed\n?");
        if (yes) {
            EXPECT_EQ(sc.h.label(0), "[F]renamed");
        }
        EXPECT_EQ(sc.s.plantext.text(), yes ? u"renamed\nb" : u"a\nb");
    }
}

TEST(applyplan, rebuildstheplanwithoutthedeleteditems) {
    scene sc;
    sc.make({"w/a", "w/b", "w/c/", "w/d"});
    sc.items({"w/a", "w/b", "w/c/", "w/d"});
    sc.plan("*\nb2\n*\n?");
    applyplan(sc.s);
    ASSERT_EQ(sc.s.showlist.size(), 2u);
    const std::string root = sc.t.at();
    EXPECT_EQ(slashed(sc.h.editortext()), slashed(root) + "/w/b2\n" + slashed(root) + "/w/d");
    EXPECT_EQ(sc.s.plantext.text(), plat::namefrombytes(sc.h.editortext()));
    EXPECT_EQ(slashed(sc.h.label(0)), "[F]" + slashed(root) + "/w/b2");
    EXPECT_EQ(slashed(sc.h.label(1)), "[F]" + slashed(root) + "/w/d");
    EXPECT_TRUE(sc.h.notices.empty());
    EXPECT_EQ(sc.disk(), scene::expected({"w/b2=w/b", "w/d", "prog/deletefiles/", "prog/deletefiles/a=w/a",
                                          "prog/deletefiles/c/"}));
}

TEST(applyplan, everythingdeletedleavesanemptyplan) {
    scene sc;
    sc.make({"w/a", "w/b"});
    sc.items({"w/a", "w/b"});
    sc.plan("*\n*");
    sc.h.answers = {true};
    applyplan(sc.s);
    EXPECT_TRUE(sc.s.showlist.empty());
    EXPECT_EQ(sc.h.editortext(), "");
    EXPECT_TRUE(sc.s.plantext.empty());
    EXPECT_EQ(sc.h.label(0), "");
    // The refresh then finds nothing to show and says so.
    EXPECT_EQ(sc.h.notices, std::vector<std::u16string>{std::u16string(emptylistnotice)});
}

TEST(applyplan, thesameplantwice) {
    scene sc;
    sc.h.boxes[control::planfullpath] = false;
    sc.make({"w/a", "w/b", "w/c"});
    sc.items({"w/a", "w/b", "w/c"});
    sc.plan("a2\nc\n?");
    applyplan(sc.s);
    EXPECT_EQ(sc.codes(), (std::vector<int>{1, -1, 0}));
    // The way is cleared by hand; the same text again: the renamed item is where its line says,
    // the failed one is tried again.
    ASSERT_TRUE(plat::movepath(sc.t.u("w/c"), sc.t.u("w/c2")));
    applyplan(sc.s);
    EXPECT_EQ(sc.codes(), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(sc.disk(), scene::expected({"w/a2=w/a", "w/c=w/b", "w/c2=w/c"}));
    EXPECT_EQ(sc.h.questions.back(), summary(1, 0, 0, 2));
}

// A rename moves the record to its new name, while the lines already in the editor keep the
// meaning they were written with: the same text applied again, or the plan refreshed after the
// summary and applied unchanged, moves nothing more. Lines with folder parts are the hard case:
// joined to the item's new folder, "sub/b" would go one level deeper each run and "../b" one
// level higher. With a deletion in the run the plan is written again from the records, which
// counts as a refresh.
TEST(applyplan, thesametextorarefreshedplanmovesnothingmore) {
    const struct {
        const char* name;
        std::string line;   // the line for w/a; "@" is the tree's root
        std::string where;  // where w/a is after the first run
    } rows[] = {
        {"a name", "b", "w/b"},
        {"into a subfolder", "sub/b", "w/sub/b"},
        {"upwards", "../b", "b"},
        {"absolute", "@/w/sub/b", "w/sub/b"},
    };
    for (const auto& r : rows) {
        for (const bool fullpath : {false, true}) {
            for (const bool deleting : {false, true}) {
                SCOPED_TRACE(std::string(r.name) + (fullpath ? ", full paths" : ", names") + (deleting ? ", deleting" : ""));
                scene sc;
                sc.h.boxes[control::planfullpath] = fullpath;
                sc.make({"w/a", "w/sub/", "w/sub/sub/", "w/z"});
                sc.items({"w/a", "w/z"});
                sc.plan(r.line + (deleting ? "\n*" : "\n?"));
                applyplan(sc.s);
                ASSERT_EQ(sc.s.showlist[0].renamed, 1);
                std::vector<std::string> after = {r.where + "=w/a", "w/sub/", "w/sub/sub/"};
                if (deleting) after.insert(after.end(), {"prog/deletefiles/", "prog/deletefiles/z=w/z"});
                else after.push_back("w/z");
                ASSERT_EQ(sc.disk(), scene::expected(after));

                // (a) The editor's text as it stands, applied again without a refresh.
                const std::string text = sc.h.editortext();
                sc.h.answers = {true};
                applyplan(sc.s);
                EXPECT_EQ(sc.codes(), (deleting ? std::vector<int>{0} : std::vector<int>{0, 0}));
                EXPECT_EQ(sc.h.questions.back(), summary(0, 0, 0, deleting ? 1 : 2));
                EXPECT_EQ(sc.disk(), scene::expected(after));

                // (c) The refresh shows the item under its new name...
                const std::string shown = sc.h.editortext();
                const std::string first = shown.substr(0, shown.find('\n'));
                if (fullpath) {
                    EXPECT_EQ(plat::namefrombytes(first), std::u16string(sc.s.showlist[0].url));
                } else {
                    EXPECT_EQ(first, "b");
                }
                EXPECT_EQ(sc.h.label(0).substr(3), plat::namebytes(sc.s.showlist[0].url));
                if (!fullpath && !deleting) {
                    EXPECT_NE(shown, text);
                }

                // (b) ...and the refreshed plan, applied unchanged, moves nothing.
                applyplan(sc.s);
                EXPECT_EQ(sc.codes(), (deleting ? std::vector<int>{0} : std::vector<int>{0, 0}));
                EXPECT_EQ(sc.h.questions.back(), summary(0, 0, 0, deleting ? 1 : 2));
                EXPECT_EQ(sc.disk(), scene::expected(after));
                // The item is still reachable under its record's url.
                EXPECT_NE(plat::querypath(sc.s.showlist[0].url), -1);
            }
        }
    }
}

TEST(applyplan, batchrenameasksfirst) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        scene sc;
        sc.make({"w/a"});
        sc.items({"w/a"});
        sc.plan("b");
        sc.h.answers = {yes, false};
        runcommand(sc.s, button::rename);
        ASSERT_GE(sc.h.questions.size(), 1u);
        EXPECT_EQ(sc.h.questions[0],
                  u"提示|即将执行重命名操作，操作后的相关文件将按【右侧修改后的文件名】对左侧文件进行命名操作。\r\n是否继续？");
        EXPECT_EQ(sc.h.questions.size(), yes ? 2u : 1u);
        EXPECT_EQ(sc.disk(), scene::expected({yes ? "w/b=w/a" : "w/a"}));
        EXPECT_EQ(sc.s.showlist[0].renamed, yes ? 1 : 0);
        EXPECT_EQ(sc.h.editortext(), "b");
    }
}

// A folder that refuses writing, also to root: a read-only mount when we may make one, else the
// permission bits, when they bite.
TEST(applyplan, areadonlyfolderfailseveryitemthere) {
    scene sc;
    sc.make({"w/a", "w/b", "w/c"});
    sc.items({"w/a", "w/b", "w/c"});
    mounted items = mounted::readonly(sc.t.at("w"));
    mounted prog = mounted::readonly(sc.t.at("prog"));
    if (!items.ok() || !prog.ok()) {
        setmode(sc.t.at("w"), 0555);
        setmode(sc.t.at("prog"), 0555);
    }
    if (plat::makedir(sc.t.u("w/probe"))) GTEST_SKIP() << "cannot make a folder read-only here";
    sc.plan("a2\n*\nc");
    applyplan(sc.s);
    EXPECT_EQ(sc.codes(), (std::vector<int>{-1, -1, 0}));
    EXPECT_EQ(sc.h.questions[0], summary(0, 2, 0, 1));
    EXPECT_EQ(sc.disk(), scene::expected({"w/a", "w/b", "w/c"}));
}

// "deletefiles" on another file system than the items: a file goes over, a folder is refused.
TEST(applyplan, deletingacrossfilesystems) {
    scene sc;
    mounted other = mounted::tmpfs(sc.t.at("prog"), "size=4m");
    if (!other.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (it takes Linux and root; on Windows deletingacrossvolumes tests this)";
    sc.make({"w/a=contents", "w/d/", "w/d/x"});
    ASSERT_TRUE(setmode(sc.t.at("w/a"), 0604));
    sc.items({"w/a", "w/d/"});
    sc.plan("*\n*");
    applyplan(sc.s);
    EXPECT_EQ(sc.disk(), scene::expected({"w/d/", "w/d/x", "prog/deletefiles/", "prog/deletefiles/a=contents"}));
    ASSERT_EQ(sc.s.showlist.size(), 1u);
    EXPECT_EQ(sc.s.showlist[0].renamed, -1);
    EXPECT_EQ(modeof(sc.t.at("prog/deletefiles/a")), 0604u);
}

// A name that is not valid UTF-8 goes through the editor and back unchanged, so an untouched line
// leaves its item alone; and such a name can be given and taken by a rename. Windows names are
// UTF-16 and hold no such bytes: there, characters beyond the BMP (two code units each) take
// their place.
TEST(applyplan, namesthatarenotutf8) {
    const struct {
        std::string odd, other, given;  // the untouched name, a name renamed away, a name given
    } row = windowsrules() ? decltype(row){"\xe6\x96\x87\xf0\x9f\x98\x80.txt", "x", "now\xf0\x9f\x98\x81"}
                           : decltype(row){"bad\xff.txt", "\xc3(x", "now\xfe"};
    scene sc;
    sc.h.boxes[control::planfullpath] = false;
    sc.make({"w/" + row.odd, "w/ok", "w/" + row.other});
    sc.items({"w/" + row.odd, "w/ok", "w/" + row.other});
    renderplan(sc.s);
    sc.h.seteditortext(row.odd + "\n" + row.given + "\nfixed");
    applyplan(sc.s);
    EXPECT_EQ(sc.codes(), (std::vector<int>{0, 1, 1}));
    EXPECT_EQ(sc.disk(), scene::expected({"w/" + row.odd, "w/" + row.given + "=w/ok", "w/fixed=w/" + row.other}));
    // A filter then searches each record by its new name: a lone surrogate that a rename gave is
    // searched as U+FFFD, as one that collection gave is, and a name that now holds a surrogate
    // pair is found by its character.
    sc.s.filelist.copyfrom(sc.s.showlist);
    sc.h.boxes[control::includeon] = true;
    sc.h.edits[control::includepattern] = windowsrules() ? u"\\x{1F601}|\\x{FFFD}" : u"\\x{FFFD}";
    applyfilter(sc.s);
    std::vector<std::u16string> names;
    for (const fileinfo& f : sc.s.showlist) names.push_back(std::u16string(f.filename()));
    const std::u16string odd = plat::namefrombytes(row.odd), given = plat::namefrombytes(row.given);
    const std::vector<std::u16string> expected =
        windowsrules() ? std::vector<std::u16string>{given} : std::vector<std::u16string>{odd, given};
    EXPECT_EQ(names, expected);
}

TEST(absoluteline, followsthepathrules) {
    const struct {
        const char16_t* line;
        bool windows;
        bool posix;
    } rows[] = {
        {u"/x/y", false, true},   {u"x/y", false, false},  {u"C:\\x", true, false}, {u"x:y", true, false},
        {u"\\\\srv\\x", false, false}, {u"", false, false}, {u"name", false, false}, {u" /x", false, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(absoluteline(r.line, plat::windowsrules), r.windows) << plat::toutf8(r.line);
        EXPECT_EQ(absoluteline(r.line, plat::posixrules), r.posix) << plat::toutf8(r.line);
        // The rule applyplan takes is the platform's own.
        EXPECT_EQ(absoluteline(r.line, plat::nativerules), windowsrules() ? r.windows : r.posix) << plat::toutf8(r.line);
    }
}

// What a plan line does with its item, decided once for applying and for any check of the plan:
// the marks (spaces around them trimmed, nothing else), the item's own place in any spelling, and
// the target of a move, joined to the item's folder unless the line is a full path.
TEST(decideline, marksownplaceandtargets) {
    const std::u16string root = windowsrules() ? u"C:\\r\\" : u"/r/";
    const std::u16string deletefiles = windowsrules() ? u"C:\\prog\\deletefiles" : u"/prog/deletefiles";
    const std::u16string sep(1, plat::nativerules.join);
    const fileinfo file = record(root + u"a.txt", 1);
    const fileinfo folder = record(root + u"d", 0);
    constexpr std::uint8_t moving = needsitem | needsfree | needsfolder;
    const struct {
        const fileinfo& f;
        std::u16string line;
        outcome kind;
        std::u16string target;
        std::uint8_t needs;
    } rows[] = {
        {file, u"?", outcome::skip, u"", 0},
        {file, u"  ?  ", outcome::skip, u"", 0},
        {file, u"\t?", outcome::rename, root + u"\t?", moving},
        {file, u"*", outcome::remove, deletefiles + sep + u"a.txt", needsitem | needsfree | makesfolder},
        {file, u" * ", outcome::remove, deletefiles + sep + u"a.txt", needsitem | needsfree | makesfolder},
        {file, u"a.txt", outcome::leave, root + u"a.txt", 0},
        {file, u"./a.txt", outcome::leave, root + u"./a.txt", 0},
        {file, root + u"a.txt", outcome::leave, root + u"a.txt", 0},
        {file, u"a.txt/", outcome::rename, root + u"a.txt/", moving},
        {file, u"b.txt", outcome::rename, root + u"b.txt", moving},
        {file, u"sub/b.txt", outcome::rename, root + u"sub/b.txt", moving},
        {file, root + u"other" + sep + u"b.txt", outcome::rename, root + u"other" + sep + u"b.txt", moving},
        {folder, u"d/", outcome::leave, root + u"d/", 0},
        {folder, u"e", outcome::rename, root + u"e", moving},
    };
    for (const auto& r : rows) {
        const decidedmove d = decideline(r.f, r.line, deletefiles);
        SCOPED_TRACE(plat::toutf8(r.f.url) + " <- \"" + plat::toutf8(r.line) + "\"");
        EXPECT_EQ(d.kind, r.kind);
        EXPECT_EQ(d.target, r.target);
        EXPECT_EQ(d.needs, r.needs);
        EXPECT_EQ(d.moves(), r.kind == outcome::remove || r.kind == outcome::rename);
    }
}

// A name holding a lone surrogate that stands for no byte (Windows names may) is shown with U+FFFD
// in its place. Its line left as shown leaves the item alone: it is neither renamed to the U+FFFD
// spelling nor made to fail against an item that really bears that name; an edited line still
// acts. The records are made by hand: not every file system can store such a name.
TEST(applyplan, anamethattheplancannotshowexactly) {
    for (const bool fullpath : {false, true}) {
        SCOPED_TRACE(fullpath ? "full paths" : "names");
        scene sc;
        sc.h.boxes[control::planfullpath] = fullpath;
        sc.make({"w/bad\xef\xbf\xbdx=real"});  // U+FFFD really is part of this name
        const std::u16string lone = sc.t.u("w/bad") + char16_t(0xD800) + u"x";
        const std::u16string pair = sc.t.u("w/ok") + u"\U0001F600";
        sc.s.showlist.append(itemof(lone, false));
        sc.s.showlist.append(itemof(lone, false));
        sc.s.showlist.append(itemof(pair, false));
        renderplan(sc.s);
        const std::string shown = sc.h.editortext();
        ASSERT_NE(shown.find("bad\xef\xbf\xbdx"), std::string::npos);
        // The second line edited: the item is looked for under its own name, and is not there.
        const std::size_t second = shown.find('\n') + 1;
        std::string edited = shown;
        edited.insert(shown.find('\n', second), "2");
        sc.h.seteditortext(edited);
        applyplan(sc.s);
        EXPECT_EQ(sc.codes(), (std::vector<int>{0, -1, 0}));
        EXPECT_EQ(sc.s.showlist[0].url, lone);
        EXPECT_EQ(sc.disk(), scene::expected({"w/bad\xef\xbf\xbdx=real"}));
    }
}
