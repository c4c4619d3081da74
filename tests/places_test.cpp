// Where deleted items go (beside a portable program, else in the user's data folder, never in a
// system folder) and the command line's paths as a path list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "apply.h"
#include "arguments.h"
#include "disk.h"
#include "plan.h"
#include "platform.h"
#include "testhost.h"
#include "tree.h"

namespace {

// Sets an environment variable (or unsets it, for nullopt) for one scope.
class envguard {
public:
    envguard(const char* name, std::optional<std::string> value) : name(name) {
        if (const char* old = std::getenv(name)) before = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~envguard() {
        if (before) setenv(name, before->c_str(), 1);
        else unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> before;
};

}  // namespace

TEST(deletefolder, besideaportableprogramelseintheusersdata) {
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
    const envguard data("XDG_DATA_HOME", t.at("data"));
    testhost h;
    session s{h};
    s.exepath = u"/usr/bin/quillory";
    for (const char* name : {"w/a", "w/b"}) s.showlist.append(itemof(t.u(name), false));
    renderplan(s);
    h.seteditortext("*\nb2");
    applyplan(s);
    EXPECT_EQ(picture(t.at()), (std::set<std::string>{"data/", "data/quillory/", "data/quillory/deletefiles/",
                                                      "data/quillory/deletefiles/a=A", "w/", "w/b2=B"}));
    EXPECT_EQ(plat::querypath(u"/usr/bin/deletefiles"), -1);
}

TEST(arguments, pathsasadropgivesthem) {
    struct row {
        std::vector<std::string> args;
        std::string expected;  // "@" is the current folder
    };
    const std::vector<row> rows = {
        {{}, ""},
        {{"/srv/photos"}, "/srv/photos"},
        {{"/srv/photos/", "/a//b/./c/."}, "/srv/photos\n/a/b/c"},
        {{"/"}, "/"},
        {{"//"}, "/"},
        {{"."}, "@"},
        {{"x", "./y/", "", "../z"}, "@/x\n@/y\n@/../z"},
        {{"/no/such/thing", "/tmp"}, "/no/such/thing\n/tmp"},
        {{"/a\\b", "/sp ace/\t"}, "/a\\b\n/sp ace/\t"},
        {{"/bad\xff\xfe"}, "/bad\xff\xfe"},
    };
    const std::u16string current = u"/home/u/work";
    for (const row& r : rows) {
        std::vector<std::u16string> args;
        for (const std::string& a : r.args) args.push_back(plat::namefrombytes(a));
        std::string expected;
        for (const char c : r.expected) expected += c == '@' ? std::string("/home/u/work") : std::string(1, c);
        std::u16string joined;
        for (const std::u16string& p : argumentpaths(args, current)) {
            if (!joined.empty()) joined += u'\n';
            joined += p;
        }
        EXPECT_EQ(plat::namebytes(joined), expected) << (r.args.empty() ? "" : r.args[0]);
    }
}

TEST(arguments, currentfolder) {
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(plat::namebytes(plat::currentfolder()), buffer);
}
