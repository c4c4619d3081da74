// Faults met on real trees: read-only and full file systems, items that vanish, names the file
// system or the plan cannot hold, paths past PATH_MAX, link loops and a low limit of open files.
// Each run must finish, every outcome must agree with the disk and no item may be lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apply.h"
#include "collect.h"
#include "disk.h"
#include "fixture.h"
#include "plan.h"
#include "records.h"
#include "replace.h"
#include "platform.h"
#include "session.h"
#include "testhost.h"
#include "tree.h"

namespace {

// A tree with the program's folder "prog" (where "deletefiles" goes) and the items' folder "w";
// every file holds its own relative path, so a file that went missing or was copied twice shows.
struct bench {
    tree t;
    testhost h;
    session s{h};

    bench() {
        t.folder("prog");
        t.folder("w");
        s.exepath = t.u("prog/quillory");
        h.boxes[control::subfolders] = true;
        h.boxes[control::planfullpath] = false;
    }
    void files(const std::vector<std::string>& rels) const {
        for (const std::string& r : rels) t.file(r, r);
    }
    // Collects the tree's "w" as a drop of that folder would, and renders the plan.
    void collect(const std::string& rel = "w") {
        collectitems(s, t.u(rel));
        renderplan(s);
    }
    // The plan as the user leaves it: one line per showlist record, found by the record's own
    // name (lines of records not named stay as rendered).
    void plan(const std::map<std::string, std::string>& lines) {
        std::string text;
        for (std::size_t i = 0; i < s.showlist.size(); ++i) {
            const std::string name = plat::namebytes(s.showlist[i].filename());
            const auto it = lines.find(name);
            text += (i ? "\n" : "") + (it == lines.end() ? name : it->second);
        }
        h.seteditortext(text);
    }
    std::map<std::string, int> codes() const {
        std::map<std::string, int> out;
        for (const fileinfo& f : s.showlist) out[plat::namebytes(f.filename())] = f.renamed;
        return out;
    }
    // What the files hold, wherever they are: nothing lost, nothing doubled.
    std::multiset<std::string> contents() const {
        std::multiset<std::string> out;
        for (const std::string& e : picture(t.at())) {
            const std::size_t k = e.find('=');
            if (k != std::string::npos) out.insert(e.substr(k + 1));
        }
        return out;
    }
};

// Every record that stays in showlist agrees with the disk: a renamed or untouched item is where
// its url says, a failed one too (unless it was gone before the run).
void agree(const bench& b, const std::set<std::string>& gone = {}) {
    for (const fileinfo& f : b.s.showlist) {
        const std::string url = plat::namebytes(f.url);
        EXPECT_EQ(there(url), !gone.count(plat::namebytes(f.filename()))) << url << " code " << f.renamed;
        EXPECT_NE(f.renamed, 2) << url;
        if (f.renamed == 1) {
            EXPECT_EQ(f.url, f.newurl) << url;
        }
    }
}

std::u16string summary(int r, int f, int d, int s) {
    auto n = [](int v) { return plat::namefrombytes(std::to_string(v)); };
    return u"重命名结果|本次重命名操作共进行" + n(r + f + d) + u"项操作，其中：\r\n重命名成功" + n(r) +
           u"项；\r\n重命名操作失败" + n(f) + u"项；\r\n删除成功" + n(d) + u"项。\r\n另忽略" + n(s) +
           u"项。\r\n您是否需要刷新列表？";
}

}  // namespace

