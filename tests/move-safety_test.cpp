// Moves under adversity: another program acting in the middle of a move (made deterministic by the
// platform's move hook), and a real racing thread.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <iostream>
#include <map>
#include <thread>

#include "disk.h"
#include "fixture.h"
#include "platform.h"
#include "tree.h"

namespace {

std::set<std::string> entries(std::initializer_list<std::string> list) { return std::set<std::string>(list); }

}  // namespace

// A hard link of the source under another name is an existing target: no detour through a
// temporary name is taken, so no other program can strand the item there.
TEST(movesafety, ahardlinkisanexistingtargetwithoutadetour) {
    tree t;
    t.file("a", "A");
    ASSERT_TRUE(hardlink(t.at("a"), t.at("b")));
    std::vector<plat::movestep> steps;
    hookguard h([&](plat::movestep step, std::u16string_view, std::u16string_view) {
        steps.push_back(step);
        // Another program takes the source's name whenever it is free.
        if (step == plat::movestep::detour) writefile(t.at("a"), "other");
    });
    plat::movenote note;
    EXPECT_FALSE(plat::movepath(t.u("a"), t.u("b"), idat(t.at("a")), &note));
    EXPECT_EQ(std::count(steps.begin(), steps.end(), plat::movestep::detour), 0);
    EXPECT_EQ(steps.front(), plat::movestep::start);
    EXPECT_TRUE(note.strayed.empty());
    EXPECT_EQ(picture(t.at()), entries({"a=A", "b=A"}));
}

// A record's item must still be at its path: a move finds another item there (or none) and fails.
TEST(movesafety, anotheritematthepathisnotmoved) {
    tree t;
    t.file("a", "A");
    t.file("t", "T");
    const plat::itemid tid = idat(t.at("t"));
    // t is moved aside by another program and a takes its name.
    ASSERT_TRUE(renameover(t.at("t"), t.at("t-aside")));
    ASSERT_TRUE(renameover(t.at("a"), t.at("t")));
    EXPECT_FALSE(plat::movepath(t.u("t"), t.u("b"), tid));
    EXPECT_FALSE(plat::movepath(t.u("gone"), t.u("b"), tid));
    EXPECT_EQ(picture(t.at()), entries({"t=A", "t-aside=T"}));
    // The item itself moves under its new name, and an unknown identity checks nothing.
    EXPECT_TRUE(plat::movepath(t.u("t-aside"), t.u("b"), tid));
    EXPECT_TRUE(plat::movepath(t.u("t"), t.u("a"), {}));
    EXPECT_EQ(picture(t.at()), entries({"a=A", "b=T"}));
}

// A real race: a thread renames items aside and creates new files under their names while the
// moves run. A move whose item was swapped before its look fails and leaves the racer's file; one
// swapped in the moment between its look and its rename moves the racer's file on Windows (that
// moment remains there, and is counted), while on POSIX the move looks again afterwards and puts
// the racer's file back. No contents are ever lost or doubled.
TEST(movesafety, aracingthreadnevermakesamovetakethewrongitem) {
    tree t;
    constexpr int rounds = 300;
    constexpr int items = 12;
    int wrong = 0, moved = 0, failed = 0, window = 0;
    std::multiset<std::string> written;
    for (int round = 0; round < rounds; ++round) {
        const std::string w = "r" + std::to_string(round);
        t.folder(w);
        std::vector<plat::itemid> ids;
        for (int i = 0; i < items; ++i) {
            t.file(w + "/f" + std::to_string(i), w + "-" + std::to_string(i));
            ids.push_back(idat(t.at(w + "/f" + std::to_string(i))));
        }
        std::atomic<bool> stop{false};
        std::vector<std::string> made;
        std::thread racer([&] {
            for (int n = 0; !stop.load() && n < 4 * items; ++n) {
                const std::string name = t.at(w + "/f" + std::to_string(n % items));
                const std::string aside = t.at(w + "/aside" + std::to_string(n));
                if (!renamenew(name, aside)) continue;
                const std::string contents = w + "-racer-" + std::to_string(n);
                if (createnew(name, contents)) made.push_back(contents);
            }
        });
        std::vector<bool> ok(items);
        for (int i = 0; i < items; ++i) {
            const std::string rel = w + "/f" + std::to_string(i);
            ok[i] = plat::movepath(t.u(rel), t.u(w + "/g" + std::to_string(i)), ids[i]);
        }
        stop = true;
        racer.join();
        written.insert(made.begin(), made.end());
        for (int i = 0; i < items; ++i) {
            const plat::itemid there = idat(t.at(w + "/g" + std::to_string(i)));
            if (ok[i]) {
                ++moved;
                window += there != ids[i];
                wrong += !there.known();
            } else {
                ++failed;
                wrong += there.known();
            }
        }
    }
    // Every file's contents, the first ones and what the racer wrote, exactly once.
    std::multiset<std::string> expected = written;
    for (int round = 0; round < rounds; ++round)
        for (int i = 0; i < items; ++i) expected.insert("r" + std::to_string(round) + "-" + std::to_string(i));
    std::multiset<std::string> found;
    for (const std::string& e : picture(t.at()))
        if (e.find('=') != std::string::npos) found.insert(e.substr(e.find('=') + 1));
    EXPECT_EQ(found, expected);
    EXPECT_EQ(wrong, 0);
#ifndef _WIN32
    EXPECT_EQ(window, 0);
#endif
    EXPECT_EQ(moved + failed, rounds * items);
    std::cout << "[ RACE     ] " << moved << " moved, " << failed << " failed, " << written.size()
              << " files written by the racing thread, " << window << " swapped between look and rename\n";
}
