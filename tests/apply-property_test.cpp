// Random small trees and random plans, applied for real and checked against a model of the disk:
// nothing lost, nothing overwritten, and every outcome code agrees with where the items are.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "apply.h"
#include "disk.h"
#include "fixture.h"
#include "plan.h"
#include "testhost.h"
#include "tree.h"

namespace {

// The disk as the run should leave it: every entry by its path below the root, with the identity
// of the item that sits there, so that a record whose item went elsewhere shows as stale.
struct model {
    struct node {
        bool folder = false;
        std::string contents;
        int id = 0;
    };
    std::map<std::string, node> nodes;

    static std::string parentof(const std::string& rel) {
        const std::size_t k = rel.rfind('/');
        return k == std::string::npos ? std::string() : rel.substr(0, k);
    }
    static std::string trimmed(std::string rel) {
        while (!rel.empty() && rel.back() == '/') rel.pop_back();
        return rel;
    }
    bool isfolder(const std::string& rel) const {
        const auto it = nodes.find(rel);
        return it != nodes.end() && it->second.folder;
    }
    // What a move that never replaces does: false when the item is not (or no longer) at from, the
    // target is taken, its folder is missing or lies inside the item itself.
    bool move(const std::string& from, const std::string& target, int id) {
        const std::string to = trimmed(target);
        const auto it = nodes.find(from);
        if (it == nodes.end() || it->second.id != id) return false;
        if (nodes.count(to) || !isfolder(parentof(to)) || to.rfind(from + "/", 0) == 0) return false;
        std::map<std::string, node> moved;
        for (auto i = nodes.begin(); i != nodes.end();) {
            if (i->first == from || i->first.rfind(from + "/", 0) == 0) {
                moved[to + i->first.substr(from.size())] = i->second;
                i = nodes.erase(i);
            } else {
                ++i;
            }
        }
        nodes.merge(moved);
        return true;
    }
    std::set<std::string> picture() const {
        std::set<std::string> out;
        for (const auto& [rel, n] : nodes) out.insert(n.folder ? rel + "/" : rel + "=" + n.contents);
        return out;
    }
};

std::multiset<std::string> contentsof(const std::set<std::string>& picture) {
    std::multiset<std::string> out;
    for (const std::string& e : picture)
        if (const std::size_t k = e.find('='); k != std::string::npos) out.insert(e.substr(k + 1));
    return out;
}

// "a-" sorts between "a" and what lies inside "a", so a folder can take the name of one that moved
// away before the records of the old folder's contents come.
const char* const names[] = {"a", "a-", "b", "c", "e.txt"};

struct run {
    explicit run(unsigned seed) : rng(seed) {}

    std::mt19937 rng;
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    bool chance(int percent) { return pick(100) < percent; }

    void maketree(const tree& t, model& m) {
        m.nodes["prog"] = {true, {}, 0};
        m.nodes["w"] = {true, {}, 0};
        int id = 1;
        const int count = 4 + pick(11);
        for (int i = 0; i < count; ++i) {
            std::vector<std::string> folders;
            for (const auto& [rel, n] : m.nodes)
                if (n.folder && rel.rfind("w", 0) == 0 && std::count(rel.begin(), rel.end(), '/') < 2) folders.push_back(rel);
            const std::string rel = folders[pick(int(folders.size()))] + "/" + names[pick(5)];
            if (m.nodes.count(rel)) continue;
            const bool folder = chance(45);
            m.nodes[rel] = {folder, folder ? std::string() : "item" + std::to_string(id), id};
            ++id;
            if (folder) t.folder(rel);
            else t.file(rel, m.nodes[rel].contents);
        }
        if (chance(25)) {
            t.file("prog/deletefiles/a", "old");
            m.nodes["prog/deletefiles"] = {true, {}, -1};
            m.nodes["prog/deletefiles/a"] = {false, "old", -2};
        } else if (chance(10)) {
            t.file("prog/deletefiles", "notafolder");
            m.nodes["prog/deletefiles"] = {false, "notafolder", -3};
        }
    }

