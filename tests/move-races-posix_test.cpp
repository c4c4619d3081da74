// Moves against another program that acts at full speed in a thread of its own, round after
// round: saving over the source, swapping it with another item, writing into the target's name as
// soon as it appears, recreating the name a change of case leaves. Each race counts the rounds
// that lost something; QUILLORY_RACE_ROUNDS sets the rounds per race (a few by default, so that
// the suite stays quick; thousands to measure).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "disk.h"
#include "fixture.h"
#include "platform.h"
#include "tree.h"

namespace {

int rounds() {
    const char* text = std::getenv("QUILLORY_RACE_ROUNDS");
    const int n = text ? std::atoi(text) : 0;
    return n > 0 ? n : 10;
}

bool writenew(const std::string& path, const std::string& contents) {
    const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
    if (fd < 0) return false;
    const bool ok = write(fd, contents.data(), contents.size()) == ssize_t(contents.size());
    close(fd);
    return ok;
}

// Whether some file in the folder holds exactly these contents; a file FUSE hid does not count.
bool found(const std::string& folder, const std::string& contents) {
    for (const std::string& e : picture(folder)) {
        if (hiddenbyfuse(e)) continue;
        const std::size_t k = e.find('=');
        if (k != std::string::npos && e.substr(k + 1) == contents) return true;
    }
    return false;
}

// What one race does in a round: lay out the round's items, act (the other program, until told to
// stop), move, and judge what is on disk: an empty verdict when nothing went wrong, otherwise the
// kind of loss.
struct race {
    const char* name;
    std::function<void(const std::string& folder, int round)> setup;
    std::function<void(const std::string& folder, int round, const std::atomic<bool>& stop)> other;
    std::function<bool(const std::string& folder, int round, plat::movenote& note)> move;
    std::function<std::string(const std::string& folder, int round, bool moved, const plat::movenote& note)> verdict;
    // Whether the other program starts once the move has looked at the item, and the move then
    // waits a little (0 to 49 microseconds, by the round), as on a slower disk: the other program
    // acts in the moment between the look and the move every round, not only in the rounds where
    // the timing happens to fall so.
    bool fromlook = false;
};

// Runs the race for the given rounds in the folder and reports how many rounds ended in each kind
// of loss; EXPECTs none.
void run(const race& r, const std::string& folder) {
    std::map<std::string, int> losses;
    int moved = 0;
    const int n = rounds();
    std::atomic<bool> looked{false};
    std::atomic<int> pause{0};
    // The longest move, shown: a move that waits for another program (a lease the system has to
    // break by force after its timeout) shows there.
    std::chrono::steady_clock::duration slowest{};
    std::optional<hookguard> hook;
    if (r.fromlook)
        hook.emplace([&](plat::movestep step, std::u16string_view, std::u16string_view) {
            if (step != plat::movestep::looked) return;
            looked = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(pause);
            while (std::chrono::steady_clock::now() < until) {
            }
        });
    for (int round = 0; round < n; ++round) {
        // A hundred rounds to a folder: FAT's root folder holds a few hundred entries at most.
        const std::string group = folder + "/g" + std::to_string(round / 100);
        const std::string sub = group + "/r" + std::to_string(round);
        if (round % 100 == 0) {
            ASSERT_EQ(mkdir(group.c_str(), 0755), 0);
        }
        ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
        r.setup(sub, round);
        std::atomic<bool> stop{false}, started{false};
        looked = false;
        pause = round % 50;
        std::thread t([&] {
            started = true;
            while (r.fromlook && !looked && !stop) {
            }
            r.other(sub, round, stop);
        });
        while (!started) std::this_thread::yield();
        plat::movenote note;
        const auto began = std::chrono::steady_clock::now();
        const bool ok = r.move(sub, round, note);
        slowest = std::max(slowest, std::chrono::steady_clock::now() - began);
        stop = true;
        t.join();
        moved += ok;
        const std::string v = r.verdict(sub, round, ok, note);
        if (!v.empty()) ++losses[v];
    }
    std::printf("[ RACE     ] %s: %d rounds, %d moved, slowest move %lld ms", r.name, n, moved,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()));
    for (const auto& [kind, count] : losses) std::printf(", %d %s", count, kind.c_str());
    std::printf("\n");
    for (const auto& [kind, count] : losses)
        if (kind.find("(not failed)") == std::string::npos) ADD_FAILURE() << r.name << ": " << count << " " << kind;
}

