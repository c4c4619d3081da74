// Windows file systems as they are: listings that carry identities, file systems whose IDs are
// shared or unstable (made so by the layer's test hook, since no file system under Wine is), moves
// across volumes whose source cannot be removed, and paths longer than the classic limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "apply.h"
#include "collect.h"
#include "disk.h"
#include "fixture.h"
#include "journal-keep.h"
#include "plan.h"
#include "platform.h"
#include "session.h"
#include "testhost.h"
#include "tree.h"
#include "undo.h"
#include "win32.h"

namespace {

// What the volumes say of themselves: as the system says, or as a file system whose IDs fail in a
// known way, through the layer's hook on volumes (no file system under Wine is one of these).
struct volumefault {
    const char* name;
    void (*say)(plat::volumeanswer& answer);
};
const volumefault allfaults[] = {
    {"as the system says", [](plat::volumeanswer&) {}},
    {"ReFS, 64-bit indexes shared",
     [](plat::volumeanswer& a) {
         a.fsname = u"ReFS";
         a.ids = plat::idlie::narrow;
     }},
    {"FAT32, every ID shared",
     [](plat::volumeanswer& a) {
         a.fsname = u"FAT32";
         a.ids = plat::idlie::all;
     }},
    {"network drive, IDs new at each asking",
     [](plat::volumeanswer& a) {
         a.remote = true;
         a.ids = plat::idlie::fresh;
     }},
};

// The volumes' answers for one scope.
class faultguard {
public:
    explicit faultguard(const volumefault& f) { plat::setvolumehook(f.say); }
    ~faultguard() { plat::setvolumehook({}); }
    faultguard(const faultguard&) = delete;
    faultguard& operator=(const faultguard&) = delete;
};

// Every url of the list, relative to the tree with "/" separators.
std::set<std::string> urls(const itemlist& list, const tree& t) {
    std::set<std::string> out;
    const std::string root = t.at();
    for (const fileinfo& f : list) {
        std::string u = plat::namebytes(f.url);
        u = u.size() > root.size() ? slashed(u.substr(root.size() + 1)) : std::string("~");
        out.insert(u);
    }
    return out;
}

}  // namespace

// The listing with identities in bulk gives what FindFirstFileW gives, in its order, without "."
// and "..", and each entry knows the item it names, as a lookup of its own would tell.
TEST(readfolder, listsidentitiesinbulk) {
    tree t;
    t.file("b.txt", "b");
    t.file("A.txt", "aa");
    t.folder("Sub/inner");
    t.folder("empty");
    t.file("z", "");
    std::vector<plat::direntry> entries;
    plat::folderid id;
    ASSERT_TRUE(plat::readfolder(t.u(), entries, id));
    std::cout << "listed by " << plat::win::listingway() << "\n";
    RecordProperty("listing", plat::win::listingway());
    EXPECT_STRNE(plat::win::listingway(), "FindFirstFileW");
    std::vector<std::string> names;
    for (const plat::direntry& e : entries) {
        names.push_back(plat::namebytes(e.name));
        EXPECT_EQ(e.folder, isfolder(t.at(names.back()))) << names.back();
        EXPECT_EQ(e.id, idat(t.at(names.back()))) << names.back();
    }
    EXPECT_EQ(names, listing(t.at()));
    EXPECT_EQ(id, idat(t.at()));
    // An empty folder is listed, empty; the entries of the last listing are gone.
    ASSERT_TRUE(plat::readfolder(t.u("empty"), entries, id));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(plat::readfolder(t.u("missing"), entries, id));
}

// Which file systems' IDs are trusted: by name, and never over the network.
TEST(identity, trustsidsofknownfilesystemsonly) {
    struct row {
        const wchar_t* name;
        bool remote;
        bool trusted;
    };
    const row rows[] = {
        {L"NTFS", false, true},    {L"ntfs", false, true},     {L"ReFS", false, true},
        {L"NTFS", true, false},    {L"FAT", false, false},     {L"FAT32", false, false},
        {L"exFAT", false, false},  {L"UDF", false, false},     {L"VBoxSharedFolderFS", false, false},
        {L"", false, false},       {L"NTFS2", false, false},
    };
    for (const row& r : rows)
        EXPECT_EQ(plat::win::trustsids(r.name, FILE_SUPPORTS_OPEN_BY_FILE_ID, r.remote), r.trusted)
            << std::string(r.name, r.name + wcslen(r.name)) << (r.remote ? " over the network" : "");
}

