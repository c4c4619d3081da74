// Progress and Stop: a host that stops at a chosen item of each stage, on real trees and the real
// editor; a stopped command changes nothing, a stopped batch rename finishes the item in hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <Scintilla.h>

#include "apply.h"
#include "collect.h"
#include "disk.h"
#include "filter.h"
#include "mark.h"
#include "meter.h"
#include "plan.h"
#include "replace.h"
#include "testhost.h"
#include "tree.h"

namespace {

// Everything a command could change: both lists, the two plan strings, the editor's text, its
// labels and its undo state.
struct state {
    std::vector<std::u16string> files, shown;
    std::u16string plantext;
    std::string text;
    std::vector<std::string> labels;
    bool canundo;
    bool operator==(const state&) const = default;
};

// A tree "w" of three folders with five files each, collected with subfolders and rendered; every
// report comes to the host (one item a step), which stops nothing until a test says so.
struct scene {
    tree t;
    testhost h;
    session s{h};
    bool collected = true;

    scene() {
        t.folder("prog");
        s.exepath = t.u("prog/quillory");
        for (const char* d : {"a", "b", "c"})
            for (int i = 0; i < 5; ++i) t.file(std::string("w/") + d + "/f" + std::to_string(i) + ".txt", "x");
        h.boxes[control::subfolders] = true;
        EXPECT_TRUE(collectitems(s, t.u("w")));
        renderplan(s);
        h.editor->send(SCI_EMPTYUNDOBUFFER);
        s.progressstep = 1;
        h.reports.clear();
    }

    state now() {
        state st;
        for (const fileinfo& f : s.filelist) st.files.emplace_back(f.url);
        for (const fileinfo& f : s.showlist) st.shown.emplace_back(f.url);
        st.plantext = s.plantext;
        st.text = h.editortext();
        for (int i = 0; i < h.lines(); ++i) st.labels.push_back(h.label(i));
        st.canundo = h.editor->send(SCI_CANUNDO) != 0;
        return st;
    }
    void stopat(stage step, std::size_t item) {
        h.stopstage = step;
        h.stopat = item;
    }
    // How many reports of a stage came, and whether their counts only grew.
    std::size_t reportsof(stage step, bool& rising) const {
        std::size_t n = 0, last = 0;
        rising = true;
        for (const testhost::report& r : h.reports)
            if (r.step == step) {
                if (n > 0 && r.done <= last) rising = false;
                last = r.done;
                ++n;
            }
        return n;
    }
};

}  // namespace

// Each stoppable command, stopped at its first item, somewhere inside, and at its last report:
// nothing it owns changes, and no render follows.
TEST(progress, stoppedcommandschangenothing) {
    struct command {
        const char* name;
        stage step;
        std::size_t items;  // how many items the stage walks in this scene
        std::function<void(scene&)> run;
    };
    const std::vector<command> commands = {
        {"collect", stage::collect, 19, [](scene& sc) { sc.collected = collectitems(sc.s, sc.t.u("b") + u"\n" + sc.t.u("w")); }},
        {"filter", stage::filter, 19,
         [](scene& sc) {
             sc.h.boxes[control::includeon] = true;
             sc.h.edits[control::includepattern] = u"f[12]";
             applyfilter(sc.s);
         }},
        {"mark", stage::mark, 19, [](scene& sc) { marklines(sc.s, u"[/\\\\]f[12][.]txt", u"*"); }},
        {"replace", stage::replace, 0,
         [](scene& sc) {
             sc.h.edits[control::findtext] = u"f";
             sc.h.edits[control::replacetext] = u"g";
             batchreplace(sc.s);
         }},
    };
    for (const command& c : commands) {
        // Batch replace counts characters of the plan; its last report is before the last "f".
        scene probe;
        probe.h.stopstage = c.step;
        c.run(probe);
        bool rising = false;
        const std::size_t reports = probe.reportsof(c.step, rising);
        EXPECT_TRUE(rising) << c.name;
        ASSERT_GE(reports, c.step == stage::replace ? 15u : c.items) << c.name;
        std::size_t last = 0;
        for (const testhost::report& r : probe.h.reports)
            if (r.step == c.step) last = r.done;

        for (const std::size_t at : {std::size_t(0), std::size_t(7), last}) {
            SCOPED_TRACE(std::string(c.name) + " stopped at " + std::to_string(at));
            scene sc;
            // A hand edit in the editor stays too.
            sc.h.seteditortext("e" + sc.h.editortext());
            const state before = sc.now();
            sc.stopat(c.step, at);
            c.run(sc);
            EXPECT_EQ(sc.now(), before);
            EXPECT_FALSE(sc.collected && c.step == stage::collect);
            bool up = false;
            EXPECT_EQ(sc.reportsof(stage::render, up), 0u);
            EXPECT_TRUE(sc.h.notices.empty());
        }
    }
}

