// The check of the plan: what it says of each line on real trees, the same after edits as after
// a check from scratch, and the counts it gives of the whole plan.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "check.h"
#include "disk.h"
#include "plan.h"
#include "tree.h"

namespace {

// A tree with the program's folder "prog" and the items' folder "w"; entries as in the tests of
// applying ("x/" a folder, "x" a file).
struct checkscene {
    tree t;
    // The program's folder is there before its "deletefiles" is decided.
    bool made = (t.folder("prog"), t.folder("w"), true);
    itemlist list;
    plancheck check{plat::deletefolder(t.u("prog/quillory"))};
    void make(const std::vector<std::string>& entries) const {
        for (const std::string& e : entries) {
            if (e.back() == '/') t.folder(e.substr(0, e.size() - 1));
            else t.file(e, e);
        }
    }
    void items(const std::vector<std::string>& rels) {
        for (const std::string& r : rels) {
            const bool folder = r.back() == '/';
            list.append(itemof(t.u(folder ? r.substr(0, r.size() - 1) : r), folder));
        }
    }
    // budget: lines a step takes, as the window steps through a large plan.
    void run(const std::string& plan, std::size_t budget = SIZE_MAX) {
        check.start(list, plat::namefrombytes(plan));
        while (!check.step(budget)) {}
    }
    // The same where the collection read "w" and the folders in it whole: their entries stand
    // for the folders' listings, made beside the deciding. shared: the list holds the
    // collection's own records (a selection of them), whose entries the check need not make.
    // A check started again while they are made starts afresh.
    void runcollected(const std::string& plan, bool shared) {
        itemlist collected;
        std::vector<std::u16string> folders = {t.u("w")};
        for (std::size_t k = 0; k < folders.size(); ++k) {
            std::vector<plat::direntry> entries;
            plat::folderid id;
            ASSERT_TRUE(plat::readfolder(folders[k], entries, id));
            for (const plat::direntry& e : entries) {
                collected.append(itemof(folders[k] + u'/' + e.name, e.folder));
                if (e.folder) folders.push_back(folders[k] + u'/' + e.name);
            }
        }
        // Records of items outside those folders are the collection's too, as given ones are.
        const auto walked = [&](const fileinfo& f) {
            return std::find(folders.begin(), folders.end(), plat::withoutseparators(f.path)) != folders.end();
        };
        if (shared)
            for (const fileinfo& f : list)
                if (!walked(f)) collected.append(f);
        collected.sortbyurl();
        std::map<std::u16string, std::uint32_t> at;
        for (std::uint32_t k = 0; k < collected.size(); ++k) at.emplace(collected[k].url, k);
        std::vector<std::uint32_t> positions;
        for (const fileinfo& f : list)
            if (const auto it = at.find(f.url); it != at.end()) positions.push_back(it->second);
        // An item the walk did not meet is no record of the collection: the list is its own then.
        itemlist checked;
        if (shared && positions.size() == list.size()) checked = itemlist::picked(collected, positions);
        else checked.copyfrom(list);
        for (int again = 0; again < 2; ++again) {
            check.start(checked, plat::namefrombytes(plan));
            check.known(collected, folders);
        }
        check.finish();
    }
    std::vector<std::string> marks() const { return marksof(check); }
    // Each line as "ok", a problem's name, with "!" when the line fails and "@N" for the line
    // (from 1) it names.
    static std::vector<std::string> marksof(const plancheck& check) {
        static const char* names[problemkinds] = {"ok", "duplicate", "exists", "later", "cycle", "nofolder", "badname",
                                                  "deleteheld", "nodelete", "inside", "gone", "missing", "intoitself"};
        std::vector<std::string> out;
        for (std::size_t i = 0; i < check.size(); ++i) {
            const linestate& l = check.at(i);
            std::string m = names[static_cast<int>(l.why)];
            if (l.fails) m += "!";
            if (l.other != noline) m += "@" + std::to_string(l.other + 1);
            out.push_back(m);
        }
        return out;
    }
};

#ifndef _WIN32
std::string repeated(const std::string& text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}
#endif

struct checkcase {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> items;
    std::string plan;
    std::vector<std::string> marks;
};

const checkcase checkcases[] = {
    {"twolinesonetarget", {"w/a", "w/b"}, {"w/a", "w/b"}, "c\nc", {"duplicate@2", "duplicate!@1"}},
    {"targetondisk", {"w/a", "w/b"}, {"w/a"}, "b", {"exists!"}},
    {"targetofanitemthatstays", {"w/a", "w/b"}, {"w/a", "w/b"}, "b\nb", {"exists!@2", "ok"}},
    {"renumberingup",
     {"w/f1", "w/f2", "w/f3"},
     {"w/f1", "w/f2", "w/f3"},
     "f2\nf3\nf4",
     {"later!@2", "later!@3", "ok"}},
    {"renumberingdown", {"w/f2", "w/f3", "w/f4"}, {"w/f2", "w/f3", "w/f4"}, "f1\nf2\nf3", {"ok", "ok", "ok"}},
    {"swap", {"w/a", "w/b"}, {"w/a", "w/b"}, "b\na", {"cycle!@2", "exists!@1"}},
    {"rotation", {"w/a", "w/b", "w/c"}, {"w/a", "w/b", "w/c"}, "b\nc\na", {"cycle!@2", "cycle!@3", "exists!@1"}},
    {"missingfolder", {"w/a"}, {"w/a"}, "new/x", {"nofolder!"}},
    {"emptyanddots", {"w/a", "w/b"}, {"w/a", "w/b"}, "\n..", {"badname!", "badname!"}},
    {"nametoolong", {"w/a"}, {"w/a"}, std::string(300, 'n'), {"badname!"}},
#ifndef _WIN32
    // The limit counts the bytes of UTF-8: 85 units of three bytes fit, 128 of two do not.
    {"namesoflettersbeyondascii", {"w/a", "w/b"}, {"w/a", "w/b"}, repeated("語", 85) + "\n" + repeated("é", 128), {"ok", "badname!"}},
#endif
    {"deletedtwice", {"w/a", "w/s/a"}, {"w/a", "w/s/a"}, "*\n*", {"duplicate@2", "duplicate!@1"}},
    {"deletefilesholdsthename", {"w/a", "prog/deletefiles/", "prog/deletefiles/a"}, {"w/a"}, "*", {"deleteheld!"}},
    {"deletefilesisafile", {"w/a", "prog/deletefiles"}, {"w/a"}, "*", {"nodelete!"}},
    {"folderbeforeitscontents", {"w/d/", "w/d/x", "w/d/y"}, {"w/d/", "w/d/x", "w/d/y"}, "e\nx2\ny", {"ok", "inside!@1", "ok"}},
    {"marksandownplaces", {"w/a", "w/b", "w/c"}, {"w/a", "w/b", "w/c"}, "?\nb\n*", {"ok", "ok", "ok"}},
    {"itemgone", {}, {"w/gone"}, "x", {"missing!"}},
    {"folderintoitself", {"w/d/"}, {"w/d/"}, "d/e", {"intoitself!"}},
#ifdef _WIN32
    {"windowsnames",
     {"w/a", "w/b", "w/c", "w/d"},
     {"w/a", "w/b", "w/c", "w/d"},
     "report.\ncon.txt\nx<y\nfine",
     {"badname!", "badname!", "badname!", "ok"}},
    {"casefolds", {"w/a", "w/b"}, {"w/a", "w/b"}, "x.txt\nX.TXT", {"duplicate@2", "duplicate!@1"}},
#else
    // A name Windows refuses is an ordinary one where Linux keeps its own file system.
    {"windowsnamesonlinux", {"w/a", "w/b"}, {"w/a", "w/b"}, "report.\ncon.txt", {"ok", "ok"}},
    {"casekept", {"w/a", "w/b"}, {"w/a", "w/b"}, "x.txt\nX.TXT", {"ok", "ok"}},
#endif
};

// The marks of a case, its lines after pad others.
std::vector<std::string> shifted(const std::vector<std::string>& marks, std::size_t pad) {
    std::vector<std::string> out;
    for (const std::string& m : marks) {
        const std::size_t at = m.find('@');
        out.push_back(at == std::string::npos ? m : m.substr(0, at + 1) + std::to_string(std::stoul(m.substr(at + 1)) + pad));
    }
    return out;
}

TEST(plancheck, marksoneachline) {
    // A large plan is decided on two threads, the later lines on the second: each case also
    // stands between many lines that leave their items (in folders of their own), half of its
    // lines on either side.
    constexpr std::size_t pad = 3000;
    for (const checkcase& c : checkcases)
        for (const std::size_t around : {std::size_t(0), pad}) {
            SCOPED_TRACE(std::string(c.name) + (around ? ", among many lines" : ""));
            checkscene sc;
            sc.make(c.before);
            std::string plan;
            std::vector<std::string> after;
            for (std::size_t k = 0; k < around; ++k) {
                sc.list.append(itemof(sc.t.u("p/k" + std::to_string(k)), false));
                after.push_back("x/k" + std::to_string(k));
                plan += "k" + std::to_string(k) + "\n";
            }
            sc.items(c.items);
            sc.items(after);
            plan += c.plan;
            for (std::size_t k = 0; k < around; ++k) plan += "\nk" + std::to_string(k);
            std::vector<std::string> marks(around, "ok");
            for (const std::string& m : shifted(c.marks, around)) marks.push_back(m);
            marks.resize(marks.size() + around, "ok");
            sc.run(plan);
            EXPECT_EQ(sc.marks(), marks);
            if (around) {
                sc.run(plan, 500);
                EXPECT_EQ(sc.marks(), marks) << "in steps";
            }
            for (const bool shared : {false, true}) {
                sc.runcollected(plan, shared);
                EXPECT_EQ(sc.marks(), marks) << "with the collection's entries" << (shared ? ", its own records" : "");
            }
        }
}

// The counts of the whole plan, and a plan whose line count differs from its items'.
TEST(plancheck, countsbykind) {
    checkscene sc;
    sc.make({"w/a", "w/b", "w/c", "w/x"});
    sc.items({"w/a", "w/b", "w/c"});
    sc.run("y\ny\nx");
    const checkcounts& c = sc.check.counts();
    EXPECT_TRUE(c.fits());
    EXPECT_EQ(c.failing, 2u);
    EXPECT_EQ(c.flagged, 3u);
    EXPECT_EQ(c.bykind[static_cast<int>(problem::duplicate)], 2u);
    EXPECT_EQ(c.bykind[static_cast<int>(problem::exists)], 1u);
    EXPECT_EQ(plat::toutf8(describecounts(c)), "2 行将失败：重名 2，目标已存在 1");
    EXPECT_EQ(sc.check.nextproblem(noline), 0u);
    EXPECT_EQ(sc.check.nextproblem(2), noline);
    EXPECT_EQ(sc.check.previousproblem(2), 1u);

    sc.run("y\ny");
    EXPECT_FALSE(sc.check.counts().fits());
    EXPECT_EQ(plat::toutf8(describecounts(sc.check.counts())), "清单少了 1 行（共 2 行，应为 3 行）");
    EXPECT_EQ(sc.check.size(), 0u);
    sc.run("y\ny\nz\nq");
    EXPECT_EQ(plat::toutf8(describecounts(sc.check.counts())), "清单多了 1 行（共 4 行，应为 3 行）");
    sc.run("p\nq\nr");
    EXPECT_EQ(describecounts(sc.check.counts()), u"");
}

// Edits, one line or many at a time, leave the check where a check from scratch of the edited
// plan would be: each line's mark and the counts.
TEST(plancheck, editsagreewithacheckfromscratch) {
    checkscene sc;
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) names.push_back("w/f" + std::to_string(i));
    names.push_back("w/d/");
    names.push_back("w/d/g");
    names.push_back("w/taken");
    sc.make(names);
    names.pop_back();
    sc.items(names);
    const std::vector<std::string> choices = {"f0", "f1", "f3", "f5", "f11", "taken", "n1", "n2", "?", "*", "", "d2", "new/x", "e"};
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < names.size(); ++i) lines.push_back(plat::toutf8(plat::namepart(plat::namefrombytes(names[i]))));
    const auto joined = [&] {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
        return text;
    };
    sc.run(joined());
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        const std::size_t first = random() % lines.size();
        const std::size_t count = 1 + random() % std::min<std::size_t>(3, lines.size() - first);
        std::vector<std::u16string> texts;
        for (std::size_t k = 0; k < count; ++k) {
            lines[first + k] = choices[random() % choices.size()];
            texts.push_back(plat::namefrombytes(lines[first + k]));
        }
        std::vector<std::u16string_view> views(texts.begin(), texts.end());
        sc.check.edit(first, views);
        plancheck fresh(plat::deletefolder(sc.t.u("prog/quillory")));
        fresh.start(sc.list, plat::namefrombytes(joined()));
        fresh.finish();
        ASSERT_EQ(sc.marks(), checkscene::marksof(fresh)) << "round " << round << ": " << joined();
        ASSERT_EQ(sc.check.counts().failing, fresh.counts().failing);
        ASSERT_EQ(sc.check.counts().flagged, fresh.counts().flagged);
    }
}

}  // namespace