    // A plan line for an item: marks, its own name, fresh names, the names of others (collisions
    // and swaps), paths into subfolders, absolute paths and empty lines.
    std::string lineof(const std::string& rel, const model& m, int& fresh) {
        const int kind = pick(100);
        if (kind < 10) return chance(50) ? "?" : "  ?";
        if (kind < 20) return chance(50) ? "*" : " * ";
        if (kind < 27) return rel.substr(rel.rfind('/') + 1);
        if (kind < 42) return "n" + std::to_string(fresh++);
        if (kind < 62) {
            // A sibling's name: collisions, swaps and rotations.
            const std::string folder = model::parentof(rel);
            std::vector<std::string> siblings;
            for (const auto& [r, n] : m.nodes)
                if (model::parentof(r) == folder && r != rel) siblings.push_back(r.substr(folder.size() + 1));
            if (!siblings.empty()) return siblings[pick(int(siblings.size()))];
        }
        if (kind < 72) return names[pick(5)];
        if (kind < 82) return std::string(names[pick(5)]) + "/" + (chance(50) ? names[pick(5)] : "n" + std::to_string(fresh++));
        if (kind < 95) {
            std::vector<std::string> folders;
            for (const auto& [r, n] : m.nodes)
                if (n.folder && r.rfind("w", 0) == 0) folders.push_back(r);
            return "@/" + folders[pick(int(folders.size()))] + "/" + (chance(50) ? names[pick(5)] : "n" + std::to_string(fresh++));
        }
        return chance(50) ? "" : "  ";
    }
};

// One seed's tree, with the program's folder "prog" and the items' folder "w", and its host.
struct trial {
    tree t;
    testhost h;
    session s{h};
    run r;
    model m;
    explicit trial(unsigned seed) : r(seed) {
        h.boxes[control::planfullpath] = false;
        s.exepath = t.u("prog/quillory");
        t.folder("prog");
        t.folder("w");
        r.maketree(t, m);
    }
};

}  // namespace

TEST(applyproperty, randomplansagreewiththedisk) {
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        trial tr(seed);
        auto& [t, h, s, r, m] = tr;
        ASSERT_EQ(picture(t.at()), m.picture());

        // The items as collection lists them, sometimes one twice or one that has gone.
        std::vector<std::string> rels;
        for (const auto& [rel, n] : m.nodes)
            if (rel.rfind("w/", 0) == 0) rels.push_back(rel);
        if (r.chance(20)) rels.push_back(rels[r.pick(int(rels.size()))]);
        if (r.chance(10)) rels.push_back("w/gone");
        for (const std::string& rel : rels) s.showlist.append(itemof(t.u(rel), m.isfolder(rel)));
        s.showlist.sortbyurl();

        std::vector<std::string> items, lines;
        std::vector<int> ids;
        int fresh = 0;
        std::string plan;
        for (const fileinfo& f : s.showlist) {
            const std::string rel = slashed(plat::namebytes(f.url).substr(t.at().size() + 1));
            items.push_back(rel);
            ids.push_back(m.nodes.count(rel) ? m.nodes[rel].id : -9);
            lines.push_back(r.lineof(rel, m, fresh));
            plan += (items.size() == 1 ? "" : "\n") + lines.back();
        }
        renderplan(s);
        std::string bytes;
        for (const char c : plan) bytes += c == '@' ? t.at() : std::string(1, c);
        h.seteditortext(bytes);

        const std::set<std::string> before = picture(t.at());
        applyplan(s);
        ASSERT_EQ(h.questions.size(), 1u) << plan;

        // The outcomes the model expects, item by item in list order.
        std::vector<int> expected;
        for (std::size_t i = 0; i < items.size(); ++i) {
            std::string line = lines[i];
            while (!line.empty() && line.front() == ' ') line.erase(0, 1);
            while (!line.empty() && line.back() == ' ') line.pop_back();
            const std::string& rel = items[i];
            const std::string name = rel.substr(rel.rfind('/') + 1);
            if (line == "?") {
                expected.push_back(0);
            } else if (line == "*") {
                if (!m.nodes.count("prog/deletefiles")) m.nodes["prog/deletefiles"] = {true, {}, -1};
                expected.push_back(m.move(rel, "prog/deletefiles/" + name, ids[i]) ? 2 : -1);
            } else {
                const std::string target = line.rfind("@/", 0) == 0 ? line.substr(2) : model::parentof(rel) + "/" + line;
                expected.push_back(target == rel ? 0 : m.move(rel, target, ids[i]) ? 1 : -1);
            }
        }

        std::vector<int> codes;
        std::size_t k = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (expected[i] == 2) {
                codes.push_back(2);
                continue;
            }
            ASSERT_LT(k, s.showlist.size()) << plan;
            const fileinfo& f = s.showlist[k++];
            codes.push_back(f.renamed);
            if (f.renamed == 1) {
                EXPECT_EQ(f.url, f.newurl) << plan;
            } else {
                EXPECT_EQ(plat::namebytes(f.url), t.at(items[i])) << plan;
            }
        }
        EXPECT_EQ(k, s.showlist.size()) << plan;
        EXPECT_EQ(codes, expected) << plan;
        const std::set<std::string> after = picture(t.at());
        EXPECT_EQ(after, m.picture()) << plan;
        EXPECT_EQ(contentsof(after), contentsof(before)) << plan;
    }
}