// An editor saving over the source again and again: the last version it saved is never lost.
race savingrace(const char* name, std::function<std::string(const std::string&)> target, bool fromlook) {
    auto last = std::make_shared<std::string>();
    return {name,
            [last](const std::string& folder, int round) {
                last->clear();
                writenew(folder + "/a", "old" + std::to_string(round));
            },
            [last](const std::string& folder, int round, const std::atomic<bool>& stop) {
                for (int v = 0; !stop; ++v) {
                    const std::string contents = "new" + std::to_string(round) + "-" + std::to_string(v);
                    const std::string temp = folder + "/a.saving";
                    if (!writenew(temp, contents)) break;
                    if (rename(temp.c_str(), (folder + "/a").c_str()) != 0) {
                        unlink(temp.c_str());
                        break;
                    }
                    *last = contents;
                }
            },
            [target](const std::string& folder, int, plat::movenote& note) {
                return plat::movepath(plat::namefrombytes(folder + "/a"), plat::namefrombytes(target(folder)),
                                      idat(folder + "/a"), &note);
            },
            [last, target](const std::string& folder, int, bool, const plat::movenote&) {
                if (!last->empty() && !found(folder, *last) && readall(target(folder)) != *last) return std::string("lost");
                return std::string();
            },
            fromlook};
}

// The names a move held an item under and left behind, visible and hidden.
std::string leftover(const std::string& folder, const plat::movenote& note) {
    for (const std::string& e : picture(folder)) {
        if (e.find("quillory-") == std::string::npos) continue;
        if (e[0] == '.') return "stranded under a hidden name";
        if (note.strayed.empty()) return "stranded unreported";
    }
    return {};
}

}  // namespace

// An editor saves over the source while it moves: on ntfs-3g (a hard link, then the source's name
// goes) and across file systems (a copy, then the source goes).
TEST(moverace, savesoverthesource) {
    for (const bool fromlook : {false, true}) {
        const std::string when = fromlook ? ", from the look on" : "";
        {
            tree t;
            fusefs fs(t.at(), fusefs::type::ntfs);
            const std::string name = "ntfs-3g rename, saves over the source" + when;
            if (!fs.passedover())
                run(savingrace(name.c_str(), [](const std::string& f) { return f + "/b"; }, fromlook), fs.at());
        }
        tree t;
        t.folder("other");
        mounted other = mounted::tmpfs(t.at("other"), "size=64m");
        if (!other.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
        t.folder("w");
        const std::string base = t.at("other");
        const std::string name = "move across file systems, saves over the source" + when;
        run(savingrace(name.c_str(), [base](const std::string& f) { return base + "/" + f.substr(f.rfind('/') + 1); },
                       fromlook),
            t.at("w"));
    }
}

// Another program swaps the source with another item, again and again: the move never reports an
// item moved that is not its own, and never leaves another item under the target's name.
TEST(moverace, swapsbeforetherename) {
    for (const bool fromlook : {false, true}) {
        tree t;
        auto id = std::make_shared<plat::itemid>();
        run({fromlook ? "rename, swaps with another item, from the look on" : "rename, swaps with another item",
             [](const std::string& folder, int round) {
                 writenew(folder + "/a", "A" + std::to_string(round));
                 writenew(folder + "/c", "C" + std::to_string(round));
             },
             [](const std::string& folder, int, const std::atomic<bool>& stop) {
                 const std::string a = folder + "/a", c = folder + "/c";
                 while (!stop && renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, c.c_str(), RENAME_EXCHANGE) == 0) {
                 }
             },
             [id](const std::string& folder, int, plat::movenote& note) {
                 *id = idat(folder + "/a");
                 return plat::movepath(plat::namefrombytes(folder + "/a"), plat::namefrombytes(folder + "/b"), *id, &note);
             },
             [id](const std::string& folder, int, bool moved, const plat::movenote&) {
                 const plat::itemid at = idat(folder + "/b");
                 if (moved ? at != *id : at.known()) return std::string("misplaced");
                 return std::string();
             },
             fromlook},
            t.at());
    }
}