// A subfolder turns read-only after collection: its items fail (a deletion out of it too, though
// the copy across the bind mount would succeed, the source cannot go), the items before and after
// it in the plan are renamed, and no copy is left in "deletefiles".
TEST(faults, areadonlysubfoldermidplan) {
    bench b;
    b.files({"w/a", "w/ro/b", "w/ro/c", "w/z"});
    b.collect();
    ASSERT_EQ(b.s.showlist.size(), 6u);  // w, a, ro, b, c, z
    mounted ro = mounted::readonly(b.t.at("w/ro"));
    if (!ro.ok()) GTEST_SKIP() << "cannot make a read-only bind mount here (it takes Linux and root)";
    const auto before = b.contents();
    b.plan({{"a", "a2"}, {"b", "b2"}, {"c", "*"}, {"z", "z2"}, {"w", "?"}, {"ro", "?"}});
    applyplan(b.s);
    EXPECT_EQ(b.codes(), (std::map<std::string, int>{{"w", 0}, {"a2", 1}, {"ro", 0}, {"b", -1}, {"c", -1}, {"z2", 1}}));
    EXPECT_EQ(b.h.questions.at(0), summary(2, 2, 0, 2));
    agree(b);
    EXPECT_EQ(b.contents(), before);
    EXPECT_EQ(picture(b.t.at("prog")), (std::set<std::string>{"deletefiles/"}));
    EXPECT_EQ(picture(b.t.at("w")), (std::set<std::string>{"a2=w/a", "ro/", "ro/b=w/ro/b", "ro/c=w/ro/c", "z2=w/z"}));
}

// Items removed, or replaced by a folder, between collection and the run: they fail, nothing else
// is disturbed (the folder that took a collected file's name is not the file, and stays), and a
// line into a folder that does not exist fails too.
TEST(faults, itemsthatvanishbeforetherun) {
    bench b;
    b.files({"w/a", "w/b", "w/c", "w/d/x", "w/e", "w/f"});
    b.collect();
    ASSERT_TRUE(removefile(b.t.at("w/b")));
    ASSERT_TRUE(removefile(b.t.at("w/c")));
    tree::wipe(b.t.at("w/d"));
    // The same name, now another item (the file, moved out of the tree, keeps its inode number
    // from being given to the folder).
    ASSERT_TRUE(renameover(b.t.at("w/e"), b.t.at("e-old")));
    b.t.folder("w/e");
    b.plan({{"w", "?"}, {"a", "a2"}, {"b", "b2"}, {"c", "*"}, {"d", "d2"}, {"x", "x2"}, {"e", "e2"}, {"f", b.t.at("nofolder/f")}});
    applyplan(b.s);
    // The replaced e is another item than the one collected under that name: it stays.
    EXPECT_EQ(b.codes(),
              (std::map<std::string, int>{{"w", 0}, {"a2", 1}, {"b", -1}, {"c", -1}, {"d", -1}, {"x", -1}, {"e", -1}, {"f", -1}}));
    agree(b, {"b", "c", "d", "x"});
    EXPECT_EQ(picture(b.t.at("w")), (std::set<std::string>{"a2=w/a", "e/", "f=w/f"}));
    EXPECT_EQ(picture(b.t.at("prog")), (std::set<std::string>{"deletefiles/"}));
}

// "deletefiles" on a small file system: the items that fit are moved, the one that does not stays
// whole where it was, no partial copy is left, and the items after it still go.
TEST(faults, afullfilesystemwhiledeleting) {
    bench b;
    mounted small = mounted::tmpfs(b.t.at("prog"), "size=64k");
    if (!small.ok()) GTEST_SKIP() << "cannot mount a small tmpfs here (it takes Linux and root)";
    b.files({"w/a", "w/z"});
    b.t.file("w/big", std::string(256 << 10, 'B'));
    b.t.file("w/mid", std::string(16 << 10, 'M'));
    b.collect();
    const auto before = b.contents();
    b.plan({{"w", "?"}, {"a", "*"}, {"big", "*"}, {"mid", "*"}, {"z", "*"}});
    applyplan(b.s);
    EXPECT_EQ(b.codes(), (std::map<std::string, int>{{"w", 0}, {"big", -1}}));
    EXPECT_EQ(b.h.questions.at(0), summary(0, 1, 3, 1));
    agree(b);
    EXPECT_EQ(b.contents(), before);
    EXPECT_EQ(plat::querypath(b.t.u("w/big")), 256 << 10);
    EXPECT_EQ(picture(b.t.at("prog")), (std::set<std::string>{"deletefiles/", "deletefiles/a=w/a",
                                                              "deletefiles/mid=" + std::string(16 << 10, 'M'),
                                                              "deletefiles/z=w/z"}));
    // The rebuilt plan holds the one item left, and the editor shows it.
    EXPECT_EQ(b.h.editortext(), "w\nbig");
}

