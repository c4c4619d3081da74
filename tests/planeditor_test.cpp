// The Qt plan editor as a name editor: a column made with Alt+drag or Alt+Shift+arrows, carets
// added with Ctrl+click, typing and pasting into all of them, and the case keys, sent as the
// window system sends them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QtTest/qtestspontaneevent.h>

#include <string>

#include "plan-editor.h"

namespace {

class qteditor : public ::testing::Test {
protected:
    void SetUp() override {
        editor.configure();
        editor.resize(700, 300);
        editor.show();
        settext("abc\ndef\nghi");
    }
    void settext(const char* text) { editor.send(SCI_SETTEXT, 0, reinterpret_cast<sptr_t>(text)); }
    std::string text() {
        std::string buffer(static_cast<std::size_t>(editor.send(SCI_GETLENGTH)) + 1, '\0');
        editor.send(SCI_GETTEXT, buffer.size(), reinterpret_cast<sptr_t>(buffer.data()));
        buffer.pop_back();
        return buffer;
    }
    // Where a line's column is drawn, in the text area's own coordinates.
    QPoint at(int line, int column) {
        const sptr_t pos = editor.send(SCI_FINDCOLUMN, static_cast<uptr_t>(line), column);
        const int x = static_cast<int>(editor.send(SCI_POINTXFROMPOSITION, 0, pos));
        const int y = static_cast<int>(editor.send(SCI_POINTYFROMPOSITION, 0, pos));
        return {x + 1, y + static_cast<int>(editor.send(SCI_TEXTHEIGHT, 0)) / 2};
    }
    // Events as the window system delivers them: spontaneous, so the application takes their
    // modifiers as the keyboard's state, which Scintilla reads.
    void deliver(QObject* target, QEvent& event) {
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(target, &event);
    }
    void mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers mods) {
        QWidget* view = editor.viewport();
        QMouseEvent event(type, p, view->mapToGlobal(p), button, held, mods);
        deliver(view, event);
    }
    void click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, mods);
        mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, mods);
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& typed = {}) {
        QKeyEvent press(QEvent::KeyPress, k, mods, typed);
        deliver(&editor, press);
        QKeyEvent release(QEvent::KeyRelease, k, mods, typed);
        deliver(&editor, release);
    }
    void type(const char* typed) {
        for (const char* c = typed; *c; ++c) key(0, Qt::NoModifier, QString(QChar(*c)));
    }

    planeditor editor;
};

TEST_F(qteditor, altdragmakesacolumnthattypinggoesinto) {
    mouse(QEvent::MouseButtonPress, at(0, 1), Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
    mouse(QEvent::MouseMove, at(2, 2), Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
    mouse(QEvent::MouseButtonRelease, at(2, 2), Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
    EXPECT_EQ(editor.send(SCI_SELECTIONISRECTANGLE), 1);
    ASSERT_EQ(editor.send(SCI_GETSELECTIONS), 3);
    type("XY");
    EXPECT_EQ(text(), "aXYc\ndXYf\ngXYi");
}

TEST_F(qteditor, altshiftarrowsmakeacolumntoo) {
    click(at(0, 0));
    key(Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
    key(Qt::Key_Down, Qt::AltModifier | Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor.send(SCI_SELECTIONISRECTANGLE), 1);
    type("_");
    EXPECT_EQ(text(), "_bc\n_ef\n_hi");
}

TEST_F(qteditor, ctrlclickaddscaretsthattypingandpastingreach) {
    click(at(0, 3));
    click(at(2, 3), Qt::ControlModifier);
    ASSERT_EQ(editor.send(SCI_GETSELECTIONS), 2);
    type("1");
    EXPECT_EQ(text(), "abc1\ndef\nghi1");
    // A paste goes into each selection, whole.
    editor.send(SCI_COPYTEXT, 2, reinterpret_cast<sptr_t>("-z"));
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text(), "abc1-z\ndef\nghi1-z");
}

TEST_F(qteditor, casekeysworkoneveryselection) {
    settext("hello world\nGOOD day\nx");
    // The first seven characters of two lines (a rectangle would be drawn in pixels, and these
    // letters are not all as wide as each other).
    editor.send(SCI_SETSELECTION, 7, 0);
    editor.send(SCI_ADDSELECTION, editor.send(SCI_POSITIONFROMLINE, 1) + 7, editor.send(SCI_POSITIONFROMLINE, 1));
    key(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(text(), "HELLO World\nGOOD DAy\nx");
    key(Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(text(), "hello world\ngood day\nx");
    key(Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(text(), "Hello World\nGood Day\nx");
    EXPECT_EQ(editor.send(SCI_GETSELECTIONS), 2);
    editor.send(SCI_UNDO);
    EXPECT_EQ(text(), "hello world\ngood day\nx");
}

}  // namespace
