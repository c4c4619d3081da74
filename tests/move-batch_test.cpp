// A batch of moves: the same outcomes as movepath gives each move, made with a helper thread's
// looks where the batch allows them, and movepath's own way where it does not.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "disk.h"
#include "fixture.h"
#include "platform.h"
#include "tree.h"

namespace {

struct batchrow {
    const char* from;
    const char* to;
    const char* expectof;  // whose identity the move expects: the source's own unless named here
    bool folder;
    bool done;
};

// Makes the moves in their order, then takes every outcome; gives the outcomes and whether the
// helper made the looks.
std::vector<bool> runbatch(const tree& t, const std::vector<batchrow>& rows, bool* helped = nullptr,
                           std::vector<plat::movenote>* notes = nullptr) {
    std::vector<std::u16string> paths;
    for (const batchrow& r : rows) {
        paths.push_back(t.u(r.from));
        paths.push_back(t.u(r.to));
    }
    std::vector<plat::movebatch::move> moves;
    for (std::size_t k = 0; k < rows.size(); ++k)
        moves.push_back({paths[2 * k], paths[2 * k + 1], idat(t.at(rows[k].expectof ? rows[k].expectof : rows[k].from)),
                         rows[k].folder});
    plat::movebatch batch(std::move(moves));
    for (std::size_t k = 0; k < rows.size(); ++k) batch.make(k);
    std::vector<bool> done;
    for (std::size_t k = 0; k < rows.size(); ++k) {
        plat::movenote note;
        done.push_back(batch.outcome(k, &note));
        if (notes) notes->push_back(note);
    }
    if (helped) *helped = batch.helped(true);
    return done;
}

}  // namespace

// Files renamed in one folder, with every way a move fails among them: each outcome is movepath's,
// the items are where those outcomes say, and the identity the note gives is the item's.
TEST(movebatch, givesmovepathsoutcomes) {
    tree t;
    for (const char* name : {"a", "b", "c", "d", "e", "taken", "x", "other"}) t.file(name, name);
    const std::vector<batchrow> rows = {
        {"a", "a2", nullptr, false, true},
        {"missing", "m2", "a2", false, false},  // nothing at the source
        {"b", "b2", "other", false, false},     // another item than the one expected
        {"c", "taken", nullptr, false, false},  // the target exists
        {"d", "d", nullptr, false, false},      // its own name
        {"e", "E", nullptr, false, true},       // letter case alone
        {"x", "nowhere/x", nullptr, false, false},  // no such folder
    };
    const plat::itemid a = idat(t.at("a"));
    bool helped = false;
    std::vector<plat::movenote> notes;
    const std::vector<bool> done = runbatch(t, rows, &helped, &notes);
    for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(done[k], rows[k].done) << rows[k].from;
    EXPECT_EQ(notes[0].id, a);
    EXPECT_EQ(picture(t.at()), (std::set<std::string>{"E=e", "a2=a", "b=b", "c=c", "d=d", "other=other", "taken=taken", "x=x"}));
#ifdef _WIN32
    EXPECT_FALSE(helped);
#else
    EXPECT_TRUE(helped);
#endif
}