// A tree deeper than PATH_MAX: every folder is recorded; those whose path the system can still
// take are entered, the deeper ones are not, and renaming such an item fails cleanly.
TEST(faults, pathslongerthanpathmax) {
    if (windowsrules()) GTEST_SKIP() << "PATH_MAX is POSIX's; Windows' limit of 260 characters is tested with the lookups";
    bench b;
    const std::string name(200, 'd');
    const int levels = 30;  // about 6,000 bytes below the root
    deepchain chain(b.t.at("w"), name, levels);
    ASSERT_TRUE(chain.made);
    b.t.file("w/s", "S");
    b.collect();
    const std::size_t root = b.t.at("w").size();
    std::size_t folders = 0, entered = 0, deepest = 0;
    std::set<std::size_t> lengths;
    for (const fileinfo& f : b.s.filelist) {
        const std::size_t length = plat::namebytes(f.url).size();
        lengths.insert(length);
        deepest = std::max(deepest, length);
        if (f.type == 0 && f.zindex > 0) ++folders;
        if (f.filename() == u"s") lengths.erase(length);
    }
    // A folder of path length L is entered when L < PATH_MAX; its child then has length L + 201.
    for (const std::size_t l : lengths)
        if (l > root && lengths.count(l + 1 + name.size())) ++entered;
    ASSERT_LT(deepest, root + std::size_t(levels) * (name.size() + 1));  // the chain's end is out of reach
    EXPECT_GE(deepest, std::size_t(PATH_MAX));
    EXPECT_LT(deepest, std::size_t(PATH_MAX) + name.size() + 1);
    EXPECT_EQ(entered, folders - 1);  // all but the deepest recorded one
    for (std::size_t i = 0; i < b.s.filelist.size(); ++i) {
        if (b.s.filelist[i].filename() == u"s") continue;
        const std::size_t length = plat::namebytes(b.s.filelist[i].url).size();
        EXPECT_EQ(b.s.filelist[i].zindex, int((length - root) / (name.size() + 1))) << i;
    }

    // Renaming the deepest recorded folder fails cleanly; an item beside the chain is renamed.
    std::string text;
    for (std::size_t i = 0; i < b.s.showlist.size(); ++i) {
        const fileinfo& f = b.s.showlist[i];
        const std::size_t length = plat::namebytes(f.url).size();
        text += std::string(i ? "\n" : "") + (length == deepest ? "far" : f.filename() == u"s" ? "s2" : "?");
    }
    b.h.seteditortext(text);
    applyplan(b.s);
    ASSERT_EQ(b.h.questions.size(), 1u);
    EXPECT_EQ(b.h.questions[0], summary(1, 1, 0, int(b.s.showlist.size()) - 2));
    EXPECT_EQ(plat::querypath(b.t.u("w/s2")), 1);
    for (const fileinfo& f : b.s.showlist)
        EXPECT_EQ(f.renamed, plat::namebytes(f.url).size() == deepest ? -1 : f.filename() == u"s2" ? 1 : 0);
}