// How a volume's items are told apart is decided from what the volume says of itself, and the hook
// on volumes changes that answer there: once per volume met (and per thread, which keeps what it
// met), never once per lookup, however many items a walk and its lookups see.
TEST(identity, decidedoncepervolumefromitsanswer) {
    struct row {
        const wchar_t* name;
        bool remote;
        bool trusted;
        bool wide;
    };
    const row rows[] = {
        {L"NTFS", false, true, false}, {L"ReFS", false, true, true}, {L"FAT32", false, false, false},
        {L"NTFS", true, false, false}, {L"", false, false, false},
    };
    for (const row& r : rows) {
        const plat::win::volume v = plat::win::decidevolume(7, r.name, 0, r.remote);
        const std::string name(r.name, r.name + wcslen(r.name));
        EXPECT_EQ(v.serial, 7u) << name;
        EXPECT_EQ(v.trusted, r.trusted) << name << (r.remote ? " over the network" : "");
        EXPECT_EQ(v.wide, r.wide) << name;
        EXPECT_EQ(v.remote, r.remote) << name;
        EXPECT_EQ(v.ids, plat::idlie::none) << name;
    }

    std::atomic<int> heard{0};
    plat::setvolumehook([&](plat::volumeanswer& a) {
        ++heard;
        a.fsname = u"FAT32";
        a.ids = plat::idlie::all;
    });
    const plat::win::volume fat = plat::win::decidevolume(7, L"NTFS", 0, false);
    EXPECT_FALSE(fat.trusted);
    EXPECT_EQ(fat.ids, plat::idlie::all);
    EXPECT_EQ(heard.load(), 1);

    tree t;
    for (const std::string folder : {"a", "b", "c/d"})
        for (const std::string name : {"x", "y", "z"}) t.file(folder + "/" + name, name);
    heard = 0;
    testhost h;
    session s{h};
    h.boxes[control::subfolders] = true;
    collectitems(s, t.u());
    ASSERT_EQ(s.filelist.size(), 14u);
    for (const fileinfo& f : s.filelist) EXPECT_NE(plat::classify(f.url), plat::kind::missing);
    std::cout << "the hook on volumes heard " << heard.load() << " times for " << s.filelist.size() << " items\n";
    EXPECT_GE(heard.load(), 1);
    EXPECT_LE(heard.load(), 3);
    plat::setvolumehook({});
}

// Whatever the file system does with its IDs, a walk leaves nothing out and a plan renames every
// item; where IDs are shared, a guard trusting them would see every folder as visited already, and
// where they change, every move would fail.
TEST(identity, collectsandrenameswhateveridsdo) {
    for (const volumefault& fault : allfaults) {
        SCOPED_TRACE(fault.name);
        tree t;
        t.file("a/x", "1");
        t.file("b/y", "22");
        t.file("b/c/z", "333");
        t.folder("d/e/f");
        faultguard g(fault);
        testhost h;
        session s{h};
        h.boxes[control::subfolders] = true;
        collectitems(s, t.u());
        EXPECT_EQ(urls(s.filelist, t),
                  (std::set<std::string>{"~", "a", "a/x", "b", "b/y", "b/c", "b/c/z", "d", "d/e", "d/e/f"}));
        // Every file gets a new name; then every folder, deepest first, in a second run.
        renderplan(s);
        std::u16string plan;
        for (std::size_t i = 0; i < s.showlist.size(); ++i) {
            const fileinfo& f = s.showlist[i];
            if (i) plan += u'\n';
            plan += f.type == 1 ? std::u16string(f.filename()) + u"-new" : u"?";
        }
        h.seteditortext(plat::toutf8(plan));
        applyplan(s);
        for (std::size_t i = 0; i < s.showlist.size(); ++i)
            EXPECT_EQ(s.showlist[i].renamed, s.showlist[i].type == 1 ? 1 : 0) << plat::toutf8(s.showlist[i].url);
        EXPECT_EQ(picture(t.at()), (std::set<std::string>{"a/", "a/x-new=1", "b/", "b/y-new=22", "b/c/", "b/c/z-new=333",
                                                          "d/", "d/e/", "d/e/f/"}));
        // The same records again: the renamed files are ignored now, and the folders go.
        // Each folder's record still holds the identity it was collected with, though entries
        // inside it were renamed since.
        plan.clear();
        for (std::size_t i = 0; i < s.showlist.size(); ++i) {
            const fileinfo& f = s.showlist[i];
            if (i) plan += u'\n';
            plan += f.type == 0 && f.zindex == 1 ? std::u16string(f.filename()) + u"2" : std::u16string(f.url);
        }
        h.seteditortext(plat::toutf8(plan));
        applyplan(s);
        for (std::size_t i = 0; i < s.showlist.size(); ++i) {
            if (s.showlist[i].type == 0 && s.showlist[i].zindex == 1) {
                EXPECT_EQ(s.showlist[i].renamed, 1) << plat::toutf8(s.showlist[i].url);
            }
        }
        EXPECT_EQ(picture(t.at()), (std::set<std::string>{"a2/", "a2/x-new=1", "b2/", "b2/y-new=22", "b2/c/", "b2/c/z-new=333",
                                                          "d2/", "d2/e/", "d2/e/f/"}));
    }
}