// Where a look made ahead could meet a name that an earlier move gives or leaves (a target that is
// another move's source, in any letter case, a source named twice, a folder), and while a test's
// move hook is set, every move is movepath's, at its turn.
TEST(movebatch, goesmovepathswaywherelooksaheadcouldmislead) {
    const struct {
        const char* name;
        std::vector<batchrow> rows;
        std::set<std::string> after;
        bool helps = false;
    } cases[] = {
        // A chain in the order that works: the second rename waits for the first one's look after.
        {"a chain", {{"b", "c", nullptr, false, true}, {"a", "b", nullptr, false, true}}, {"b=a", "c=b"}, true},
        {"a chain in another letter case", {{"b", "c", nullptr, false, true}, {"a", "B", nullptr, false, true}},
         {"B=a", "c=b"}, true},
        // Names long enough to be lowered four units at a time, and with letters beyond ASCII.
        {"a long name in another letter case", {{"Annual Report.TXT", "c", nullptr, false, true},
                                                {"a", "annual report.txt", nullptr, false, true}},
         {"annual report.txt=a", "b=b", "c=Annual Report.TXT"}, true},
        {"a name beyond ASCII in another letter case", {{"ÄRGER ÜBER.txt", "c", nullptr, false, true},
                                                        {"a", "ärger über.TXT", nullptr, false, true}},
         {"ärger über.TXT=a", "b=b", "c=ÄRGER ÜBER.txt"}, true},
#ifndef _WIN32
        // (Where letter case makes no difference, the first move fails; a Windows batch is never
        // helped anyway.)
        {"a long name in the list's order", {{"a", "annual REPORT.txt", nullptr, false, true},
                                             {"Annual Report.TXT", "c", nullptr, false, true}},
         {"annual REPORT.txt=a", "b=b", "c=Annual Report.TXT"}},
        {"a name beyond ASCII in the list's order", {{"a", "ärger ÜBER.txt", nullptr, false, true},
                                                     {"ÄRGER ÜBER.txt", "c", nullptr, false, true}},
         {"ärger ÜBER.txt=a", "b=b", "c=ÄRGER ÜBER.txt"}},
#endif
        // In the list's order a target is a later move's source: a look ahead could mislead.
        {"a chain in the list's order", {{"a", "b", nullptr, false, false}, {"b", "c", nullptr, false, true}}, {"a=a", "c=b"}},
        {"a source twice", {{"a", "c", nullptr, false, true}, {"a", "d", "c", false, false}}, {"b=b", "c=a"}},
        {"a folder", {{"a", "c", nullptr, false, true}, {"f", "g", nullptr, true, true}}, {"b=b", "c=a", "g/"}},
    };
    for (const auto& c : cases) {
        tree t;
        t.file("a", "a");
        t.file("b", "b");
        if (std::string(c.name) == "a folder") t.folder("f");
        for (const char* extra : {"Annual Report.TXT", "ÄRGER ÜBER.txt"})
            if (std::string(c.name).find(extra[0] == 'A' ? "long name" : "beyond ASCII") != std::string::npos) t.file(extra, extra);
#ifdef _WIN32
        const bool helps = false;  // a Windows batch goes move by move
#else
        const bool helps = c.helps;
#endif
        bool helped = !helps;
        const std::vector<bool> done = runbatch(t, c.rows, &helped);
        for (std::size_t k = 0; k < c.rows.size(); ++k) EXPECT_EQ(done[k], c.rows[k].done) << c.name << " " << k;
        EXPECT_EQ(helped, helps) << c.name;
        EXPECT_EQ(picture(t.at()), c.after) << c.name;
    }
    tree t;
    t.file("a", "a");
    std::vector<plat::movestep> steps;
    hookguard hook([&](plat::movestep step, std::u16string_view, std::u16string_view) { steps.push_back(step); });
    bool helped = true;
    EXPECT_EQ(runbatch(t, {{"a", "b", nullptr, false, true}}, &helped), std::vector<bool>{true});
    EXPECT_FALSE(helped);
    // movepath's own points, in its order.
    EXPECT_EQ(steps, (std::vector<plat::movestep>{plat::movestep::start, plat::movestep::looked}));
}

// A batch passed over in part (a stop, a stale record) makes the rest and leaves what it passed.
TEST(movebatch, passesoverwhatitisnottomake) {
    tree t;
    for (const char* name : {"a", "b", "c"}) t.file(name, name);
    std::vector<std::u16string> paths = {t.u("a"), t.u("a2"), t.u("b"), t.u("b2"), t.u("c"), t.u("c2")};
    std::vector<plat::movebatch::move> moves;
    for (std::size_t k = 0; k < 3; ++k) moves.push_back({paths[2 * k], paths[2 * k + 1], idat(plat::namebytes(paths[2 * k]))});
    {
        plat::movebatch batch(std::move(moves));
        batch.make(0);
        batch.pass(1);
        EXPECT_TRUE(batch.ready(1));
        EXPECT_FALSE(batch.outcome(1, nullptr));
        batch.make(2);
        EXPECT_TRUE(batch.outcome(0, nullptr));
        EXPECT_TRUE(batch.outcome(2, nullptr));
    }
    EXPECT_EQ(picture(t.at()), (std::set<std::string>{"a2=a", "b=b", "c2=c"}));
}