// Names of 255 and 256 bytes, and a given path longer than PATH_MAX, through collection.
TEST(faults, longnamesandlonggivenpaths) {
    bench b;
    const std::string longest(255, 'm');
    b.t.file("w/" + longest, "L");
    EXPECT_EQ(plat::querypath(b.t.u("w/" + std::string(256, 'm'))), -1);
    std::u16string distant = b.t.u("w");
    for (int k = 0; k < 40; ++k) distant += u"/" + std::u16string(200, u'x');
    collectitems(b.s, b.t.u("w/" + longest) + u"\n" + distant + u"\n" + b.t.u("w/" + std::string(256, 'm')));
    // The longest name is taken on both systems, also where its path passes 260 characters (Windows
    // takes such a path whole); the far path and the name one byte too long name nothing.
    ASSERT_EQ(b.s.filelist.size(), 1u);
    EXPECT_EQ(plat::namebytes(b.s.filelist[0].filename()), longest);
    EXPECT_EQ(plat::classify(distant), plat::kind::missing);
    EXPECT_EQ(plat::querypath(distant), -1);
    EXPECT_FALSE(plat::movepath(b.t.u("w/" + longest), distant));
    EXPECT_EQ(plat::querypath(b.t.u("w/" + longest)), 1);
}

// A name that holds a line break cannot sit on one plan line: the rendered plan then has more
// lines than items, or (a name ending in a carriage return, whose CR LF the editor takes for one
// line end) the same number of lines with that name cut short. Either way the run is refused
// with the line-count message and nothing moves; applying a plan the user never touched must
// never rename anything.
TEST(faults, namesholdinglinebreaks) {
    if (windowsrules()) GTEST_SKIP() << "no Windows name holds a line break";
    const struct {
        const char* name;
        std::vector<std::string> files;
        bool fullpath;
    } cases[] = {
        {"line feed inside", {"w/a\nb", "w/c"}, false},
        {"carriage return inside", {"w/a\rb", "w/c"}, false},
        {"carriage return at the end", {"w/r\r", "w/s"}, false},
        {"carriage return at the end, full paths", {"w/r\r", "w/s"}, true},
        {"line feed at the end, then an empty name", {"w/q\n"}, false},
        {"line break in a folder above, full paths", {"w/f\r/x", "w/g"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bench b;
        b.h.boxes[control::planfullpath] = c.fullpath;
        b.files(c.files);
        b.collect();
        const auto disk = picture(b.t.at());
        applyplan(b.s);
        EXPECT_EQ(b.h.notices, (std::vector<std::u16string>{std::u16string(linecountnotice)}));
        EXPECT_TRUE(b.h.questions.empty());
        EXPECT_EQ(picture(b.t.at()), disk);
        for (const fileinfo& f : b.s.showlist) EXPECT_EQ(f.renamed, 0);
    }
    // In name mode a line break in a folder above is no obstacle: the lines hold names only.
    bench b;
    b.files({"w/f\r/x", "w/g"});
    collectitems(b.s, b.t.u("w/f\r/x") + u"\n" + b.t.u("w/g"));
    renderplan(b.s);
    b.plan({{"x", "y"}, {"g", "h"}});
    applyplan(b.s);
    EXPECT_TRUE(b.h.notices.empty());
    EXPECT_EQ(picture(b.t.at("w")), (std::set<std::string>{"f\r/", "f\r/y=w/f\r/x", "h=w/g"}));
}

// Whether a plan can be trusted is decided from the texts it was written from, not from the
// "显示全路径" box as it stands when the plan is applied: a plan of names for an item whose folder
// holds a line break is sound even once the box is ticked, and a plan of full paths through that
// folder stays refused once the box is cleared. A batch replace keeps the plan's origin.
TEST(faults, linebreakrefusalfollowstherenderedtexts) {
    if (windowsrules()) GTEST_SKIP() << "no Windows name holds a line break";
    const struct {
        const char* name;
        bool renderedfull;  // the box when the plan was rendered
        bool appliedfull;   // the box when it is applied
        bool replaced;      // a batch replace in between
        bool refused;
    } rows[] = {
        {"names, box ticked afterwards", false, true, false, false},
        {"names, replaced, box ticked afterwards", false, true, true, false},
        {"names throughout", false, false, false, false},
        {"full paths, box cleared afterwards", true, false, false, true},
        {"full paths, replaced, box cleared afterwards", true, false, true, true},
        {"full paths throughout", true, true, false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        bench b;
        b.files({"w/f\n/x", "w/g"});
        b.h.boxes[control::planfullpath] = r.renderedfull;
        // A path list cannot carry the first path; the records are made as collection makes them.
        for (const char* rel : {"w/f\n/x", "w/g"}) b.s.filelist.append(record(b.t.u(rel)));
        b.s.showlist.copyfrom(b.s.filelist);
        renderplan(b.s);
        if (r.replaced) {
            b.h.edits[control::findtext] = u"nowhere";
            b.h.edits[control::replacetext] = u"";
            batchreplace(b.s);
            // A plan of full paths has one line too many here, and the replace says so.
            b.h.notices.clear();
        }
        // One line per item, as if the user had mended a plan of full paths by hand.
        b.plan({{"x", "y"}, {"g", "h"}});
        const auto disk = picture(b.t.at());
        b.h.boxes[control::planfullpath] = r.appliedfull;
        applyplan(b.s);
        if (r.refused) {
            EXPECT_EQ(b.h.notices, (std::vector<std::u16string>{std::u16string(linecountnotice)}));
            EXPECT_EQ(picture(b.t.at()), disk);
        } else {
            EXPECT_TRUE(b.h.notices.empty());
            EXPECT_EQ(picture(b.t.at("w")), (std::set<std::string>{"f\n/", "f\n/y=w/f\n/x", "h=w/g"}));
        }
    }
}

// Link loops: a link to itself, two links to each other and a link to an ancestor. Collection
// ends, the links are records of their own, and a rename or a deletion moves the link, never
// what it leads to.
TEST(faults, linkloops) {
    if (!canlink()) GTEST_SKIP() << nolinks;
    bench b;
    b.files({"w/sub/f"});
    b.t.link("self", "w/self");
    b.t.link("two", "w/one");
    b.t.link("one", "w/two");
    b.t.link("..", "w/sub/up");
    b.collect();
    std::vector<std::string> got;
    for (const fileinfo& f : b.s.filelist)
        got.push_back(plat::namebytes(f.url).substr(b.t.at().size()) + (f.type == 0 ? " D" : " F") + std::to_string(f.zindex));
    EXPECT_EQ(got, (std::vector<std::string>{"/w D0", "/w/one F1", "/w/self F1", "/w/sub D1", "/w/sub/f F2",
                                             "/w/sub/up D2", "/w/two F1"}));
    b.plan({{"w", "?"}, {"one", "one2"}, {"self", "*"}, {"up", "up2"}, {"sub", "?"}, {"f", "?"}});
    applyplan(b.s);
    EXPECT_EQ(b.h.questions.at(0), summary(2, 0, 1, 4));
    agree(b);
    EXPECT_EQ(picture(b.t.at()), (std::set<std::string>{"prog/", "prog/deletefiles/", "prog/deletefiles/self->self", "w/",
                                                        "w/one2->two", "w/two->one", "w/sub/", "w/sub/f=w/sub/f",
                                                        "w/sub/up2->.."}));
}

// A folder of 50,000 entries, 200 of them folders with an entry each, collected while only 64
// files may be open; the limit is put back afterwards.
TEST(faults, fiftythousandentriesundersixtyfouropenfiles) {
    if (windowsrules()) GTEST_SKIP() << fdlimit::why;
    bench b;
    const int files = 49800, folders = 200;
    // Names appended, not a literal put in front of a temporary: GCC 12 at -O3 wrongly warns of
    // an overlapping copy there.
    const auto numbered = [](char letter, int k) { return std::string(1, letter).append(std::to_string(k)); };
    for (int k = 0; k < files; ++k) b.t.file("w/" + numbered('f', k));
    for (int k = 0; k < folders; ++k) b.t.file("w/" + numbered('d', k) + "/in");
    const std::uint64_t was = fdlimit::soft();
    std::size_t found = 0, inside = 0;
    {
        fdlimit low(64);
        ASSERT_TRUE(low.ok) << fdlimit::why;
        collectitems(b.s, b.t.u("w"));
    }
    EXPECT_EQ(fdlimit::soft(), was);
    found = b.s.filelist.size();
    for (const fileinfo& f : b.s.filelist) inside += f.zindex == 2;
    EXPECT_EQ(found, 1u + files + 2u * folders);
    EXPECT_EQ(inside, std::size_t(folders));
    EXPECT_EQ(b.s.showlist.size(), found);
}

// After collection another program moves t aside and renames a into its place; the plan was
// written for the items as collected. The line for t must not reach a, which now holds t's name.
TEST(faults, anitemthattookanothersnameisnotmoved) {
    bench b;
    b.files({"w/a", "w/t"});
    b.collect();
    ASSERT_TRUE(renameover(b.t.at("w/t"), b.t.at("t-aside")));
    b.plan({{"w", "?"}, {"a", "t"}, {"t", "b"}});
    applyplan(b.s);
    // a takes the free name t; the record of t finds another item there and fails.
    EXPECT_EQ(b.codes(), (std::map<std::string, int>{{"w", 0}, {"t", -1}}));
    EXPECT_EQ(b.s.showlist[1].renamed, 1);
    EXPECT_EQ(picture(b.t.at("w")), (std::set<std::string>{"t=w/a"}));
    EXPECT_EQ(readall(b.t.at("t-aside")), "w/t");
    EXPECT_EQ(b.contents(), (std::multiset<std::string>{"w/a", "w/t"}));
}

// One folder collected twice, through a link and directly: after the link's lines moved its
// files, a name of the direct copy leads to another file, which must not go to "deletefiles".
TEST(faults, afoldercollectedtwicenevermovesthewrongfile) {
    if (!canlink()) GTEST_SKIP() << nolinks;
    bench b;
    b.files({"w/real/a", "w/real/b"});
    b.t.link("real", "w/link");
    collectitems(b.s, b.t.u("w/link") + u"\n" + b.t.u("w/real"));
    renderplan(b.s);
    std::vector<std::string> urls;
    for (const fileinfo& f : b.s.showlist) urls.push_back(plat::namebytes(f.url).substr(b.t.at().size() + 1));
    ASSERT_EQ(urls, (std::vector<std::string>{"w/link", "w/link/a", "w/link/b", "w/real", "w/real/a", "w/real/b"}));
    b.h.seteditortext("?\nc\na\n?\n*\n?");
    applyplan(b.s);
    std::vector<int> codes;
    for (const fileinfo& f : b.s.showlist) codes.push_back(f.renamed);
    EXPECT_EQ(codes, (std::vector<int>{0, 1, 1, 0, -1, 0}));
    EXPECT_EQ(picture(b.t.at("w/real")), (std::set<std::string>{"a=w/real/b", "c=w/real/a"}));
    EXPECT_EQ(picture(b.t.at("prog")), (std::set<std::string>{"deletefiles/"}));
}

// A line that names the item's own place in another spelling changes nothing: it is ignored like
// an unchanged line, and the items inside a folder so named are renamed as their lines say.
TEST(faults, alinenamingtheitemsownplaceisignored) {
    const struct {
        const char* line;
        int code;
    } folderrows[] = {{"./d", 0}, {"d/", 0}, {"d//", 0}, {"./d/.", 0}, {".//d", 0}, {"d", 0}, {"./d2", 1}};
    for (const auto& r : folderrows) {
        SCOPED_TRACE(r.line);
        bench b;
        b.files({"w/d/x"});
        b.collect();
        b.plan({{"w", "?"}, {"d", r.line}, {"x", "y"}});
        applyplan(b.s);
        EXPECT_EQ(b.s.showlist[1].renamed, r.code);
        EXPECT_EQ(b.s.showlist[2].renamed, r.code == 0 ? 1 : -1);
        EXPECT_EQ(b.h.questions.at(0), r.code == 0 ? summary(1, 0, 0, 2) : summary(1, 1, 0, 1));
        EXPECT_EQ(picture(b.t.at("w")), r.code == 0 ? (std::set<std::string>{"d/", "d/y=w/d/x"})
                                                    : (std::set<std::string>{"d2/", "d2/x=w/d/x"}));
    }
    // A file named as a folder is not the file: the system refuses that name.
    const struct {
        const char* line;
        int code;
    } filerows[] = {{"./f", 0}, {".//f", 0}, {"f/", -1}, {"f/.", -1}};
    for (const auto& r : filerows) {
        SCOPED_TRACE(r.line);
        bench b;
        b.files({"w/f"});
        b.collect();
        b.plan({{"w", "?"}, {"f", r.line}});
        applyplan(b.s);
        EXPECT_EQ(b.s.showlist[1].renamed, r.code);
        EXPECT_EQ(picture(b.t.at("w")), (std::set<std::string>{"f=w/f"}));
    }
}

// On exFAT and FAT over FUSE, and NTFS through ntfs-3g (no no-replace rename; the first two have
// no hard links either), a plan renames files and folders and moves both into "deletefiles" beside
// the program, on the same volume.
TEST(faults, aplanonfusefilesystems) {
    if (windowsrules()) GTEST_SKIP() << "FUSE file systems are Linux's; Wine shows the Linux tree as it is";
    for (const fusefs::type type : {fusefs::type::exfat, fusefs::type::fat, fusefs::type::ntfs}) {
        bench b;
        fusefs fs(b.t.at(), type);
        if (fs.passedover()) continue;
        SCOPED_TRACE(fs.name());
        b.s.exepath = fs.u("prog/quillory");
        b.t.folder("fs/prog");
        b.files({"fs/w/a", "fs/w/b", "fs/w/d/x", "fs/w/e/y", "fs/w/taken"});
        b.collect("fs/w");
        b.plan({{"w", "?"}, {"a", "a2"}, {"b", "taken"}, {"d", "d2"}, {"x", "?"}, {"e", "*"}, {"y", "?"}, {"taken", "*"}});
        applyplan(b.s);
        if (type == fusefs::type::fat) {
            // fusefat loses a folder's contents when it renames the folder: folders are refused.
            EXPECT_EQ(b.codes(), (std::map<std::string, int>{{"w", 0}, {"a2", 1}, {"b", -1}, {"d", -1}, {"e", -1}, {"x", 0}, {"y", 0}}));
            EXPECT_EQ(fs.picture(), (std::set<std::string>{"prog/", "prog/deletefiles/", "prog/deletefiles/taken=fs/w/taken",
                                                           "w/", "w/a2=fs/w/a", "w/b=fs/w/b", "w/d/", "w/d/x=fs/w/d/x",
                                                           "w/e/", "w/e/y=fs/w/e/y"}));
            continue;
        }
        EXPECT_EQ(b.codes(), (std::map<std::string, int>{{"w", 0}, {"a2", 1}, {"b", -1}, {"d2", 1}, {"x", 0}, {"y", 0}}));
        EXPECT_EQ(fs.picture(), (std::set<std::string>{"prog/", "prog/deletefiles/", "prog/deletefiles/e/",
                                                       "prog/deletefiles/e/y=fs/w/e/y", "prog/deletefiles/taken=fs/w/taken",
                                                       "w/", "w/a2=fs/w/a", "w/b=fs/w/b", "w/d2/", "w/d2/x=fs/w/d/x"}));
    }
}