// Another program swaps two files between collection and the batch: the record's item is now
// under the other name, and the move must not take the stranger. Where IDs hold, the ID tells;
// where they do not, the file's size and times do.
TEST(identity, catchesanoutsideswapwhateveridsdo) {
    for (const volumefault& fault : allfaults) {
        SCOPED_TRACE(fault.name);
        tree t;
        t.file("one", "1");
        t.file("two", "twotwo");
        faultguard g(fault);
        testhost h;
        session s{h};
        collectitems(s, t.u("one") + u"\n" + t.u("two"));
        ASSERT_EQ(s.showlist.size(), 2u);
        ASSERT_TRUE(renamenew(t.at("one"), t.at("swap")));
        ASSERT_TRUE(renamenew(t.at("two"), t.at("one")));
        ASSERT_TRUE(renamenew(t.at("swap"), t.at("two")));
        renderplan(s);
        h.seteditortext("one-renamed\ntwo-renamed");
        applyplan(s);
        EXPECT_EQ(s.showlist[0].renamed, -1);
        EXPECT_EQ(s.showlist[1].renamed, -1);
        EXPECT_EQ(picture(t.at()), (std::set<std::string>{"one=twotwo", "two=1"}));
    }
}

// The identity a move reports is what a lookup of the moved item tells, whatever IDs do, so a
// record that takes it moves the item again; where IDs do not hold, a rename may change what tells
// the item (Wine's creation times follow the change).
TEST(identity, amoveditemmovesagainbyitsnewidentity) {
    for (const volumefault& fault : allfaults) {
        SCOPED_TRACE(fault.name);
        tree t;
        t.file("one", "1");
        t.folder("dir/inner");
        faultguard g(fault);
        for (const std::string name : {"one", "dir"}) {
            plat::itemid id, looked;
            ASSERT_NE(plat::classify(t.u(name), &id), plat::kind::missing);
            plat::movenote note;
            ASSERT_TRUE(plat::movepath(t.u(name), t.u(name + "-2"), id, &note)) << name;
            ASSERT_NE(plat::classify(t.u(name + "-2"), &looked), plat::kind::missing);
            EXPECT_EQ(note.id, looked) << name;
            EXPECT_TRUE(plat::movepath(t.u(name + "-2"), t.u(name + "-3"), note.id)) << name;
        }
        EXPECT_EQ(picture(t.at()), (std::set<std::string>{"one-3=1", "dir-3/", "dir-3/inner/"}));
    }
}

// A batch holds the folder its moves come from and opens the items inside it. An item swapped there
// between two moves is still caught; no other program can rename the folder away meanwhile; the
// batch's own rename of the folder goes through; and the folder is let go a moment after the last
// move.
TEST(movepath, insidethefolderofthemovesbefore) {
    tree t;
    std::map<std::string, plat::itemid> id;
    for (const std::string name : {"a1", "a2", "a3"}) {
        t.file("dir/" + name, name);
        id[name] = idat(t.at("dir/" + name));
    }
    ASSERT_TRUE(plat::movepath(t.u("dir/a1"), t.u("dir/b1"), id["a1"]));
    EXPECT_FALSE(plat::win::heldpath().empty());
    ASSERT_TRUE(renamenew(t.at("dir/a2"), t.at("dir/x2")));
    t.file("dir/a2", "stranger");
    EXPECT_FALSE(plat::movepath(t.u("dir/a2"), t.u("dir/b2"), id["a2"]));
    EXPECT_FALSE(renamenew(t.at("dir"), t.at("away")));
    EXPECT_TRUE(plat::movepath(t.u("dir/a3"), t.u("dir/b3"), id["a3"]));
    EXPECT_TRUE(plat::movepath(t.u("dir"), t.u("new"), idat(t.at("dir"))));
    EXPECT_EQ(picture(t.at()),
              (std::set<std::string>{"new/", "new/b1=a1", "new/x2=a2", "new/a2=stranger", "new/b3=a3"}));
    for (int wait = 0; wait < 200 && !plat::win::heldpath().empty(); ++wait) Sleep(50);
    EXPECT_TRUE(plat::win::heldpath().empty());
}

