// Hostile input through the real window (offscreen) and its own dispatch: patterns that do not
// compile or backtrack without end, a plan line of a megabyte, a pasted plan of a million lines
// and a drop of ten thousand paths. Each must give its described result or a clear message.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include <Scintilla.h>

#include "dispatch.h"
#include "drops.h"
#include "plan-editor.h"
#include "editor-bytes.h"
#include "plan.h"
#include "platform.h"
#include "qt-host.h"
#include "session.h"
#include "tree.h"
#include "window.h"

namespace {

// The window with its message boxes answered by the test: notices are kept, questions get the
// answers queued (No when none is left).
struct window {
    qthost ui;
    session s{ui};
    mainwindow w{s, ui};
    std::vector<std::u16string> notices;
    std::vector<std::u16string> questions;
    std::deque<bool> answers;

    window() {
        ui.noticebox = [this](std::u16string_view text) { notices.emplace_back(text); };
        ui.questionbox = [this](std::u16string_view, std::u16string_view text) {
            questions.emplace_back(text);
            const bool yes = !answers.empty() && answers.front();
            if (!answers.empty()) answers.pop_front();
            return yes;
        };
        w.show();
        QApplication::processEvents();
    }
    // Files dropped on the path box, as the shell sends them.
    void drop(const std::vector<std::string>& paths) {
        QList<QUrl> urls;
        for (const std::string& p : paths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
        QMimeData data;
        data.setUrls(urls);
        QWidget* target = w.at<pathbox>(element::paths)->viewport();
        const QPoint at(target->width() / 2, target->height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        ASSERT_TRUE(dropped.isAccepted());
    }
    std::string text() {
        return editorbytes(*w.editor);
    }
    // What a paste of the whole plan leaves: the editor's text replaced by the user.
    void paste(const std::string& utf8) {
        w.editor->send(SCI_SELECTALL);
        w.editor->send(SCI_REPLACESEL, 0, reinterpret_cast<sptr_t>(utf8.c_str()));
    }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        const std::string t = text();
        for (std::size_t k = 0;;) {
            const std::size_t e = t.find('\n', k);
            out.push_back(t.substr(k, e == std::string::npos ? e : e - k));
            if (e == std::string::npos) return out;
            k = e + 1;
        }
    }
};

// Names that make a backtracking search explode: a long run of "a" that ends in something else.
const std::string longrun = std::string(240, 'a') + "b";

// The named items, made in the tree's "w" and dropped on the window (name mode for the plan).
void dropnames(window& win, const tree& t, const std::vector<std::string>& names) {
    std::vector<std::string> paths;
    for (const std::string& n : names) {
        t.file("w/" + n, n);
        paths.push_back(t.at("w/" + n));
    }
    win.w.at<QCheckBox>(element::planfullpath)->setChecked(false);
    win.w.at<QCheckBox>(element::labelfullpath)->setChecked(false);
    win.drop(paths);
}

}  // namespace

// Filter patterns that cannot compile let nothing through (include) or remove nothing (exclude);
// patterns whose search explodes answer what the search would answer, or no match when PCRE gives
// up, and never let through an item they should not.
TEST(badinput, filterpatterns) {
    const struct {
        const char* pattern;
        bool include;                    // in the include edit, else the exclude edit
        std::vector<std::string> shown;  // the plan afterwards; empty: the notice, the plan as it was
    } rows[] = {
        {"a(", true, {}},
        {"[z-a]", true, {}},
        {"(?<", true, {}},
        {"x{2,1}", true, {}},
        {"\\", false, {"xa", longrun, "yx"}},
        {"(?P<n>a)(?P<n>b)", false, {"xa", longrun, "yx"}},
        {"(a+)+$", true, {"xa"}},
        {"(a+)+$", false, {longrun, "yx"}},
        {"(.*)*x", true, {"xa", "yx"}},
        {"(a|aa)+c", true, {}},
        {"^(a?){200}a{200}$", false, {"xa", longrun, "yx"}},
    };
    tree t;
    window win;
    dropnames(win, t, {"xa", longrun, "yx"});
    ASSERT_EQ(win.lines(), (std::vector<std::string>{longrun, "xa", "yx"}));
    for (const auto& r : rows) {
        SCOPED_TRACE(r.pattern);
        const std::string before = win.text();
        win.notices.clear();
        win.w.at<QCheckBox>(element::includeon)->setChecked(r.include);
        win.w.at<QCheckBox>(element::excludeon)->setChecked(!r.include);
        win.w.at<QLineEdit>(r.include ? element::includepattern : element::excludepattern)->setText(QString::fromUtf8(r.pattern));
        win.w.at<QPushButton>(element::filter)->click();
        if (r.shown.empty()) {
            EXPECT_TRUE(win.s.showlist.empty());
            EXPECT_EQ(win.notices, (std::vector<std::u16string>{std::u16string(emptylistnotice)}));
            EXPECT_EQ(win.text(), before);
        } else {
            std::vector<std::string> shown = r.shown;
            std::sort(shown.begin(), shown.end());
            std::vector<std::string> got = win.lines();
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, shown);
            EXPECT_EQ(win.s.showlist.size(), shown.size());
            EXPECT_TRUE(win.notices.empty());
        }
    }
}