namespace {

// Another program at work while a plan is applied: at the start of some moves it moves an item
// aside (often the very item about to move), puts a new file under a name (often the one just
// vacated), or saves a new version over a file by renaming it onto the name (the old version is
// kept under a name of the attic, outside the tree, so that its inode number is not given away).
// Later, between the move's look at its item and the move itself, it swaps the item with another
// in one step or saves over it. It draws from its own generator, so a seed replays the same run.
struct mutator {
    mutator(const tree& t, unsigned seed) : t(t), rng(seed * 7919u + 1u) {}

    const tree& t;
    std::mt19937 rng;
    int serial = 0;
    std::multiset<std::string> written;  // contents it wrote
    std::set<std::pair<std::uint64_t, std::uint64_t>> touched;  // identities of items it moved
    std::set<std::string> placed;  // paths it put an item under
    int actions = 0;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    static std::pair<std::uint64_t, std::uint64_t> idof(const std::string& path) {
        const plat::itemid id = idat(path);
        return {id.dev, id.ino};
    }
    std::vector<std::string> itemsbelow(const std::string& rel) const {
        std::vector<std::string> out;
        for (const std::string& e : picture(t.at(rel))) {
            const std::size_t k = e.find('=');
            out.push_back(rel + "/" + (k != std::string::npos ? e.substr(0, k) : e.substr(0, e.size() - 1)));
        }
        return out;
    }
    bool isfolder(const std::string& path) const { return ::isfolder(path); }

    void act(const std::string& source) {
        if (pick(100) >= 40) return;
        ++actions;
        std::vector<std::string> items = itemsbelow("w");
        // Half the time the item about to move is the one acted on.
        std::string target = source.rfind(t.at("w/"), 0) == 0 && pick(2) == 0 ? source : std::string();
        if (target.empty() && !items.empty()) target = t.at(items[pick(int(items.size()))]);
        const int kind = pick(3);
        if (kind == 0 && !target.empty()) {
            const std::string aside = t.at("w/m" + std::to_string(serial++));
            const auto id = idof(target);
            if (renamenew(target, aside)) {
                touched.insert(id);
                placed.insert(aside);
                // And a new file under the name it left, most of the time.
                if (pick(4) != 0) create(target);
            }
        } else if (kind == 1) {
            std::vector<std::string> folders{t.at("w")};
            for (const std::string& rel : items)
                if (isfolder(t.at(rel))) folders.push_back(t.at(rel));
            create(folders[pick(int(folders.size()))] + "/" + names[pick(5)]);
        } else if (!target.empty() && !isfolder(target)) {
            save(target);
        }
    }
    // Between the look and the move: the item about to move swaps names with another, or a new
    // version is saved over it.
    void late(const std::string& source) {
        if (pick(100) >= 25 || source.rfind(t.at("w/"), 0) != 0) return;
        ++actions;
        if (pick(2) == 0 && !isfolder(source)) {
            save(source);
            return;
        }
        const std::vector<std::string> items = itemsbelow("w");
        if (items.empty()) return;
        const std::string other = t.at(items[pick(int(items.size()))]);
        const auto a = idof(source), b = idof(other);
        if (other == source || !exchange(source, other)) return;
        touched.insert(a);
        touched.insert(b);
        placed.insert(source);
        placed.insert(other);
    }
    // A new version saved over a file, the old one kept in the attic by a hard link.
    void save(const std::string& target) {
        const std::string attic = t.at("attic/v" + std::to_string(serial++));
        const std::string fresh = target + ".saving";
        if (!hardlink(target, attic)) return;
        touched.insert(idof(target));
        if (!create(fresh)) return;
        touched.insert(idof(fresh));
        if (!renameover(fresh, target)) removefile(attic);
        else placed.insert(target);
    }
    bool create(const std::string& path) {
        const std::string contents = "mut" + std::to_string(serial++);
        const bool ok = createnew(path, contents);
        if (ok) {
            written.insert(contents);
            placed.insert(path);
        }
        return ok;
    }
    // Whether it put something under the path or a folder above it.
    bool placedat(const std::string& path) const {
        for (const std::string& p : placed)
            if (path == p || path.rfind(p + "/", 0) == 0 || path.rfind(p + "\\", 0) == 0) return true;
        return false;
    }
};

}  // namespace