// Paths longer than the classic limit of 260 characters: collected at any depth, looked up,
// renamed, and made.
TEST(longpaths, collectedlookedupandrenamed) {
    tree t;
    const std::string level(60, 'l');
    std::string rel = "deep";
    for (int k = 0; k < 5; ++k) rel += "/" + level + std::to_string(k);
    t.file(rel + "/leaf.txt", "leaf");
    const std::u16string leaf = t.u(rel + "/leaf.txt");
    ASSERT_GT(leaf.size(), 300u);
    EXPECT_EQ(plat::classify(leaf), plat::kind::file);
    EXPECT_EQ(plat::classify(t.u(rel) + u"\\"), plat::kind::folder);
    EXPECT_EQ(plat::querypath(leaf), 4);
    EXPECT_TRUE(plat::makedir(t.u(rel + "/made")));
    EXPECT_EQ(plat::querypath(t.u(rel + "/made")), -2);
    // Written with "/" and "..", as a classic path may be.
    std::u16string climbing = t.u(rel + "/made/../leaf.txt");
    for (char16_t& c : climbing)
        if (c == u'\\') c = u'/';
    EXPECT_EQ(plat::classify(climbing), plat::kind::file);

    testhost h;
    session s{h};
    h.boxes[control::subfolders] = true;
    collectitems(s, t.u("deep"));
    const auto at = [&](const std::u16string& url) {
        for (std::size_t i = 0; i < s.showlist.size(); ++i)
            if (std::u16string_view(s.showlist[i].url) == url) return i;
        return s.showlist.size();
    };
    const std::size_t found = at(leaf);
    ASSERT_LT(found, s.showlist.size());
    EXPECT_EQ(s.showlist[found].id, idat(t.at(rel + "/leaf.txt")));
    renderplan(s);
    std::string plan;
    for (std::size_t i = 0; i < s.showlist.size(); ++i) {
        if (i) plan += '\n';
        plan += i == found ? "renamed.txt" : "?";
    }
    h.seteditortext(plan);
    applyplan(s);
    EXPECT_EQ(s.showlist[found].renamed, 1);
    EXPECT_EQ(readall(t.at(rel + "/renamed.txt")), "leaf");
    EXPECT_FALSE(there(t.at(rel + "/leaf.txt")));
}

// Paths that the layer builds by appending to one it was given (a listing's "folder\*.*", an entry's
// path, the name a change of letter case goes through) take the long form where the whole passes
// the classic length, with the name exactly as it is; a path that fits stays as written.
TEST(longpaths, builtpathstakethelongformwhentheypassthelimit) {
    const std::wstring root = L"C:\\" + std::wstring(200, L'f') + L"\\";
    struct row {
        std::wstring folder, name;
        bool longform;
    };
    const row rows[] = {
        {L"C:\\short\\", L"*.*", false},
        {root, std::wstring(40, L'n'), false},
        {root, std::wstring(47, L'n'), true},
        {root, L"trailing." + std::wstring(50, L'n') + L". ", true},
        {L"\\\\?\\" + root, std::wstring(100, L'n'), true},
        {L"\\\\server\\share\\" + std::wstring(240, L's') + L"\\", L"x", true},
    };
    for (const row& r : rows) {
        std::wstring folder = r.folder, out;
        ASSERT_TRUE(plat::win::joinpath(folder, r.name, out));
        const std::string shown(out.begin(), out.begin() + std::min<std::size_t>(out.size(), 24));
        EXPECT_EQ(out.rfind(L"\\\\?\\", 0) == 0, r.longform) << shown;
        // The name stays as it is, trailing dots and spaces too, and ends the path.
        EXPECT_EQ(out.substr(out.size() - r.name.size()), r.name) << shown;
        if (!r.longform) {
            EXPECT_EQ(out, r.folder + r.name);
        }
        if (r.folder.rfind(L"\\\\server", 0) == 0) {
            EXPECT_EQ(out.rfind(L"\\\\?\\UNC\\server\\share\\", 0), 0u) << shown;
        }
    }
}

