// Moves of the platform layer on Windows: a change of letter case through the real layer (Wine
// reports such a rename done without doing it), also when another program takes the name
// meanwhile, and moves between two volumes, alone and through a plan, also when the source cannot
// be removed.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include "apply.h"
#include "session.h"
#include "disk.h"
#include "fixture.h"
#include "plan.h"
#include "platform.h"
#include "testhost.h"
#include "tree.h"

namespace {

std::set<std::string> entries(std::initializer_list<std::string> list) { return std::set<std::string>(list); }

}  // namespace

// A change of letter case alone must go through and take the new case: Windows file systems are
// case-insensitive, and Wine reports such a rename done without doing it.
TEST(movepath, changeslettercase) {
    tree t;
    t.file("Report.TXT", "R");
    t.folder("Folder/Inner");
    t.file("other", "O");
    EXPECT_TRUE(plat::movepath(t.u("Report.TXT"), t.u("report.txt")));
    EXPECT_TRUE(plat::movepath(t.u("Folder"), t.u("FOLDER")));
    EXPECT_FALSE(plat::movepath(t.u("report.txt"), t.u("FOLDER")));
    EXPECT_FALSE(plat::movepath(t.u("other"), t.u("REPORT.txt")));
    EXPECT_EQ(picture(t.at()), entries({"report.txt=R", "FOLDER/", "FOLDER/Inner/", "other=O"}));
    // The name the file system reports has changed, not only what a case-insensitive lookup finds.
    EXPECT_EQ(listing(t.at()), (std::vector<std::string>{"FOLDER", "other", "report.txt"}));
}

// When another program takes the name while a change of letter case holds the item under its
// temporary name, the move fails, and the note says where the item is: nothing is lost or
// replaced.
TEST(movepath, achangeofcasewhosenameistakenmeanwhile) {
    tree t;
    t.file("Stray", "stray");
    std::string detour;
    plat::setmovehook([&](plat::movestep step, std::u16string_view first, std::u16string_view second) {
        if (step != plat::movestep::detour) return;
        detour = plat::namebytes(first);
        writefile(plat::namebytes(second), "theirs");
    });
    plat::movenote note;
    const bool moved = plat::movepath(t.u("Stray"), t.u("STRAY"), idat(t.at("Stray")), &note);
    plat::setmovehook({});
    if (detour.empty()) GTEST_SKIP() << "the file system changed the letter case at once: no temporary name was needed";
    EXPECT_FALSE(moved);
    EXPECT_EQ(plat::namebytes(note.strayed), detour);
    EXPECT_TRUE(asidenamefor(detour, "Stray")) << detour;
    EXPECT_EQ(readall(detour), "stray");
    EXPECT_EQ(readall(t.at("STRAY")), "theirs");
    EXPECT_EQ(picture(t.at()).size(), 2u);
}

// A rename through the item's own handle is told done by the name the item has afterwards, or,
// where that cannot tell, by the old name being gone: a name the system normalizes, a move into
// another folder under the same name, and another name of the same file, onto which Wine "renames"
// successfully without doing anything.
TEST(movepath, tellsarenamedonefromonethatdidnothing) {
    tree t;
    t.file("a", "A");
    t.file("b", "B");
    t.file("c", "C");
    t.folder("sub");
    ASSERT_TRUE(hardlink(t.at("c"), t.at("sub/c")));
    plat::movenote note;
    EXPECT_TRUE(plat::movepath(t.u("a"), t.u("sub/a"), idat(t.at("a")), &note));
    EXPECT_EQ(note.id, idat(t.at("sub/a")));
    // The system drops a trailing dot: the item is at "b2", and the move was made.
    EXPECT_TRUE(plat::movepath(t.u("b"), t.u("b2."), idat(t.at("b")), &note));
    EXPECT_EQ(note.id, idat(t.at("b2")));
    EXPECT_FALSE(plat::movepath(t.u("c"), t.u("sub/c"), idat(t.at("c"))));
    EXPECT_EQ(picture(t.at()), entries({"b2=B", "c=C", "sub/", "sub/a=A", "sub/c=C"}));
}