// The same swapping program against a batch of moves, whose looks a helper thread makes (the one
// ahead of each rename, and the one after it, which puts back an item swapped in): the batch never
// reports the item moved that is not its own, never leaves another item under the target's name,
// and the other moves of the batch are made all the same.
TEST(moverace, swapsbeforetherenameinabatch) {
    tree t;
    auto id = std::make_shared<plat::itemid>();
    constexpr int others = 16;
    run({"batch of renames, one source swapped with another item",
         [](const std::string& folder, int round) {
             for (int k = 0; k < others; ++k) writenew(folder + "/x" + std::to_string(k), "X");
             writenew(folder + "/a", "A" + std::to_string(round));
             writenew(folder + "/c", "C" + std::to_string(round));
         },
         [](const std::string& folder, int, const std::atomic<bool>& stop) {
             const std::string a = folder + "/a", c = folder + "/c";
             while (!stop && renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, c.c_str(), RENAME_EXCHANGE) == 0) {
             }
         },
         [id](const std::string& folder, int round, plat::movenote& note) {
             *id = idat(folder + "/a");
             std::vector<std::u16string> paths;
             for (int k = 0; k < others; ++k) {
                 paths.push_back(plat::namefrombytes(folder + "/x" + std::to_string(k)));
                 paths.push_back(plat::namefrombytes(folder + "/y" + std::to_string(k)));
             }
             const std::u16string a = plat::namefrombytes(folder + "/a"), b = plat::namefrombytes(folder + "/b");
             std::vector<plat::movebatch::move> moves;
             // The swapped item's move comes at another place of the batch every round.
             const std::size_t at = static_cast<std::size_t>(round % (others + 1));
             for (std::size_t k = 0; k <= others; ++k) {
                 if (k == at) moves.push_back({a, b, *id});
                 if (k < others) moves.push_back({paths[2 * k], paths[2 * k + 1], idat(plat::namebytes(paths[2 * k]))});
             }
             plat::movebatch batch(std::move(moves));
             for (std::size_t k = 0; k <= others; ++k) batch.make(k);
             bool moved = false;
             for (std::size_t k = 0; k <= others; ++k) {
                 plat::movenote n;
                 const bool ok = batch.outcome(k, &n);
                 if (k == at) {
                     moved = ok;
                     note = n;
                 } else if (!ok) {
                     return false;  // the verdict finds an x left
                 }
             }
             return moved;
         },
         [id](const std::string& folder, int, bool moved, const plat::movenote&) {
             for (int k = 0; k < others; ++k)
                 if (!idat(folder + "/y" + std::to_string(k)).known()) return std::string("another move not made");
             const plat::itemid at = idat(folder + "/b");
             if (moved ? at != *id : at.known()) return std::string("misplaced");
             return std::string();
         }},
        t.at());
}

