// Chains, swaps, rotations and folders renamed with what they hold, carried out in the working
// order and in the list's: the disk afterwards, the outcomes, another program taking a name in
// the middle, a stop in the middle of a cycle, and the way back.
#include <gtest/gtest.h>

#include "batch.h"
#include "check.h"
#include "order.h"

namespace {

struct ordercase {
    const char* name;
    std::vector<std::string> before;  // the tree
    std::vector<std::string> items;   // in the plan's order
    std::string plan;                 // "@" is the tree's root
    std::vector<int> codes;           // in the working order
    std::vector<std::string> after;   // the tree afterwards, "x=y": x holds what y held
    std::vector<int> listcodes;       // in the list's order (the disk then stays as the rows say)
};

const ordercase ordercases[] = {
    {"renumberingup", {"w/f1", "w/f2", "w/f3"}, {"w/f1", "w/f2", "w/f3"}, "f2\nf3\nf4", {1, 1, 1},
     {"w/f2=w/f1", "w/f3=w/f2", "w/f4=w/f3"}, {-1, -1, 1}},
    {"renumberingdown", {"w/f2", "w/f3", "w/f4"}, {"w/f2", "w/f3", "w/f4"}, "f1\nf2\nf3", {1, 1, 1},
     {"w/f1=w/f2", "w/f2=w/f3", "w/f3=w/f4"}, {1, 1, 1}},
    {"swap", {"w/a", "w/b"}, {"w/a", "w/b"}, "b\na", {1, 1}, {"w/a=w/b", "w/b=w/a"}, {-1, -1}},
    {"rotation", {"w/a", "w/b", "w/c"}, {"w/a", "w/b", "w/c"}, "b\nc\na", {1, 1, 1},
     {"w/a=w/c", "w/b=w/a", "w/c=w/b"}, {-1, -1, -1}},
    // x names a's place as b does: the cycle keeps it, x fails as the second of two lines would.
    {"achainintoacycle", {"w/a", "w/b", "w/x"}, {"w/a", "w/b", "w/x"}, "b\na\na", {1, 1, -1},
     {"w/a=w/b", "w/b=w/a", "w/x"}, {-1, -1, -1}},
    {"folderrenamedwithitscontents", {"w/d/", "w/d/x", "w/d/y"}, {"w/d/", "w/d/x", "w/d/y"}, "e\nx2\ny", {1, 1, 0},
     {"w/e/", "w/e/x2=w/d/x", "w/e/y=w/d/y"}, {1, -1, 0}},
    {"folderswappedwithafile", {"w/d/", "w/f"}, {"w/d/", "w/f"}, "f\nd", {1, 1}, {"w/f/", "w/d=w/f"}, {-1, -1}},
    {"acycleacrosstwofolders", {"w/p/a", "w/q/b"}, {"w/p/a", "w/q/b"}, "@/w/q/b\n@/w/p/a", {1, 1},
     {"w/p/", "w/q/", "w/p/a=w/q/b", "w/q/b=w/p/a"}, {-1, -1}},
    {"adeletioninachain", {"w/a", "w/b"}, {"w/a", "w/b"}, "b\n*", {1, 2},
     {"w/b=w/a", "prog/deletefiles/", "prog/deletefiles/b=w/b"}, {-1, 2}},
    // A line of the cycle that cannot move breaks it: the others fail and stay.
    {"acyclewithalinethatfails", {"w/a", "w/b", "w/c"}, {"w/a", "w/b", "w/c"}, "b\nc\n..", {-1, -1, -1},
     {"w/a", "w/b", "w/c"}, {-1, -1, -1}},
};

std::set<std::string> expected(const std::vector<std::string>& entries) {
    std::set<std::string> out{"prog/", "w/"};
    for (const std::string& e : entries) {
        const std::size_t k = e.find('=');
        out.insert(e.back() == '/' || k != std::string::npos ? e : e + "=" + e);
    }
    return out;
}

std::string rooted(const std::string& plan, const tree& t) {
    std::string out;
    for (const char c : plan) out += c == '@' ? t.at() : std::string(1, c);
    return out;
}

std::vector<int> codes(const session& s, std::size_t items) {
    std::vector<int> out;
    for (const fileinfo& f : s.showlist) out.push_back(f.renamed);
    // The deleted items left the list: they are counted as deleted.
    while (out.size() < items) out.push_back(2);
    return out;
}

}  // namespace