// A source that another program holds open without sharing its deletion cannot be moved: the
// move fails and changes nothing, and goes through once the program lets go.
TEST(movepath, asourceheldwithoutdeletesharingstaysuntilletgo) {
    tree t;
    t.file("held", "H");
    t.folder("heldfolder/inner");
    const plat::itemid file = idat(t.at("held")), folder = idat(t.at("heldfolder"));
    const HANDLE h = CreateFileW(widepath(t.at("held")).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    const HANDLE g = CreateFileW(widepath(t.at("heldfolder")).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_NE(g, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(plat::movepath(t.u("held"), t.u("moved"), file));
    EXPECT_FALSE(plat::movepath(t.u("heldfolder"), t.u("movedfolder"), folder));
    EXPECT_EQ(picture(t.at()), entries({"held=H", "heldfolder/", "heldfolder/inner/"}));
    CloseHandle(h);
    CloseHandle(g);
    EXPECT_TRUE(plat::movepath(t.u("held"), t.u("moved"), file));
    EXPECT_TRUE(plat::movepath(t.u("heldfolder"), t.u("movedfolder"), folder));
    EXPECT_EQ(picture(t.at()), entries({"moved=H", "movedfolder/", "movedfolder/inner/"}));
}

namespace {

// Another program that keeps an item in use: the folder itself held without sharing its deletion
// (which Wine, too, refuses to rename), a file inside the folder held so (which Windows refuses for
// the folder, whatever the sharing, and Wine allows), or a file held so.
struct usecase {
    const char* name;
    std::string moved;  // the item moved, in the tree {"d/inner.txt", "f"}
    std::string held;   // the item the other program holds
    int letgo;          // at which wait it lets go; 0: never
    bool moves;         // whether the move goes through
};
const usecase usecases[] = {
    {"folderheldletgo", "d", "d", 2, true},
    {"folderheldthroughout", "d", "d", 0, false},
    {"fileinsideletgo", "d", "d/inner.txt", 1, true},
    {"fileheldletgo", "f", "f", 3, true},
    {"fileheldthroughout", "f", "f", 0, false},
};

class inuse : public testing::TestWithParam<usecase> {};

}  // namespace

// An item in use by another program is tried again a few times before its move counts failed, and
// goes through when the program lets go meanwhile; one kept in use all through fails, is left as
// it was, and the summary says how many items were in use, so that applying again is the next step.
TEST_P(inuse, amoveistriedagainwhileanotherprogramholdstheitem) {
    const usecase& c = GetParam();
    tree t;
    t.file("d/inner.txt", "inner");
    t.file("f", "F");
    HANDLE held = CreateFileW(widepath(t.at(c.held)).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    int waits = 0;
    hookguard hook([&](plat::movestep step, std::u16string_view, std::u16string_view) {
        if (step != plat::movestep::waiting) return;
        if (++waits == c.letgo) {
            CloseHandle(held);
            held = INVALID_HANDLE_VALUE;
        }
    });
    testhost h;
    session s{h};
    s.exepath = t.u("prog/quillory.exe");
    s.showlist.append(itemof(t.u(c.moved), c.moved == "d"));
    renderplan(s);
    h.seteditortext(c.moved + "2");
    applyplan(s);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    // Under Wine a file open inside a folder does not hold the folder: nothing waits.
    const bool waited = !(onwine() && c.held != c.moved);
    EXPECT_EQ(waits, !waited ? 0 : c.moves ? c.letgo : 5);
    EXPECT_EQ(there(t.at(c.moved + "2")), c.moves);
    EXPECT_EQ(there(t.at(c.moved)), !c.moves);
    ASSERT_EQ(h.questions.size(), 1u);
    const std::u16string inuseline = u"\r\n其中1项正在使用中，请选“否”保留清单，稍后再次执行；";
    EXPECT_EQ(h.questions[0].find(inuseline) != std::u16string::npos, !c.moves) << plat::toutf8(h.questions[0]);
    EXPECT_NE(h.questions[0].find(c.moves ? u"重命名成功1项；\r\n重命名操作失败0项；\r\n删除成功"
                                          : u"重命名成功0项；\r\n重命名操作失败1项；" + inuseline + u"\r\n删除成功"),
              std::u16string::npos);
    // The same plan applied again, once the program has let go, takes the item.
    if (!c.moves) {
        h.seteditortext(c.moved + "2");
        applyplan(s);
        EXPECT_TRUE(there(t.at(c.moved + "2")));
    }
}

INSTANTIATE_TEST_SUITE_P(items, inuse, testing::ValuesIn(usecases),
                         [](const testing::TestParamInfo<usecase>& i) { return std::string(i.param.name); });

namespace {

// A folder on another volume than the tree. Wine shows the whole Linux tree as drive Z:, and
// /dev/shm (tmpfs) is another file system than the temporary folder; that the two are apart is
// told by the system itself, which will not rename an empty folder from one to the other.
struct othervolume {
    std::string place, why;

    explicit othervolume(const tree& t) {
        using dosname = WCHAR*(CDECL*)(const char*);
        const auto todos =
            reinterpret_cast<dosname>(reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
        if (!onwine() || !todos) {
            why = "no second volume is known here (under Wine it is /dev/shm)";
            return;
        }
        WCHAR* dos = todos("/dev/shm");
        if (!dos || GetFileAttributesW(dos) == INVALID_FILE_ATTRIBUTES) {
            if (dos) HeapFree(GetProcessHeap(), 0, dos);
            why = "there is no /dev/shm";
            return;
        }
        const std::string base = plat::namebytes(std::u16string(reinterpret_cast<const char16_t*>(dos)));
        HeapFree(GetProcessHeap(), 0, dos);
        for (unsigned n = 0; place.empty() && n < 1000; ++n) {
            const std::string p = base + "\\quillory-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(n);
            if (CreateDirectoryW(widepath(p).c_str(), nullptr)) place = p;
        }
        if (place.empty()) {
            why = "no folder could be made in /dev/shm";
            return;
        }
        t.folder("probe");
        const bool same = MoveFileExW(widepath(t.at("probe")).c_str(), widepath(place + "\\probe").c_str(), 0);
        const DWORD error = GetLastError();
        tree::wipe(t.at("probe"));
        if (same || error != ERROR_NOT_SAME_DEVICE) {
            why = same ? "/dev/shm and the temporary folder are one file system here"
                       : "the probe across volumes failed with error " + std::to_string(error);
            tree::wipe(place);
            place.clear();
        }
    }
    ~othervolume() {
        if (!place.empty()) tree::wipe(place);
    }
    othervolume(const othervolume&) = delete;
    othervolume& operator=(const othervolume&) = delete;
    std::u16string u(const std::string& rel) const { return plat::namefrombytes(place + "\\" + rel); }
};

}  // namespace

// Across volumes the system copies a file and removes it at its source; a folder is refused and
// stays whole, and a taken name is never replaced.
TEST(movepath, acrossvolumes) {
    tree t;
    othervolume other(t);
    if (other.place.empty()) GTEST_SKIP() << other.why;
    const std::string contents = std::string(3 << 20, 'v') + "end";  // more than one round of a copy buffer
    t.file("big", contents);
    t.file("d/x", "X");
    t.file("taken", "T");
    writefile(other.place + "\\taken", "there");

    plat::movenote note;
    ASSERT_TRUE(plat::movepath(t.u("big"), other.u("big"), idat(t.at("big")), &note));
    EXPECT_FALSE(there(t.at("big")));
    EXPECT_EQ(readall(other.place + "\\big"), contents);
    // What a lookup at the new place tells (the other volume may be one whose IDs do not hold).
    plat::itemid moved;
    plat::classify(other.u("big"), &moved);
    EXPECT_TRUE(moved.known());
    EXPECT_EQ(note.id, moved);
    EXPECT_FALSE(plat::movepath(t.u("d"), other.u("d"), idat(t.at("d"))));
    EXPECT_FALSE(plat::movepath(t.u("taken"), other.u("taken"), idat(t.at("taken"))));
    EXPECT_EQ(picture(t.at()), entries({"d/", "d/x=X", "taken=T"}));
    EXPECT_EQ(picture(other.place), entries({"big=" + contents, "taken=there"}));
    // And back again.
    EXPECT_TRUE(plat::movepath(other.u("big"), t.u("back"), moved));
    EXPECT_EQ(plat::querypath(t.u("back")), std::int64_t(contents.size()));
}

// A move across volumes copies, and removes the source only when it can and it is what was copied;
// otherwise the copy goes and the move fails: no second whole item is ever left behind.
TEST(movepath, acrossvolumesremovesthecopywhenthesourcestays) {
    tree t;
    othervolume volume(t);
    if (volume.place.empty()) GTEST_SKIP() << volume.why;
    const std::string& other = volume.place;
    const std::string big = std::string(2 << 20, 'b') + "end";
    const auto target = [&](const std::string& name) { return volume.u(name); };

    // Held open by another program that does not share its deletion.
    t.file("held", big);
    {
        const HANDLE h = CreateFileW(widepath(t.at("held")).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(plat::movepath(t.u("held"), target("held"), idat(t.at("held"))));
        CloseHandle(h);
    }
    EXPECT_EQ(readall(t.at("held")), big);
    EXPECT_FALSE(there(other + "\\held"));

    // Written to by another program in the middle of the copy.
    t.file("changing", big);
    bool hooked = false;
    plat::setmovehook([&](plat::movestep step, std::u16string_view, std::u16string_view) {
        if (step != plat::movestep::copying) return;
        hooked = true;
        writefile(t.at("changing"), "changed meanwhile");
    });
    EXPECT_FALSE(plat::movepath(t.u("changing"), target("changing"), idat(t.at("changing"))));
    plat::setmovehook({});
    EXPECT_TRUE(hooked);
    EXPECT_EQ(readall(t.at("changing")), "changed meanwhile");
    EXPECT_FALSE(there(other + "\\changing"));

    // Stopped by the command partway: the partial copy goes, the source stays, and the note says why.
    t.file("stopped", big);
    {
        int calls = 0;
        plat::listening heard([&] { return ++calls == 2; });
        plat::movenote stop;
        EXPECT_FALSE(plat::movepath(t.u("stopped"), target("stopped"), idat(t.at("stopped")), &stop));
        EXPECT_TRUE(stop.stopped);
    }
    EXPECT_EQ(readall(t.at("stopped")), big);
    EXPECT_FALSE(there(other + "\\stopped"));

    // Read-only: moved all the same, and still read-only at its new place.
    t.file("locked", "L");
    ASSERT_TRUE(SetFileAttributesW(widepath(t.at("locked")).c_str(), FILE_ATTRIBUTE_READONLY));
    plat::movenote note;
    EXPECT_TRUE(plat::movepath(t.u("locked"), target("locked"), idat(t.at("locked")), &note));
    EXPECT_FALSE(there(t.at("locked")));
    EXPECT_EQ(readall(other + "\\locked"), "L");
    EXPECT_TRUE(GetFileAttributesW(widepath(other + "\\locked").c_str()) & FILE_ATTRIBUTE_READONLY);
    plat::itemid moved;
    plat::classify(target("locked"), &moved);
    EXPECT_EQ(note.id, moved);
    SetFileAttributesW(widepath(other + "\\locked").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(picture(t.at()), (std::set<std::string>{"held=" + big, "changing=changed meanwhile", "stopped=" + big}));
}

// "deletefiles" on another volume than the items: the file goes over, the folder is refused and
// its record stays.
TEST(applyplan, deletingacrossvolumes) {
    tree t;
    othervolume other(t);
    if (other.place.empty()) GTEST_SKIP() << other.why;
    t.file("w/a", "contents");
    t.file("w/d/x", "X");
    ASSERT_TRUE(plat::makedir(other.u("prog")));
    testhost h;
    session s{h};
    s.exepath = other.u("prog\\quillory.exe");
    s.showlist.append(itemof(t.u("w/a"), false));
    s.showlist.append(itemof(t.u("w/d"), true));
    renderplan(s);
    h.seteditortext("*\n*");
    applyplan(s);
    EXPECT_EQ(picture(t.at()), entries({"w/", "w/d/", "w/d/x=X"}));
    EXPECT_EQ(picture(other.place + "\\prog"), entries({"deletefiles/", "deletefiles/a=contents"}));
    ASSERT_EQ(s.showlist.size(), 1u);
    EXPECT_EQ(s.showlist[0].renamed, -1);
    ASSERT_EQ(h.questions.size(), 1u);
    EXPECT_NE(h.questions[0].find(u"删除成功1项"), std::u16string::npos);
}