// The same in a chain carried out in an order that works: a goes to b, then z takes a's name, then
// y takes z's. The chain's renames do not wait for the looks after them: where an item swapped into
// a went to b instead, the moves made since along the chain are taken back and the item goes back
// to a, so the chain ends as if each rename had waited: a's move and the rest fail; nothing lost,
// nothing misplaced.
TEST(moverace, swapsbeforetherenameinachain) {
    tree t;
    auto id = std::make_shared<plat::itemid>();
    auto restmade = std::make_shared<bool>();  // whether a later move of the chain reported made
    run({"a chain of renames in a batch, its first source swapped with another item",
         [](const std::string& folder, int round) {
             for (const char* name : {"a", "c", "z", "y"}) writenew(folder + "/" + name, name + std::to_string(round));
         },
         [](const std::string& folder, int, const std::atomic<bool>& stop) {
             const std::string a = folder + "/a", c = folder + "/c";
             while (!stop && renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, c.c_str(), RENAME_EXCHANGE) == 0) {
             }
         },
         [id, restmade](const std::string& folder, int round, plat::movenote& note) {
             *id = idat(folder + "/a");
             const auto u = [&](const char* name) { return plat::namefrombytes(folder + "/" + name); };
             const std::u16string a = u("a"), b = u("b"), z = u("z"), y = u("y");
             plat::movebatch batch({{a, b, *id}, {z, a, idat(folder + "/z")}, {y, z, idat(folder + "/y")}});
             // The helper looks at a at once; the renames come a little later (0 to 49
             // microseconds, by the round), as on a slower disk, so that the other program swaps
             // in that moment in many rounds.
             batch.helped(true);
             const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(round % 50);
             while (std::chrono::steady_clock::now() < until) {
             }
             for (std::size_t k = 0; k < 3; ++k) batch.make(k);
             const bool moved = batch.outcome(0, &note);
             *restmade = false;
             for (std::size_t k = 1; k < 3; ++k) *restmade = batch.outcome(k, nullptr) || *restmade;
             return moved;
         },
         [id, restmade](const std::string& folder, int round, bool moved, const plat::movenote&) {
             const std::string r = std::to_string(round);
             std::multiset<std::string> held;
             std::map<std::string, std::string> at;
             for (const char* name : {"a", "b", "c", "z", "y"}) {
                 std::ifstream in(folder + "/" + name);
                 std::string text;
                 if (in && std::getline(in, text)) {
                     held.insert(text);
                     at[name] = text;
                 }
             }
             if (held != std::multiset<std::string>{"a" + r, "c" + r, "z" + r, "y" + r}) return std::string("an item lost");
             const plat::itemid inb = idat(folder + "/b");
             if (moved ? inb != *id : inb.known()) return std::string("misplaced");
             // Where a's move failed, the rest of the chain was taken back: y is at its own name,
             // and z holds what went back from a (z's own item, unless the other program swapped
             // it with c in the meantime, as it may once z took a's name).
             if (!moved && (*restmade || at["y"] != "y" + r || !at.contains("z")))
                 return std::string("the chain's other moves not taken back");
             return std::string();
         }},
        t.at());
}

