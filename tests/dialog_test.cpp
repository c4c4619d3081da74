// The find, replace and numbering dialog through the real Qt window (offscreen): its keys, its
// error line as the user types, replace with groups and its count, one undo step, F3, numbering and
// the access keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/qtestspontaneevent.h>

#include <Scintilla.h>

#include "find-window.h"
#include "plan-editor.h"
#include "editor-bytes.h"
#include "qt-host.h"
#include "session.h"
#include "tree.h"
#include "window.h"

Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace {

// The real window over a folder of three photos, shown offscreen.
struct finding {
    tree root;
    qthost ui;
    session s{ui};
    mainwindow w{s, ui};
    std::vector<std::u16string> notices;

    finding() {
        root.file("IMG_20240101.jpg", "a");
        root.file("IMG_20240202.jpg", "b");
        root.file("notes.txt", "c");
        ui.noticebox = [this](std::u16string_view text) { notices.emplace_back(text); };
        ui.questionbox = [](std::u16string_view, std::u16string_view) { return false; };
        w.relayout();
        w.show();
        QApplication::processEvents();
        w.handle({eventkind::drop, origin::none, {root.u("IMG_20240101.jpg"), root.u("IMG_20240202.jpg"), root.u("notes.txt")}});
        w.editor->setFocus();
        QApplication::processEvents();
    }
    finddialog& d() { return *w.finder; }
    std::string text() {
        return editorbytes(*w.editor);
    }
    std::string lines(std::initializer_list<const char*> names) {
        std::string plan;
        for (const char* n : names) plan += (plan.empty() ? "" : "\n") + root.at(n);
        return plan;
    }
    // A key as the system delivers it: first to the shortcuts of the window that has the focus,
    // then to the focused widget itself.
    void key(QWidget* to, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        if (!qt_sendShortcutOverrideEvent(to, 0, k, mods)) {
            QKeyEvent press(QEvent::KeyPress, k, mods);
            QSpontaneKeyEvent::setSpontaneous(&press);
            QApplication::instance()->notify(to, &press);
        }
        QApplication::processEvents();
    }
    QString said(field f) { return d().at<QLabel>(f)->text(); }
    void settext(field f, const char16_t* text) { d().at<QLineEdit>(f)->setText(QString::fromUtf16(text)); }
    void press(field f) {
        d().at<QPushButton>(f)->click();
        QApplication::processEvents();
    }
};

TEST(dialog, ctrlhopensitattheplanwithfocusonthefindtext) {
    finding t;
    EXPECT_FALSE(t.d().isVisible());
    t.key(t.w.editor, Qt::Key_H, Qt::ControlModifier);
    ASSERT_TRUE(t.d().isVisible());
    EXPECT_EQ(QApplication::focusWidget(), t.d().at<QLineEdit>(field::find));
    EXPECT_TRUE(t.d().at<QPushButton>(field::replaceall)->isDefault());
    // Ctrl+F opens it for finding: Enter then finds the next match.
    t.press(field::close);
    t.key(t.w.editor, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(t.d().isVisible());
    EXPECT_TRUE(t.d().at<QPushButton>(field::findnext)->isDefault());
    // Ctrl+Shift+N for numbering: the focus on the counter's start.
    t.press(field::close);
    t.key(t.w.editor, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), t.d().at<QLineEdit>(field::start));
    EXPECT_TRUE(t.d().at<QPushButton>(field::number)->isDefault());
}

// What cannot be used says why at once, as the user types, and nothing in the plan changes.
TEST(dialog, abadpatternorreplacementsayswhyatonce) {
    finding t;
    t.key(t.w.editor, Qt::Key_H, Qt::ControlModifier);
    const std::string before = t.text();
    t.settext(field::find, u"(\\d+");
    EXPECT_TRUE(t.said(field::error).isEmpty());  // plain text: a bracket is only a bracket
    t.d().at<QCheckBox>(field::regex)->setChecked(true);
    EXPECT_TRUE(t.said(field::error).startsWith(QStringLiteral("正则表达式有误"))) << t.said(field::error).toStdString();
    t.settext(field::find, u"(\\d+)");
    EXPECT_TRUE(t.said(field::error).isEmpty());
    t.settext(field::with, u"$2");
    EXPECT_TRUE(t.said(field::error).contains(QStringLiteral("第 2 组"))) << t.said(field::error).toStdString();
    t.press(field::replaceall);
    EXPECT_EQ(t.text(), before);
    // A counter that is not a number is refused by name.
    t.settext(field::with, u"$1");
    t.settext(field::step, u"x");
    t.press(field::replaceall);
    EXPECT_EQ(t.said(field::error), QStringLiteral("步长须是整数。"));
    EXPECT_EQ(t.text(), before);
}

TEST(dialog, replaceallwithgroupschangestheplanshowsthecountandundoesinonestep) {
    finding t;
    const std::string before = t.text();
    ASSERT_EQ(before, t.lines({"IMG_20240101.jpg", "IMG_20240202.jpg", "notes.txt"}));
    t.key(t.w.editor, Qt::Key_H, Qt::ControlModifier);
    t.d().at<QCheckBox>(field::regex)->setChecked(true);
    t.d().at<QCheckBox>(field::namepart)->setChecked(true);
    t.settext(field::find, u"IMG_(\\d{4})(\\d{2})(\\d{2})");
    t.settext(field::with, u"$1-$2-$3 ${n:02}");
    t.press(field::replaceall);
    EXPECT_EQ(t.text(), t.lines({"2024-01-01 01.jpg", "2024-02-02 02.jpg", "notes.txt"}));
    EXPECT_EQ(t.said(field::report), QStringLiteral("已替换 2 行。"));

    // Ctrl+Z in the plan editor takes the whole replace back.
    t.w.activateWindow();
    t.w.editor->setFocus();
    t.key(t.w.editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(t.text(), before);
}

// F3 finds the next match with the dialog's last rule, also once the dialog is closed, round the
// plan's end; with no rule yet it opens the dialog.
TEST(dialog, ffindsnextwiththelastruleafterthedialogcloses) {
    finding t;
    t.key(t.w.editor, Qt::Key_F3);
    EXPECT_TRUE(t.d().isVisible());
    t.settext(field::find, u"IMG_");
    t.w.editor->send(SCI_GOTOPOS, 0);
    t.press(field::findnext);
    const auto selection = [&t] { return std::pair(t.w.editor->send(SCI_GETSELECTIONSTART), t.w.editor->send(SCI_GETSELECTIONEND)); };
    const sptr_t first = t.w.editor->send(SCI_POSITIONFROMLINE, 0) + static_cast<sptr_t>(t.root.at("IMG_").size()) - 4;
    EXPECT_EQ(selection(), std::pair(first, first + 4));
    t.press(field::close);
    EXPECT_FALSE(t.d().isVisible());
    t.key(t.w.editor, Qt::Key_F3);
    const sptr_t second = t.w.editor->send(SCI_POSITIONFROMLINE, 1) + static_cast<sptr_t>(t.root.at("IMG_").size()) - 4;
    EXPECT_EQ(selection(), std::pair(second, second + 4));
    t.key(t.w.editor, Qt::Key_F3);
    EXPECT_EQ(selection(), std::pair(first, first + 4));
    EXPECT_TRUE(t.notices.empty());
    // Nothing to find: a notice says so while the dialog is closed.
    t.w.editor->send(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("a\nb\nc"));
    t.key(t.w.editor, Qt::Key_F3);
    ASSERT_EQ(t.notices.size(), 1u);
    EXPECT_EQ(t.notices[0], u"计划中找不到要查找的内容。");
}

TEST(dialog, numberingwritesthecounterwithleadingzeros) {
    finding t;
    t.key(t.w.editor, Qt::Key_H, Qt::ControlModifier);
    t.d().at<QCheckBox>(field::regex)->setChecked(true);
    t.d().at<QCheckBox>(field::namepart)->setChecked(true);
    t.settext(field::find, u"^.*$");
    t.settext(field::with, u"holiday-");
    t.press(field::replaceall);
    t.key(t.w.editor, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(t.d().at<QRadioButton>(field::back)->isChecked());
    t.settext(field::width, u"4");
    t.press(field::number);
    EXPECT_EQ(t.text(), t.lines({"holiday-0001.jpg", "holiday-0002.jpg", "holiday-0003.txt"}));
    EXPECT_EQ(t.said(field::report), QStringLiteral("已替换 3 行。"));
    // Before the name, from 10 in steps of 5.
    t.d().at<QRadioButton>(field::front)->setChecked(true);
    t.settext(field::start, u"10");
    t.settext(field::step, u"5");
    t.settext(field::width, u"0");
    t.press(field::number);
    EXPECT_EQ(t.text(), t.lines({"10holiday-0001.jpg", "15holiday-0002.jpg", "20holiday-0003.txt"}));
    t.settext(field::width, u"101");
    t.press(field::number);
    EXPECT_EQ(t.said(field::error), QStringLiteral("位数须是 0 到 100 之间的整数。"));
}

// Every control the user changes or presses has an access key of its own, and Alt with it reaches
// the control: an edit through its caption.
TEST(dialog, accesskeysreachthecontrols) {
    finding t;
    t.key(t.w.editor, Qt::Key_H, Qt::ControlModifier);
    std::vector<QChar> keys;
    for (const dialogrow& r : dialogtable) {
        const QString text = QString::fromUtf16(r.text);
        const qsizetype amp = text.indexOf(u'&');
        if (amp < 0) continue;
        keys.push_back(text[amp + 1]);
        QWidget* target = t.d().at<QWidget>(r.kind == controlkind::caption ? dialogtable[indexof(r.name) + 1].name : r.name);
        QWidget* from = QApplication::focusWidget();
        ASSERT_NE(from, nullptr);
        t.key(from, text[amp + 1].unicode(), Qt::AltModifier);
        if (r.kind == controlkind::button) continue;  // a press runs the command; its focus is not the point
        EXPECT_EQ(QApplication::focusWidget(), target) << text.toStdString();
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    // Only the close button and the labels go without: Esc closes.
    for (const dialogrow& r : dialogtable) {
        if (r.kind == controlkind::label || r.kind == controlkind::edit || r.name == field::close) continue;
        EXPECT_NE(std::u16string_view(r.text).find(u'&'), std::u16string_view::npos);
    }
    ASSERT_NE(t.d().focusWidget(), nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&escape);
    QApplication::instance()->notify(&t.d(), &escape);
    EXPECT_FALSE(t.d().isVisible());
}

}  // namespace

namespace {
// Lets the window's live check run to its end.
void settled(mainwindow& w) {
    for (int i = 0; i < 400 && (w.checktimer->isActive() || i == 0); ++i) {
        QApplication::processEvents();
        QThread::msleep(2);
    }
}

// Replaces line n (from 0) as typing over it would.
void retype(planeditor* e, int n, const std::string& text) {
    e->send(SCI_SETTARGETRANGE, e->send(SCI_POSITIONFROMLINE, n), e->send(SCI_GETLINEENDPOSITION, n));
    e->send(SCI_REPLACETARGET, text.size(), reinterpret_cast<sptr_t>(text.c_str()));
}

int marksof(planeditor* e, int line) { return static_cast<int>(e->send(SCI_MARKERGET, line)); }
}  // namespace

// A duplicate typed by hand is marked on both lines and counted in the title, fixing it clears
// both; F8 and Shift+F8 take the caret to the lines with problems.
TEST(dialog, thelivecheckmarksaduplicateuntilitisfixed) {
    finding t;
    settled(t.w);
    EXPECT_EQ(marksof(t.w.editor, 0) | marksof(t.w.editor, 1) | marksof(t.w.editor, 2), 0);
    EXPECT_EQ(t.w.windowTitle(), QString::fromStdU16String(windowtitle));

    retype(t.w.editor, 0, t.root.at("same.jpg"));
    retype(t.w.editor, 2, t.root.at("same.jpg"));
    settled(t.w);
    EXPECT_EQ(marksof(t.w.editor, 0), 1 << 21);  // the first still moves: a note
    EXPECT_EQ(marksof(t.w.editor, 1), 0);
    EXPECT_EQ(marksof(t.w.editor, 2), 1 << 20);  // the second would fail
    EXPECT_TRUE(t.w.windowTitle().endsWith(QString::fromUtf16(u"1 行将失败：重名 2"))) << t.w.windowTitle().toStdString();
    EXPECT_EQ(t.w.watcher.check().at(2).other, 0u);

    t.w.editor->send(SCI_GOTOLINE, 1);
    t.key(t.w.editor, Qt::Key_F8);
    EXPECT_EQ(t.w.editor->send(SCI_LINEFROMPOSITION, t.w.editor->send(SCI_GETCURRENTPOS)), 2);
    EXPECT_EQ(t.w.editor->send(SCI_CALLTIPACTIVE), 1);
    t.key(t.w.editor, Qt::Key_F8, Qt::ShiftModifier);
    EXPECT_EQ(t.w.editor->send(SCI_LINEFROMPOSITION, t.w.editor->send(SCI_GETCURRENTPOS)), 0);

    retype(t.w.editor, 2, t.root.at("other.jpg"));
    settled(t.w);
    EXPECT_EQ(marksof(t.w.editor, 0) | marksof(t.w.editor, 2), 0);
    EXPECT_EQ(t.w.windowTitle(), QString::fromStdU16String(windowtitle));

    // A line deleted by hand: the count is told at once.
    t.w.editor->send(SCI_GOTOLINE, 1);
    t.w.editor->send(SCI_LINEDELETE);
    settled(t.w);
    EXPECT_TRUE(t.w.windowTitle().endsWith(QString::fromUtf16(u"清单少了 1 行（共 2 行，应为 3 行）"))) << t.w.windowTitle().toStdString();
}
