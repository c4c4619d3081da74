// A batch on a real folder tree with the real editor, its journal kept in the tree: the scene of
// the tests of journals, undo and the order of moves.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "apply.h"
#include "disk.h"
#include "journal-keep.h"
#include "plan.h"
#include "testhost.h"
#include "tree.h"
#include "undo.h"

// The items' folder "w", the program's folder "prog" and the journals in "data/journal".
struct batchscene {
    tree t;
    testhost h;
    session s{h};

    batchscene() {
        t.folder("prog");
        t.folder("w");
        s.exepath = t.u("prog/quillory");
        s.journalfolder = t.u("data/journal");
    }
    void make(const std::vector<std::string>& entries) const {
        for (const std::string& e : entries) {
            if (e.back() == '/') t.folder(e.substr(0, e.size() - 1));
            else t.file(e, e);
        }
    }
    // A batch: the items in the given order ("x/" a folder), the plan as the user leaves it.
    void batch(const std::vector<std::string>& items, const std::string& plan, applyorder order = applyorder::list) {
        s.showlist.clear();
        for (const std::string& r : items) {
            const bool folder = r.back() == '/';
            s.showlist.append(itemof(t.u(folder ? r.substr(0, r.size() - 1) : r), folder));
        }
        renderplan(s);
        h.seteditortext(plan);
        applyplan(s, order);
    }
    std::vector<std::u16string> journals() const { return journalsin(t.u("data/journal")); }
    // Loads the undo plan of the last batch and applies it as it stands.
    void undo(applyorder order = applyorder::list) {
        ASSERT_TRUE(loadundo(s, lastjournal(t.u("data/journal"))));
        applyplan(s, order);
    }
    // The tree but the journals, and "deletefiles" once made (it stays, empty).
    std::set<std::string> disk() const {
        std::set<std::string> out;
        for (const std::string& e : picture(t.at()))
            if (e.rfind("data/", 0) != 0 && e != "prog/deletefiles/") out.insert(e);
        return out;
    }
    std::string plan() { return h.editortext(); }
};