// A program that writes into the target's name as soon as it appears, on file systems where a
// move claims the name with a placeholder first: neither the item nor what the program wrote is
// lost. The move holds its placeholder under a lease, so a program that opens it waits and gets the
// name; one whose open comes while the rename itself runs writes into a file that the rename
// replaced, and that round is a loss like any other.
TEST(moverace, writesintotheplaceholder) {
    for (const fusefs::type type : {fusefs::type::exfat, fusefs::type::fat}) {
        tree t;
        fusefs fs(t.at(), type);
        if (fs.passedover()) continue;
        // 0: nothing written; 1: written while the placeholder held the name; 2: written when the
        // name no longer led to the file written (its open came during the rename).
        auto wrote = std::make_shared<std::atomic<int>>();
        const std::string name = fs.name() + " rename, writes into the target as it appears";
        run({name.c_str(),
             [wrote](const std::string& folder, int round) {
                 *wrote = 0;
                 writenew(folder + "/a", "A" + std::to_string(round));
             },
             [wrote](const std::string& folder, int round, const std::atomic<bool>& stop) {
                 const std::string target = folder + "/a2", theirs = "theirs" + std::to_string(round);
                 while (!stop) {
                     const int fd = open(target.c_str(), O_WRONLY);
                     if (fd < 0) continue;
                     struct stat own, named;
                     const bool ok = write(fd, theirs.data(), theirs.size()) == ssize_t(theirs.size());
                     const bool still = fstat(fd, &own) == 0 && lstat(target.c_str(), &named) == 0 && own.st_ino == named.st_ino;
                     *wrote = ok ? (still ? 1 : 2) : 0;
                     close(fd);
                     break;
                 }
             },
             [](const std::string& folder, int, plat::movenote& note) {
                 return plat::movepath(plat::namefrombytes(folder + "/a"), plat::namefrombytes(folder + "/a2"),
                                       idat(folder + "/a"), &note);
             },
             [wrote, type](const std::string& folder, int round, bool, const plat::movenote&) {
                 // Written into the item itself once it held the name: theirs to do.
                 if (readall(folder + "/a2").find("theirs") != std::string::npos) return std::string();
                 if (!found(folder, "A" + std::to_string(round))) return std::string("lost");
                 if (*wrote == 0 || found(folder, "theirs" + std::to_string(round))) return std::string();
                 std::string gone = *wrote == 2 ? "with their data gone, opened during the rename" : "with their data gone";
                 // On fusefat 0.1a, which reads nothing through a handle that was open while another
                 // wrote, about one round in a thousand loses their data, also in rounds where the
                 // move made no rename and left the placeholder to them: such rounds are shown and
                 // counted, but do not tell the move's fault from the file system's. On exfat-fuse,
                 // which has no such trouble, any of them fails.
                 if (type == fusefs::type::fat) gone += " (not failed: fusefat)";
                 return gone;
             }},
            fs.at());
    }
}

// A program recreating the name that a change of letter case leaves: on the tree's own file
// system with the two spellings as two hard links (no detour is due), and on ntfs-3g without case
// with a program creating either spelling. An item is never lost, and never stays under a name of
// the move's own that is hidden or that the outcome does not report.
TEST(moverace, recreatesduringachangeofcase) {
    tree t;
    run({"change of case, two hard links, old name recreated",
         [](const std::string& folder, int round) {
             writenew(folder + "/a.txt", "A" + std::to_string(round));
             link((folder + "/a.txt").c_str(), (folder + "/A.TXT").c_str());
         },
         [](const std::string& folder, int round, const std::atomic<bool>& stop) {
             while (!stop) writenew(folder + "/a.txt", "theirs" + std::to_string(round));
         },
         [](const std::string& folder, int, plat::movenote& note) {
             return plat::movepath(plat::namefrombytes(folder + "/a.txt"), plat::namefrombytes(folder + "/A.TXT"),
                                   idat(folder + "/a.txt"), &note);
         },
         [](const std::string& folder, int, bool moved, const plat::movenote& note) {
             if (moved) return std::string("reported renamed");
             return leftover(folder, note);
         }},
        t.at());

    tree u;
    fusefs fs(u.at(), fusefs::type::ntfsnocase);
    if (fs.passedover()) return;
    run({"lowntfs-3g ignore_case change of case, either spelling created",
         [](const std::string& folder, int round) { writenew(folder + "/Stray", "S" + std::to_string(round)); },
         [](const std::string& folder, int round, const std::atomic<bool>& stop) {
             for (int k = 0; !stop; ++k) writenew(folder + (k % 2 ? "/stray" : "/STRAY"), "theirs" + std::to_string(round));
         },
         [](const std::string& folder, int, plat::movenote& note) {
             return plat::movepath(plat::namefrombytes(folder + "/Stray"), plat::namefrombytes(folder + "/STRAY"),
                                   idat(folder + "/Stray"), &note);
         },
         [](const std::string& folder, int round, bool, const plat::movenote& note) {
             if (!found(folder, "S" + std::to_string(round))) return std::string("lost");
             return leftover(folder, note);
         }},
        fs.at());
}