// Not stopped, the same commands give what they give without anyone watching; the totals are told.
TEST(progress, reportingchangesnoresult) {
    scene watched;
    testhost quiet;
    session s{quiet};
    quiet.boxes[control::subfolders] = true;
    ASSERT_TRUE(collectitems(s, watched.t.u("w")));
    renderplan(s);
    EXPECT_EQ(s.plantext.text(), watched.s.plantext.text());

    for (testhost* h : {&watched.h, &quiet}) {
        h->boxes[control::includeon] = true;
        h->edits[control::includepattern] = u"f[0-3]";
    }
    for (session* one : {&watched.s, &s}) {
        applyfilter(*one);
        marklines(*one, u"[/\\\\]f[12][.]txt", u"?");
    }
    const std::string text = watched.h.editortext();
    EXPECT_EQ(text, quiet.editortext());
    EXPECT_EQ(std::count(text.begin(), text.end(), '?'), 6);

    // Every stage states its total where it is known; a walk does not know it.
    for (const testhost::report& r : watched.h.reports) {
        if (r.step == stage::filter) {
            EXPECT_EQ(r.all, 19u);  // "w", three folders, fifteen files
        }
        if (r.step == stage::mark) {
            EXPECT_EQ(r.all, 12u);
        }
        EXPECT_LE(r.done, r.all == 0 ? r.done : r.all);
    }
    // Marking writes its marks as a render does, after every line was tested.
    bool rising = false;
    EXPECT_EQ(watched.reportsof(stage::mark, rising), 12u);
    EXPECT_EQ(watched.reportsof(stage::render, rising), 12u + 6u);  // the filtered plan, six marks
}

// Rendering goes on to the end whatever the host answers: a half-labelled plan belongs to nothing.
TEST(progress, renderingisneverstopped) {
    scene sc;
    sc.h.editor->send(SCI_MARGINSETTEXT, 0, reinterpret_cast<std::intptr_t>("old"));
    sc.stopat(stage::render, 0);
    sc.h.seteditortext("x");
    renderplan(sc.s);
    EXPECT_EQ(sc.h.lines(), 19);
    EXPECT_EQ(sc.s.plantext.text(), plat::namefrombytes(sc.h.editortext()));
    EXPECT_EQ(sc.h.label(0), "[D]" + sc.t.at("w"));
    EXPECT_EQ(sc.h.label(18), "[F]" + sc.t.at("w/c/f4.txt"));
}

// A batch rename stopped at item k: the k items before it are carried out, the rest are left alone
// and counted as ignored, the deleted ones leave the plan, and the summary comes as usual.
TEST(progress, stoppedapplyfinishestheiteminhand) {
    struct applycase {
        std::size_t at;
        int renamed, deleted, ignored;
    };
    // Lines: every item renamed to "r<i>", but items 1 and 9 are marked "*" and item 3 is "?".
    // The last row is never stopped: the stop would come after the last item.
    for (const applycase c : {applycase{0, 0, 0, 15}, applycase{1, 1, 0, 14}, applycase{5, 3, 1, 11},
                              applycase{10, 7, 2, 6}, applycase{15, 12, 2, 1}}) {
        SCOPED_TRACE(c.at);
        scene sc;
        // The fifteen files alone, in their order.
        sc.s.showlist.keepif([](const fileinfo& f) { return f.type == 1; });
        renderplan(sc.s);
        std::string plan;
        for (std::size_t i = 0; i < 15; ++i) {
            if (i) plan += "\n";
            plan += i == 1 || i == 9 ? "*" : i == 3 ? "?" : "r" + std::to_string(i);
        }
        sc.h.seteditortext(plan);
        sc.stopat(stage::apply, c.at);
        applyplan(sc.s);

        // The disk: each item reached is where its line says, every other is where it was.
        std::set<std::string> expected;
        const char* const folders[] = {"a", "b", "c"};
        for (const char* d : folders) expected.insert(std::string(d) + "/");
        std::set<std::string> deleted;
        for (std::size_t i = 0; i < 15; ++i) {
            const std::string folder = folders[i / 5];
            const std::string name = "f" + std::to_string(i % 5) + ".txt";
            if (i >= c.at || i == 3) expected.insert(folder + "/" + name + "=x");
            else if (i == 1 || i == 9) deleted.insert(name);
            else expected.insert(folder + "/r" + std::to_string(i) + "=x");
        }
        EXPECT_EQ(picture(sc.t.at("w")), expected);
        std::set<std::string> bin;
        for (const std::string& e : picture(sc.t.at("prog")))
            if (e.rfind("deletefiles/", 0) == 0 && e != "deletefiles/") bin.insert(e.substr(12, e.find('=') - 12));
        EXPECT_EQ(bin, deleted);

        // Records: the items not reached are left alone, with code 0, where they were.
        ASSERT_EQ(sc.s.showlist.size(), 15u - static_cast<std::size_t>(c.deleted));
        std::size_t k = 0;
        for (std::size_t i = 0; i < 15; ++i) {
            if (i < c.at && (i == 1 || i == 9)) continue;
            const fileinfo& f = sc.s.showlist[k++];
            EXPECT_EQ(f.renamed, i < c.at && i != 3 ? 1 : 0) << i;
            if (i >= c.at) {
                EXPECT_EQ(plat::querypath(f.url), 1) << i;  // "x": one byte
            }
        }
        const std::u16string n = u"本次重命名操作共进行" + plat::namefrombytes(std::to_string(c.renamed + c.deleted)) +
                                 u"项操作，其中：\r\n重命名成功" + plat::namefrombytes(std::to_string(c.renamed)) +
                                 u"项；\r\n重命名操作失败0项；\r\n删除成功" + plat::namefrombytes(std::to_string(c.deleted)) +
                                 u"项。\r\n另忽略" + plat::namefrombytes(std::to_string(c.ignored)) +
                                 u"项。\r\n您是否需要刷新列表？";
        ASSERT_EQ(sc.h.questions.size(), 1u);
        EXPECT_EQ(sc.h.questions[0], u"重命名结果|" + n);
        // After deletions the plan was written again from the records that stay.
        if (c.deleted > 0) EXPECT_EQ(sc.h.lines(), 15 - c.deleted);
        else EXPECT_EQ(sc.h.editortext(), plan);
    }
}