// A tree over 400 characters deep, with a folder just under the classic length whose entries pass
// it: every item is collected with its identity, a file at the bottom is renamed, a folder whose
// path fits but whose name for a change of letter case does not changes case, a file just past the
// limit goes into a "deletefiles" as deep, and the batch's undo plan puts all back.
TEST(longpaths, atreefourhundredcharactersdeepisrenamedandputback) {
    tree t;
    const std::size_t base = t.at().size();
    // "mid" ends 235 characters into the path: its folder "casefolder" fits (246), the name a
    // change of its letter case goes through does not, nor does "mid"'s long file.
    const std::string mid = "deep/" + std::string(100, 'm') + "/" + std::string(235 - base - 107, 'n');
    const std::string casefolder = mid + "/casefolder";
    const std::string longfile = mid + "/" + std::string(40, 'e') + ".txt";
    std::string bottom = mid + "/branch";
    for (int k = 0; k < 3; ++k) bottom += "/" + std::string(50, char('p' + k));
    const std::string leaf = bottom + "/leaf.txt";
    ASSERT_EQ(t.at(mid).size(), 235u);
    ASSERT_LE(t.at(casefolder).size(), 247u);
    ASSERT_GT(t.at(leaf).size(), 400u);
    t.file(casefolder + "/inner.txt", "inner");
    t.file(longfile, "long");
    t.file(leaf, "leaf");

    testhost h;
    session s{h};
    s.exepath = t.u(bottom + "/prog/quillory.exe");
    s.journalfolder = t.u("data/journal");
    h.boxes[control::subfolders] = true;
    collectitems(s, t.u("deep"));
    std::set<std::string> before = picture(t.at());
    std::map<std::u16string, std::size_t> at;
    for (std::size_t i = 0; i < s.showlist.size(); ++i) {
        const fileinfo& f = s.showlist[i];
        at[std::u16string(f.url)] = i;
        // No item is moved without the check that it is still the item collected.
        EXPECT_TRUE(f.id.known()) << plat::namebytes(f.url).size();
        EXPECT_EQ(f.id, idat(plat::namebytes(f.url))) << plat::namebytes(f.url).size();
    }
    ASSERT_TRUE(at.contains(t.u(leaf)) && at.contains(t.u(casefolder)) && at.contains(t.u(longfile)));
    renderplan(s);
    std::vector<std::string> lines(s.showlist.size(), "?");
    lines[at[t.u(leaf)]] = "renamed.txt";
    lines[at[t.u(casefolder)]] = "CASEFOLDER";
    lines[at[t.u(longfile)]] = "*";
    std::string plan;
    for (const std::string& l : lines) plan += (plan.empty() ? "" : "\n") + l;
    h.seteditortext(plan);
    applyplan(s);
    EXPECT_EQ(readall(t.at(bottom + "/renamed.txt")), "leaf");
    EXPECT_EQ(listing(t.at(mid)), (std::vector<std::string>{"branch", "CASEFOLDER"}));
    EXPECT_EQ(readall(t.at(mid + "/CASEFOLDER/inner.txt")), "inner");
    EXPECT_EQ(readall(t.at(bottom + "/prog/deletefiles/" + std::string(40, 'e') + ".txt")), "long");
    ASSERT_FALSE(h.questions.empty());
    EXPECT_NE(h.questions.back().find(u"重命名成功2项；\r\n重命名操作失败0项；\r\n删除成功1项"), std::u16string::npos);

    ASSERT_TRUE(loadundo(s, lastjournal(t.u("data/journal"))));
    applyplan(s);
    std::set<std::string> after;
    for (const std::string& e : picture(t.at()))
        if (e.rfind("data/", 0) != 0 && e.find("/prog/") == std::string::npos) after.insert(e);
    EXPECT_EQ(after, before);
    EXPECT_EQ(listing(t.at(mid)), (std::vector<std::string>{"branch", "casefolder", std::string(40, 'e') + ".txt"}));
}