// The random trees and plans, with another program changing the tree during the run. Afterwards
// every file's contents, those from before and those written meanwhile, are on disk exactly once;
// no item goes to "deletefiles" but one whose line said so; a record renamed leads to its own item,
// and one that failed or was left alone did not send its item to "deletefiles".
TEST(applyproperty, randomplanswithamutatoragreewiththedisk) {
    int actions = 0, renamed = 0, failed = 0, deleted = 0, ignored = 0;
    for (unsigned seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        trial tr(seed);
        auto& [t, h, s, r, m] = tr;
        t.folder("attic");

        std::vector<std::string> rels;
        for (const auto& [rel, n] : m.nodes)
            if (rel.rfind("w/", 0) == 0) rels.push_back(rel);
        if (r.chance(20)) rels.push_back(rels[r.pick(int(rels.size()))]);
        for (const std::string& rel : rels) s.showlist.append(itemof(t.u(rel), m.isfolder(rel)));
        s.showlist.sortbyurl();
        int fresh = 0;
        std::string plan;
        std::set<std::pair<std::uint64_t, std::uint64_t>> marked;  // items whose line is "*"
        for (std::size_t i = 0; i < s.showlist.size(); ++i) {
            const fileinfo& f = s.showlist[i];
            const std::string rel = slashed(plat::namebytes(f.url).substr(t.at().size() + 1));
            std::string line = r.lineof(rel, m, fresh);
            if (line.find('*') != std::string::npos) marked.insert({f.id.dev, f.id.ino});
            plan += (i == 0 ? "" : "\n") + line;
        }
        renderplan(s);
        std::string bytes;
        for (const char c : plan) bytes += c == '@' ? t.at() : std::string(1, c);
        h.seteditortext(bytes);

        const std::set<std::string> before = picture(t.at());
        const std::set<std::string> deletedbefore = picture(t.at("prog"));
        mutator mut(t, seed);
        plat::setmovehook([&](plat::movestep step, std::u16string_view first, std::u16string_view) {
            if (step == plat::movestep::start) mut.act(plat::namebytes(first));
#ifndef _WIN32
            // Windows renames an open item by its identity, so what another program does between
            // the look and the rename cannot misplace it; Wine, which runs these tests, renames by
            // the name the item was opened with, which Windows never does.
            if (step == plat::movestep::looked) mut.late(plat::namebytes(first));
#endif
        });
        const std::size_t records = s.showlist.size();
        applyplan(s);
        plat::setmovehook({});
        actions += mut.actions;
        ASSERT_EQ(h.questions.size(), 1u) << plan;

        // Contents: what was there and what the other program wrote, each exactly once.
        std::multiset<std::string> expected = contentsof(before);
        expected.insert(mut.written.begin(), mut.written.end());
        EXPECT_EQ(contentsof(picture(t.at())), expected) << plan;

        // "deletefiles" received only items whose lines said so, one per record deleted.
        std::size_t arrived = 0;
        if (mutator::idof(t.at("prog/deletefiles")).first != 0 && !deletedbefore.count("deletefiles=notafolder")) {
            for (const std::string& e : picture(t.at("prog/deletefiles"))) {
                const std::string name = e.substr(0, std::min(e.find('='), e.find('/')));
                if (name != e.substr(0, e.find('=')) && e.find('/') < e.find('=') && e.find('/') != e.size() - 1) continue;
                if (deletedbefore.count("deletefiles/" + e)) continue;
                ++arrived;
                EXPECT_TRUE(marked.count(mutator::idof(t.at("prog/deletefiles/" + name)))) << e << "\n" << plan;
            }
        }
        EXPECT_EQ(arrived, records - s.showlist.size()) << plan;
        deleted += int(records - s.showlist.size());

        // Where each item is now, by identity.
        std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> where;
        for (const std::string& e : picture(t.at())) {
            const std::string rel = e.substr(0, std::min(e.find('='), e.back() == '/' ? e.size() - 1 : e.size()));
            where[mutator::idof(t.at(rel))] = rel;
        }
        for (const fileinfo& f : s.showlist) {
            const std::pair<std::uint64_t, std::uint64_t> id{f.id.dev, f.id.ino};
            if (f.renamed == 1) {
                ++renamed;
                EXPECT_EQ(f.url, f.newurl) << plan;
                // The item renamed is the record's own, under the record's new name (a folder above
                // it may have moved since, by a later line or by the other program).
#ifndef _WIN32
                // What sits under the new name is the record's own item, unless the other program
                // put something there since: a move on POSIX never takes an item swapped in
                // meanwhile (it looks again after the rename).
                const std::string url = plat::namebytes(f.url);
                if (idat(url).known() && !mut.placedat(url)) {
                    EXPECT_EQ(idat(url), f.id) << url << "\n" << plan;
                }
#endif
                if (!mut.touched.count(id)) {
                    ASSERT_TRUE(where.count(id)) << plat::namebytes(f.url) << "\n" << plan;
                    const std::string& now = where[id];
                    EXPECT_EQ(now.substr(now.rfind('/') + 1), plat::namebytes(f.filename())) << plan;
                }
            } else {
                ++(f.renamed == 0 ? ignored : failed);
            }
        }
    }
    std::cout << "[ PROPERTY ] 200 seeds: " << actions << " actions of the other program; " << renamed << " renamed, "
              << failed << " failed, " << deleted << " deleted, " << ignored << " ignored\n";
}
