// Where deleted items go (beside a portable program, else in the user's data folder, never in a
// system folder), and the current folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "apply.h"
#include "disk.h"
#include "fixture.h"
#include "plan.h"
#include "platform.h"
#include "testhost.h"
#include "tree.h"

// On Windows the system's folders are those the environment names (Program Files, the Windows
// folder), compared without regard to letter case, and the user's data folder is LOCALAPPDATA.
namespace {
void windowsplaces() {
    tree t;
    t.folder("prog");
    const envguard data("LOCALAPPDATA", t.at("data"));
    const envguard programs("ProgramFiles", t.at("Program Files"));
    const envguard windows("SystemRoot", t.at("windows"));
    const std::u16string indata = t.u("data/quillory/deletefiles");
    EXPECT_EQ(plat::deletefolder(t.u("prog/quillory.exe")), t.u("prog/deletefiles"));
    const struct {
        std::string exe;
        std::u16string expected;
    } rows[] = {
        {t.at("Program Files/quillory/quillory.exe"), indata},
        {t.at("Program Files/quillory.exe"), indata},
        {t.at("windows/system32/quillory.exe"), indata},
        {t.at("PROGRAM FILES") + "/Quillory/quillory.exe", indata},
        // A folder whose name only begins like a system folder's is not one.
        {t.at("Program Files Extra/quillory.exe"), t.u("Program Files Extra/deletefiles")},
        {"", indata},
    };
    for (const auto& r : rows) EXPECT_EQ(plat::deletefolder(plat::namefrombytes(r.exe)), r.expected) << r.exe;
    // A copy run from the temporary folder (opened from a ZIP in Explorer) would keep deleted items
    // where disk clean-up removes them: they go to the user's data folder, whichever of TEMP, TMP
    // or the profile's own temporary folder it is in.
    {
        const envguard temp("TEMP", t.at("temp"));
        const envguard tmp("TMP", t.at("tmp"));
        const struct {
            std::string exe;
            std::u16string expected;
        } temprows[] = {
            {t.at("temp/Temp1_quillory.zip/quillory/quillory.exe"), indata},
            {t.at("temp/quillory.exe"), indata},
            {t.at("TMP") + "/x/quillory.exe", indata},
            {t.at("data/Temp/7zO1234/quillory.exe"), indata},
            {t.at("temporary/quillory.exe"), t.u("temporary/deletefiles")},
        };
        for (const auto& r : temprows) EXPECT_EQ(plat::deletefolder(plat::namefrombytes(r.exe)), r.expected) << r.exe;
    }
    // Without a data folder of the user's, a program in a system folder keeps them beside itself.
    const envguard nodata("LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(plat::deletefolder(t.u("Program Files/quillory/quillory.exe")), t.u("Program Files/quillory/deletefiles"));
}
}  // namespace

TEST(deletefolder, besideaportableprogramelseintheusersdata) {
    if (windowsrules()) return windowsplaces();
    tree t;
    t.folder("prog");
    t.folder("ro");
    const envguard data("XDG_DATA_HOME", t.at("data"));
    const std::u16string indata = t.u("data/quillory/deletefiles");

    EXPECT_EQ(plat::deletefolder(t.u("prog/quillory")), t.u("prog/deletefiles"));
    // A system folder, even one that root may write.
    for (const char* exe : {"/usr/bin/quillory", "/usr/local/bin/quillory", "/opt/quillory/quillory", "/bin/quillory",
                            "/quillory", "/usr/lib/x86_64-linux-gnu/quillory/quillory"})
        EXPECT_EQ(plat::deletefolder(plat::namefrombytes(exe)), indata) << exe;
    // A folder named like a system one elsewhere is not one.
    t.folder("usr/bin");
    EXPECT_EQ(plat::deletefolder(t.u("usr/bin/quillory")), t.u("usr/bin/deletefiles"));
    // A folder that may not be written: a read-only mount refuses root too.
    mounted ro = mounted::readonly(t.at("ro"));
    if (ro.ok()) {
        EXPECT_EQ(plat::deletefolder(t.u("ro/quillory")), indata);
    }
    // A folder that does not exist, and no executable path at all.
    EXPECT_EQ(plat::deletefolder(t.u("gone/quillory")), indata);
    EXPECT_EQ(plat::deletefolder(u""), indata);
}

TEST(deletefolder, thedatafolderfollowsxdgthenhome) {
    if (windowsrules()) GTEST_SKIP() << "XDG_DATA_HOME and HOME are POSIX's; Windows has LOCALAPPDATA, tested beside";
    tree t;
    const envguard home("HOME", t.at("home"));
    struct row {
        std::optional<std::string> xdg;
        std::string expected;  // below the tree
    };
    // An XDG_DATA_HOME that is not absolute is to be ignored.
    for (const row& r : {row{std::nullopt, "home/.local/share/quillory/deletefiles"}, row{"", "home/.local/share/quillory/deletefiles"},
                         row{"relative/data", "home/.local/share/quillory/deletefiles"},
                         row{t.at("xdg"), "xdg/quillory/deletefiles"}}) {
        const envguard xdg("XDG_DATA_HOME", r.xdg);
        EXPECT_EQ(plat::deletefolder(u"/usr/bin/quillory"), t.u(r.expected)) << r.xdg.value_or("(unset)");
    }
}

// An installed program deletes into the user's data folder, making the folders on the way.
TEST(deletefolder, aninstalledprogramdeletesintotheusersdata) {
    tree t;
    t.file("w/a", "A");
    t.file("w/b", "B");
    const envguard data(windowsrules() ? "LOCALAPPDATA" : "XDG_DATA_HOME", t.at("data"));
    // On Windows the program is in Program Files, which the test may not write to.
    const envguard programs("ProgramFiles", windowsrules() ? std::optional<std::string>(t.at("programs")) : envvar("ProgramFiles"));
    testhost h;
    session s{h};
    s.exepath = windowsrules() ? t.u("programs/quillory/quillory.exe") : u"/usr/bin/quillory";
    for (const char* name : {"w/a", "w/b"}) s.showlist.append(itemof(t.u(name), false));
    renderplan(s);
    h.seteditortext("*\nb2");
    applyplan(s);
    EXPECT_EQ(picture(t.at()), (std::set<std::string>{"data/", "data/quillory/", "data/quillory/deletefiles/",
                                                      "data/quillory/deletefiles/a=A", "w/", "w/b2=B"}));
    EXPECT_EQ(plat::querypath(std::u16string(plat::dirpart(s.exepath)) + u"deletefiles"), -1);
}

TEST(arguments, currentfolder) {
    const std::string current = workingfolder();
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(plat::namebytes(plat::currentfolder()), current);
}