// Marking with the same kinds of patterns over long lines, a line of a megabyte among them: a line
// is marked only when the pattern truly occurs in it, and a search that gives up marks nothing.
TEST(badinput, markingpatternsandamegabyteline) {
    tree t;
    window win;
    dropnames(win, t, {"a1", "a2", "a3"});
    const std::string mega = std::string(1 << 20, 'a');
    const std::string plan = "xa\n" + mega + "b\r\n" + mega + "x";
    const struct {
        const char* pattern;
        std::vector<std::string> lines;  // the plan afterwards, "M" standing for the megabyte lines as typed
    } rows[] = {
        {"a(", {"xa", "M1", "M2"}},
        {"[", {"xa", "M1", "M2"}},
        {"(a+)+$", {"*", "M1", "M2"}},
        {"(a+)+b", {"xa", "*", "M2"}},
        {"(.*)*x", {"*", "M1", "*"}},
        {"(a|aa)+c", {"xa", "M1", "M2"}},
        {"ab$", {"xa", "*", "M2"}},
        {"^a+x$", {"xa", "M1", "*"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.pattern);
        win.w.editor->send(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(plan.c_str()));
        win.w.at<QLineEdit>(element::deletepattern)->setText(QString::fromUtf8(r.pattern));
        win.w.at<QPushButton>(element::confirmdelete)->click();
        std::string expected;
        for (std::size_t i = 0; i < r.lines.size(); ++i) {
            const std::string& l = r.lines[i];
            expected += (l == "M1" ? mega + "b" : l == "M2" ? mega + "x" : l) + (i == 0 ? "\n" : i == 1 ? "\r\n" : "");
        }
        const std::string got = win.text();
        EXPECT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << got.substr(0, 40);
        EXPECT_TRUE(win.notices.empty());
    }
}

// A megabyte line in the plan through replace and rename: with the right line count replace
// starts from the rendered plan and the rename of that line fails alone; with a line end typed
// into it both commands give the line-count message and change nothing.
TEST(badinput, amegabytelinereplacedandapplied) {
    tree t;
    window win;
    dropnames(win, t, {"a1", "a2", "a3"});
    const std::string mega(1 << 20, 'm');
    const std::string plan = "b1\n" + mega + "\nb3";

    win.w.editor->send(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(plan.c_str()));
    win.w.at<QLineEdit>(element::findtext)->setText(QStringLiteral("a"));
    win.w.at<QLineEdit>(element::replacetext)->setText(QStringLiteral("c"));
    win.w.at<QPushButton>(element::replace)->click();
    EXPECT_TRUE(win.notices.empty());
    EXPECT_EQ(win.text(), "c1\nc2\nc3");

    win.w.editor->send(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(plan.c_str()));
    // The line too long for a name is told before the batch, then fails alone.
    win.answers = {true, true, false};
    win.w.at<QPushButton>(element::rename)->click();
    ASSERT_EQ(win.questions.size(), 3u);
    EXPECT_NE(win.questions[0].find(u"1 行将失败：名称无效 1"), std::u16string::npos);
    EXPECT_NE(win.questions[2].find(u"重命名成功2项；\r\n重命名操作失败1项"), std::u16string::npos);
    EXPECT_EQ(plat::querypath(t.u("w/b1")), 2);
    EXPECT_EQ(plat::querypath(t.u("w/a2")), 2);
    EXPECT_EQ(plat::querypath(t.u("w/b3")), 2);

    const std::string broken = "b1\n" + mega.substr(0, 1000) + "\r" + mega + "\nb3";
    for (QPushButton* b : {win.w.at<QPushButton>(element::replace), win.w.at<QPushButton>(element::rename)}) {
        win.w.editor->send(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(broken.c_str()));
        win.notices.clear();
        win.questions.clear();
        win.answers = {true};
        b->click();
        EXPECT_EQ(win.notices, (std::vector<std::u16string>{std::u16string(linecountnotice)}));
        EXPECT_EQ(win.text(), broken);
    }
    EXPECT_EQ(plat::querypath(t.u("w/a2")), 2);
}

// A pasted plan of a million lines, its line ends mixed: read back with every line end counted
// once, refused by batch rename with the line-count message, and marked line by line with the
// line ends kept.
TEST(badinput, apastedplanofamillionlines) {
    tree t;
    window win;
    dropnames(win, t, {"a1", "a2"});
    const int count = 1000000;
    std::string pasted;
    pasted.reserve(std::size_t(count) * 10);
    const char* ends[] = {"\n", "\r\n", "\r"};
    for (int k = 0; k < count; ++k) {
        pasted += "line" + std::to_string(k);
        if (k + 1 < count) pasted += ends[k % 3];
    }
    win.paste(pasted);
    EXPECT_EQ(win.w.editor->send(SCI_GETLINECOUNT), count);
    EXPECT_EQ(readplan(win.s), std::size_t(count - 1));
    EXPECT_EQ(planline(win.s.edittext, 999999), u"line999998");

    win.answers = {true};
    win.w.at<QPushButton>(element::rename)->click();
    EXPECT_EQ(win.questions.size(), 1u);  // the confirmation; no summary follows
    EXPECT_EQ(win.notices, (std::vector<std::u16string>{std::u16string(linecountnotice)}));
    EXPECT_EQ(plat::querypath(t.u("w/a1")), 2);

    // Every tenth line is marked; everything else, line ends included, stays.
    win.w.at<QLineEdit>(element::skippattern)->setText(QStringLiteral("0$"));
    win.w.at<QPushButton>(element::confirmskip)->click();
    std::string expected;
    expected.reserve(pasted.size());
    for (int k = 0; k < count; ++k) {
        expected += k % 10 == 0 ? "?" : "line" + std::to_string(k);
        if (k + 1 < count) expected += ends[k % 3];
    }
    EXPECT_TRUE(win.text() == expected);
    EXPECT_EQ(win.w.editor->send(SCI_GETLINECOUNT), count);
}

// A drop of ten thousand paths: the path box shows every one, collection takes them all (a few
// missing among them add nothing) and the plan has one line each.
TEST(badinput, adropoftenthousandpaths) {
    tree t;
    window win;
    const int count = 10000;
    std::vector<std::string> paths;
    for (int k = 0; k < count; ++k) {
        const std::string name = "w/item" + std::to_string(k);
        if (k % 1000 != 7) t.file(name, name);
        paths.push_back(t.at(name));
    }
    win.drop(paths);
    EXPECT_EQ(win.w.at<pathbox>(element::paths)->document()->blockCount(), count);
    std::u16string list;
    // Appended piece by piece: a literal put in front of a temporary string is what GCC 12 at -O3
    // wrongly takes for an overlapping copy.
    for (const std::string& p : paths) {
        if (!list.empty()) list += u'\n';
        list += plat::namefrombytes(p);
    }
    EXPECT_EQ(win.w.lastpaths, list);
    EXPECT_EQ(win.w.at<pathbox>(element::paths)->toPlainText().toStdU16String(), list);
    EXPECT_EQ(win.s.filelist.size(), std::size_t(count - count / 1000));
    EXPECT_EQ(win.w.editor->send(SCI_GETLINECOUNT), count - count / 1000);
    EXPECT_TRUE(win.notices.empty());
}

// A renumbering by one fails in the list's order but for its last line: the batch says so first,
// and on Yes carries every line out in an order that works.
TEST(badinput, arenumberingisaskedaboutandcarriedoutinanorderthatworks) {
    tree t;
    window win;
    dropnames(win, t, {"f1", "f2", "f3"});
    win.w.editor->send(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("f2\nf3\nf4"));
    win.answers = {true, true, false};
    win.w.at<QPushButton>(element::rename)->click();
    ASSERT_EQ(win.questions.size(), 3u);
    EXPECT_EQ(win.questions[0].rfind(u"2 行构成链式改名或互换", 0), 0u) << plat::toutf8(win.questions[0]);
    EXPECT_NE(win.questions[2].find(u"重命名成功3项"), std::u16string::npos);
    for (const char* name : {"w/f2", "w/f3", "w/f4"}) EXPECT_NE(plat::querypath(t.u(name)), -1) << name;
    EXPECT_EQ(plat::querypath(t.u("w/f1")), -1);
}