// Each row in the working order, with the disk afterwards; the check in its working order says
// which lines fail; then the way back puts every item where it was. In the list's order the same
// plans fail where the list's order fails.
TEST(workingorder, chainscyclesandfolders) {
    for (const ordercase& c : ordercases) {
        SCOPED_TRACE(c.name);
        batchscene sc;
        sc.make(c.before);
        const std::set<std::string> before = sc.disk();
        for (const std::string& r : c.items) sc.s.showlist.append(itemof(sc.t.u(r.back() == '/' ? r.substr(0, r.size() - 1) : r), r.back() == '/'));
        renderplan(sc.s);
        sc.h.seteditortext(rooted(c.plan, sc.t));
        readplan(sc.s);
        plancheck check(plat::deletefolder(sc.s.exepath));
        check.startordered(sc.s.showlist, sc.s.edittext);
        check.finish();
        applyplan(sc.s, applyorder::working);
        std::vector<int> got = codes(sc.s, c.items.size());
        EXPECT_EQ(got, c.codes);
        for (std::size_t i = 0; i < c.codes.size(); ++i) EXPECT_EQ(check.at(i).fails, c.codes[i] == -1) << "line " << i + 1;
        std::set<std::string> after = picture(sc.t.at());
        for (auto it = after.begin(); it != after.end();) it = it->rfind("data/", 0) == 0 ? after.erase(it) : std::next(it);
        EXPECT_EQ(after, expected(c.after));
        // Nothing is left under a name aside.
        for (const std::string& e : after) EXPECT_NE(e.rfind("w/quillory-", 0), 0u) << e;
        if (sc.journals().empty()) continue;
        sc.undo(applyorder::working);
        EXPECT_EQ(sc.disk(), before);
    }
    for (const ordercase& c : ordercases) {
        SCOPED_TRACE(std::string(c.name) + " in the list's order");
        batchscene sc;
        sc.make(c.before);
        sc.batch(c.items, rooted(c.plan, sc.t), applyorder::list);
        EXPECT_EQ(codes(sc.s, c.items.size()), c.listcodes);
    }
}

// The order itself: a renumbering goes from its end, a swap through one step aside, and lines
// that need no order keep the list's.
TEST(workingorder, stepsofthedecidedlines) {
    batchscene sc;
    std::vector<decidedmove> plan;
    const auto line = [&](const char* url, const char* target) {
        sc.s.showlist.append(itemof(sc.t.u(url), false));
        decidedmove d;
        d.item = std::uint32_t(plan.size());
        d.kind = outcome::rename;
        d.target = sc.t.u(target);
        plan.push_back(d);
    };
    line("w/f1", "w/f2");
    line("w/f2", "w/f3");
    line("w/x", "w/y");
    line("w/f3", "w/f4");
    line("w/a", "w/b");
    line("w/b", "w/a");
    std::string steps;
    for (const movestep& st : workingorder(sc.s.showlist, plan)) {
        steps += std::to_string(st.line);
        steps += st.way == stepway::aside ? "a " : st.way == stepway::back ? "b " : " ";
    }
    EXPECT_EQ(steps, "2 3 1 0 4a 5 4b ");
    EXPECT_EQ(listorder(plan).size(), plan.size());
}

// Another program takes the name aside before the item gets there: that line fails honestly, the
// line that waited for its place fails too, and nothing is lost.
TEST(workingorder, anameasidetakenmeanwhile) {
    batchscene sc;
    sc.make({"w/a", "w/b"});
    plat::setmovehook([&](plat::movestep step, std::u16string_view, std::u16string_view to) {
        if (step == plat::movestep::start && plat::toutf8(plat::namepart(to)).rfind("quillory-", 0) == 0)
            sc.t.file(plat::toutf8(plat::dirpart(to)).substr(sc.t.at().size() + 1) + plat::toutf8(plat::namepart(to)), "theirs");
    });
    sc.batch({"w/a", "w/b"}, "b\na", applyorder::working);
    plat::setmovehook({});
    EXPECT_EQ(codes(sc.s, 2), (std::vector<int>{-1, -1}));
    std::set<std::string> after = sc.disk();
    int theirs = 0;
    for (const std::string& e : after) theirs += e.rfind("w/quillory-", 0) == 0 && e.find("=theirs") != std::string::npos;
    EXPECT_EQ(theirs, 1);
    EXPECT_TRUE(after.count("w/a=w/a") && after.count("w/b=w/b"));
}

// A stop asked for in the middle of a cycle is taken once the cycle has ended: no item is left
// aside, and the lines after it are left alone.
TEST(workingorder, astopinthemiddleofacyclewaitsforitsend) {
    batchscene sc;
    sc.make({"w/a", "w/b", "w/c", "w/d"});
    sc.s.progressstep = 1;
    sc.h.stopstage = stage::apply;
    sc.h.stopat = 1;
    sc.batch({"w/a", "w/b", "w/c", "w/d"}, "b\na\nd\nc", applyorder::working);
    EXPECT_EQ(codes(sc.s, 4), (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(sc.disk(), (std::set<std::string>{"prog/", "w/", "w/a=w/b", "w/b=w/a", "w/c=w/c", "w/d=w/d"}));
}
