// The Win32 plan editor as a name editor: a column made with Alt+drag or Alt+Shift+arrows, carets
// added with Ctrl+click, typing and pasting into all of them, and the case keys, sent as the
// window system sends them (the keyboard's state set for the thread, as GetKeyState reads it).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <initializer_list>
#include <string>

#include <Scintilla.h>

#include "plan-editor.h"

namespace {

class wineditor : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool registered = Scintilla_RegisterClasses(GetModuleHandleW(nullptr)) != 0;
        (void)registered;
        parent = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 720, 360, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
        editor = planeditor::create(parent, 0, 0, 700, 300);
        ASSERT_NE(editor, nullptr);
        planeditor::configure(editor, 96);
        settext("abc\ndef\nghi");
    }
    void TearDown() override {
        keys({});
        DestroyWindow(parent);
    }
    LRESULT send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) { return SendMessageW(editor, message, wparam, lparam); }
    void settext(const char* text) { send(SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(text)); }
    std::string text() {
        std::string buffer(static_cast<std::size_t>(send(SCI_GETLENGTH)) + 1, '\0');
        send(SCI_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
        buffer.pop_back();
        return buffer;
    }
    // Where a line's column is drawn, as the mouse's messages give it.
    LPARAM at(int line, int column) {
        const LRESULT pos = send(SCI_FINDCOLUMN, static_cast<WPARAM>(line), column);
        const int x = static_cast<int>(send(SCI_POINTXFROMPOSITION, 0, pos));
        const int y = static_cast<int>(send(SCI_POINTYFROMPOSITION, 0, pos));
        return MAKELPARAM(x + 1, y + static_cast<int>(send(SCI_TEXTHEIGHT, 0)) / 2);
    }
    // The keys held down from now on, as the thread's keyboard state.
    static void keys(std::initializer_list<int> held) {
        BYTE state[256] = {};
        for (const int k : held) state[k] = 0x80;
        SetKeyboardState(state);
    }
    // A key pressed with others held, as the system sends it: Alt alone makes it a system key; the
    // arrows are the keyboard's own (extended), not the number pad's.
    void key(WPARAM k, std::initializer_list<int> held) {
        keys(held);
        const auto holds = [&](int v) { return std::find(held.begin(), held.end(), v) != held.end(); };
        const bool system = holds(VK_MENU) && !holds(VK_CONTROL);
        const LPARAM flags = 1 | (k >= VK_PRIOR && k <= VK_DOWN ? 1 << 24 : 0);
        send(system ? WM_SYSKEYDOWN : WM_KEYDOWN, k, flags);
        send(system ? WM_SYSKEYUP : WM_KEYUP, k, flags | (1u << 30) | (1u << 31));
        keys({});
    }
    void type(const char* typed) {
        for (const char* c = typed; *c; ++c) send(WM_CHAR, static_cast<WPARAM>(*c), 1);
    }

    HWND parent = nullptr;
    HWND editor = nullptr;
};

TEST_F(wineditor, altdragmakesacolumnthattypinggoesinto) {
    keys({VK_MENU});
    send(WM_LBUTTONDOWN, MK_LBUTTON, at(0, 1));
    send(WM_MOUSEMOVE, MK_LBUTTON, at(2, 2));
    send(WM_LBUTTONUP, 0, at(2, 2));
    keys({});
    EXPECT_EQ(send(SCI_SELECTIONISRECTANGLE), 1);
    ASSERT_EQ(send(SCI_GETSELECTIONS), 3);
    type("XY");
    EXPECT_EQ(text(), "aXYc\ndXYf\ngXYi");
}

TEST_F(wineditor, altshiftarrowsmakeacolumntoo) {
    send(WM_LBUTTONDOWN, MK_LBUTTON, at(0, 0));
    send(WM_LBUTTONUP, 0, at(0, 0));
    key(VK_DOWN, {VK_MENU, VK_SHIFT});
    key(VK_DOWN, {VK_MENU, VK_SHIFT});
    key(VK_RIGHT, {VK_MENU, VK_SHIFT});
    EXPECT_EQ(send(SCI_SELECTIONISRECTANGLE), 1);
    type("_");
    EXPECT_EQ(text(), "_bc\n_ef\n_hi");
}

TEST_F(wineditor, ctrlclickaddscaretsthattypingandpastingreach) {
    send(WM_LBUTTONDOWN, MK_LBUTTON, at(0, 3));
    send(WM_LBUTTONUP, 0, at(0, 3));
    keys({VK_CONTROL});
    send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, at(2, 3));
    send(WM_LBUTTONUP, MK_CONTROL, at(2, 3));
    keys({});
    ASSERT_EQ(send(SCI_GETSELECTIONS), 2);
    type("1");
    EXPECT_EQ(text(), "abc1\ndef\nghi1");
    // A paste goes into each selection, whole.
    send(SCI_COPYTEXT, 2, reinterpret_cast<LPARAM>("-z"));
    key('V', {VK_CONTROL});
    EXPECT_EQ(text(), "abc1-z\ndef\nghi1-z");
}

TEST_F(wineditor, casekeysworkoneveryselection) {
    settext("hello world\nGOOD day\nx");
    send(SCI_SETSELECTION, 7, 0);
    send(SCI_ADDSELECTION, send(SCI_POSITIONFROMLINE, 1) + 7, send(SCI_POSITIONFROMLINE, 1));
    key('U', {VK_CONTROL, VK_SHIFT});
    EXPECT_EQ(text(), "HELLO World\nGOOD DAy\nx");
    key('U', {VK_CONTROL});
    EXPECT_EQ(text(), "hello world\ngood day\nx");
    key('U', {VK_CONTROL, VK_MENU});
    // What a keyboard's layout makes of AltGr+U is not typed as well.
    send(WM_CHAR, L'\x20AC', 1);
    EXPECT_EQ(text(), "Hello World\nGood Day\nx");
    EXPECT_EQ(send(SCI_GETSELECTIONS), 2);
    send(SCI_UNDO);
    EXPECT_EQ(text(), "hello world\ngood day\nx");
}

}  // namespace