// Reports come by the clock: one when a stage meets its first item, then about one per interval of
// work, never one per item.
TEST(progress, reportsarefew) {
    tree t;
    for (int i = 0; i < 10000; ++i) t.file("w/" + std::to_string(i), "");
    testhost h;
    session s{h};
    h.boxes[control::subfolders] = true;
    // Each command's reports against the time it took: at most one when it starts and one per
    // interval after that (a slow machine gives more reports, never more per interval).
    const auto timed = [&](const std::function<void()>& run, stage step) {
        h.reports.clear();
        const auto start = meter::clock::now();
        run();
        const auto took = meter::clock::now() - start;
        std::size_t n = 0;
        for (const testhost::report& r : h.reports) n += r.step == step;
        EXPECT_GE(n, 1u);
        EXPECT_LE(n, 1u + static_cast<std::size_t>(took / meter::interval)) << int(step);
    };
    timed([&] { ASSERT_TRUE(collectitems(s, t.u("w"))); }, stage::collect);
    timed([&] { renderplan(s); }, stage::render);
    timed([&] { marklines(s, u"/w/99", u"?"); }, stage::mark);
    timed([&] { filteritems(s); }, stage::filter);
}

namespace {

// A host that notes, with every report of a batch rename, how many moves had been made by then.
class movecounter : public testhost {
public:
    bool progress(stage step, std::size_t done, std::size_t all) override {
        if (step == stage::apply) heard.push_back(moves);
        return testhost::progress(step, done, all);
    }
    int moves = 0;
    std::vector<int> heard;
};

}  // namespace

// Each move takes 30 ms, as on a slow stick or a network share: by the clock, the window hears from
// the batch at least every three moves (90 ms of work), whatever the count of items between, and a
// Stop is answered as soon as the move in hand is done.
TEST(progress, slowmovesareheardandstopped) {
    for (const bool stopping : {false, true}) {
        SCOPED_TRACE(stopping ? "stopped" : "to the end");
        tree t;
        for (int i = 0; i < 12; ++i) t.file("w/f" + std::to_string(i), "x");
        t.folder("prog");
        movecounter h;
        session s{h};
        s.exepath = t.u("prog/quillory");
        h.boxes[control::subfolders] = true;
        ASSERT_TRUE(planfilesrenamed(s, t.u("w"), u".new"));
        hookguard slow([&](plat::movestep step, std::u16string_view, std::u16string_view) {
            if (step != plat::movestep::start) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ++h.moves;
        });
        // The host asks to stop at the first report after the fourth move.
        if (stopping) h.stopat = 4;
        h.stopstage = stage::apply;
        applyplan(s);

        ASSERT_FALSE(h.heard.empty());
        EXPECT_EQ(h.heard.front(), 0);
        int last = 0;
        for (const int moves : h.heard) {
            EXPECT_LE(moves - last, 3);
            last = moves;
        }
        if (stopping) {
            // The report that said stop came with the item in hand done; no move followed.
            ASSERT_GE(h.heard.size(), 2u);
            EXPECT_EQ(h.moves, h.heard.back());
            EXPECT_LT(h.moves, 12);
            std::size_t renamed = 0;
            for (const fileinfo& f : s.showlist) renamed += f.renamed == 1;
            EXPECT_EQ(renamed, static_cast<std::size_t>(h.moves));
        } else {
            EXPECT_EQ(h.moves, 12);
            EXPECT_LE(h.moves - last, 3);
        }
    }
}
