// The find, replace and numbering dialog through the real Win32 window under the window system:
// its keys, its places at the window's scale, the error line as the user types, replace with
// groups and its count, one undo step, F3, numbering and the access keys.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include <Scintilla.h>

#include "display-scale.h"
#include "find-window.h"
#include "platform.h"
#include "session.h"
#include "started.h"
#include "win32-host.h"
#include "window.h"

namespace {

std::wstring textof(HWND c) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(c)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(c, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The real window over a folder of three photos, shown.
struct finding {
    std::wstring root;
    win32host ui;
    session s{ui};
    mainwindow w;
    std::vector<std::u16string> notices;

    static win32host& prepared(win32host& h) {
        startonce();
        return h;
    }

    finding() : w(s, prepared(ui), GetModuleHandleW(nullptr)) {
        // The pointer rests wherever the virtual display left it, often over the plan editor: a
        // line's tip there is a top-level window of its own, which Wine without a window manager
        // gives the focus. The tests that look at the focus have no use for tips.
        SendMessageW(w.editor, SCI_SETMOUSEDWELLTIME, SC_TIME_FOREVER, 0);
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        root = std::wstring(temp) + L"quillory-dialog-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
        CreateDirectoryW(root.c_str(), nullptr);
        std::vector<std::u16string> files;
        for (const wchar_t* name : {L"IMG_20240101.jpg", L"IMG_20240202.jpg", L"notes.txt"}) {
            const std::wstring full = root + L"\\" + name;
            CloseHandle(CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            files.emplace_back(full.begin(), full.end());
        }
        ui.noticebox = [this](std::u16string_view text) { notices.emplace_back(text); };
        ui.questionbox = [](std::u16string_view, std::u16string_view) { return false; };
        w.relayout();
        w.hook();
        ShowWindow(w.handle, SW_SHOWNORMAL);
        w.settle();
        w.run({eventkind::drop, origin::none, files});
        SetFocus(w.editor);
        w.settle();
        // The plan's check runs on the window's timer: it ends before the test begins.
        for (int i = 0; i < 400 && (w.watcher.busy() || i < 3); ++i) {
            w.settle();
            Sleep(5);
        }
    }
    ~finding() {
        for (const wchar_t* name : {L"IMG_20240101.jpg", L"IMG_20240202.jpg", L"notes.txt"}) DeleteFileW((root + L"\\" + name).c_str());
        RemoveDirectoryW(root.c_str());
    }
    finddialog& d() { return *w.finder; }
    LRESULT sci(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) { return SendMessageW(w.editor, message, wparam, lparam); }
    std::string text() {
        const auto length = sci(SCI_GETLENGTH);
        std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
        sci(SCI_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
        buffer.resize(static_cast<std::size_t>(length));
        return buffer;
    }
    std::string lines(std::initializer_list<const char*> names) {
        std::string plan;
        for (const char* n : names) plan += (plan.empty() ? "" : "\n") + plat::toutf8(std::u16string(root.begin(), root.end())) + "\\" + n;
        return plan;
    }
    // A key as the system delivers it to the window with the focus, these keys held meanwhile.
    void key(HWND to, WPARAM k, std::initializer_list<int> held = {}) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        for (int h : held) keys[h] = 0x80;
        SetKeyboardState(keys);
        PostMessageW(to, WM_KEYDOWN, k, 1);
        w.settle();
        for (int h : held) keys[h] = 0;
        SetKeyboardState(keys);
    }
    // Alt with a letter, as the system delivers it once the key has been translated.
    void alt(char16_t letter) {
        PostMessageW(GetFocus(), WM_SYSCHAR, letter, LPARAM(1) << 29);
        w.settle();
    }
    std::wstring said(field f) { return textof(d().at(f)); }
    void settext(field f, const wchar_t* text) {
        SetWindowTextW(d().at(f), text);
        w.settle();
    }
    void click(field f) {
        SendMessageW(d().at(f), BM_CLICK, 0, 0);
        w.settle();
    }
};

// Ctrl+H opens it with the focus on the find text, every control at the table's place times the
// window's scale; Ctrl+F and Ctrl+Shift+N open it too.
TEST(dialog, ctrlhopensitatthetablesplaces) {
    finding t;
    EXPECT_FALSE(IsWindowVisible(t.d().handle));
    t.key(t.w.editor, 'H', {VK_CONTROL});
    ASSERT_TRUE(IsWindowVisible(t.d().handle));
    EXPECT_EQ(GetFocus(), t.d().at(field::find));
    RECT client{};
    GetClientRect(t.d().handle, &client);
    EXPECT_EQ(client.right, scaled(dialogwidth, t.w.dpi()));
    EXPECT_EQ(client.bottom, scaled(dialogheight, t.w.dpi()));
    for (const dialogrow& r : dialogtable) {
        RECT c{};
        GetWindowRect(t.d().at(r.name), &c);
        MapWindowPoints(nullptr, t.d().handle, reinterpret_cast<POINT*>(&c), 2);
        EXPECT_EQ(c.left, scaled(r.at.x, t.w.dpi()));
        EXPECT_EQ(c.top, scaled(r.at.y, t.w.dpi()));
        EXPECT_EQ(c.right - c.left, scaled(r.at.width, t.w.dpi()));
    }
    t.click(field::close);
    EXPECT_FALSE(IsWindowVisible(t.d().handle));
    t.key(t.w.editor, 'N', {VK_CONTROL, VK_SHIFT});
    EXPECT_TRUE(IsWindowVisible(t.d().handle));
    EXPECT_EQ(GetFocus(), t.d().at(field::start));
}

TEST(dialog, abadpatternsayswhyatonceandreplaceallcountsandundoesinonestep) {
    finding t;
    const std::string before = t.text();
    ASSERT_EQ(before, t.lines({"IMG_20240101.jpg", "IMG_20240202.jpg", "notes.txt"}));
    t.key(t.w.editor, 'H', {VK_CONTROL});
    t.click(field::regex);
    t.click(field::namepart);
    t.settext(field::find, L"IMG_(\\d{4})(\\d{2}");
    EXPECT_EQ(t.said(field::error).rfind(L"正则表达式有误", 0), 0u);
    t.click(field::replaceall);
    EXPECT_EQ(t.text(), before);
    t.settext(field::find, L"IMG_(\\d{4})(\\d{2})(\\d{2})");
    EXPECT_EQ(t.said(field::error), L"");
    t.settext(field::with, L"$1-$2-$3");
    t.click(field::replaceall);
    EXPECT_EQ(t.text(), t.lines({"2024-01-01.jpg", "2024-02-02.jpg", "notes.txt"}));
    EXPECT_EQ(t.said(field::report), L"已替换 2 行。");
    // Ctrl+Z in the plan editor takes the whole replace back.
    SetActiveWindow(t.w.handle);
    SetFocus(t.w.editor);
    t.key(t.w.editor, 'Z', {VK_CONTROL});
    EXPECT_EQ(t.text(), before);
}

TEST(dialog, ffindsnextafterthedialogclosesandnumberingwritesthecounter) {
    finding t;
    t.key(t.w.editor, 'F', {VK_CONTROL});
    t.settext(field::find, L"IMG_");
    t.sci(SCI_GOTOPOS, 0);
    t.click(field::findnext);
    const LRESULT offset = static_cast<LRESULT>(t.root.size()) + 1;  // the folder and its backslash, all ASCII
    EXPECT_EQ(t.sci(SCI_GETSELECTIONSTART), offset);
    EXPECT_EQ(t.sci(SCI_GETSELECTIONEND), offset + 4);
    t.click(field::close);
    t.key(t.w.editor, VK_F3);
    EXPECT_EQ(t.sci(SCI_GETSELECTIONSTART), t.sci(SCI_POSITIONFROMLINE, 1) + offset);

    t.key(t.w.editor, 'N', {VK_CONTROL, VK_SHIFT});
    t.click(field::regex);
    t.click(field::namepart);
    t.settext(field::find, L"^.*$");
    t.settext(field::with, L"holiday-");
    t.click(field::replaceall);
    t.settext(field::width, L"4");
    t.click(field::number);
    EXPECT_EQ(t.text(), t.lines({"holiday-0001.jpg", "holiday-0002.jpg", "holiday-0003.txt"}));
    EXPECT_EQ(t.said(field::report), L"已替换 3 行。");
}

// Alt with a control's letter reaches it: an edit through its caption, a check box ticked.
TEST(dialog, accesskeysreachthecontrols) {
    finding t;
    t.key(t.w.editor, 'H', {VK_CONTROL});
    // Tab goes from the find text to the replacement, past the caption between them.
    t.key(GetFocus(), VK_TAB);
    EXPECT_EQ(GetFocus(), t.d().at(field::with));
    t.key(GetFocus(), VK_TAB, {VK_SHIFT});
    EXPECT_EQ(GetFocus(), t.d().at(field::find));
    t.alt(u'r');
    EXPECT_EQ(GetFocus(), t.d().at(field::with));
    t.alt(u't');
    EXPECT_EQ(GetFocus(), t.d().at(field::start));
    t.alt(u'e');
    EXPECT_EQ(SendMessageW(t.d().at(field::regex), BM_GETCHECK, 0, 0), BST_CHECKED);
    t.alt(u'b');
    EXPECT_EQ(SendMessageW(t.d().at(field::front), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(t.d().at(field::back), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Esc closes it.
    t.key(GetFocus(), VK_ESCAPE);
    EXPECT_FALSE(IsWindowVisible(t.d().handle));
}

}  // namespace

namespace {
// Lets the window's live check run to its end: its steps come on the window's timer.
void settled(mainwindow& w) {
    for (int i = 0; i < 400 && (w.watcher.busy() || i < 3); ++i) {
        w.settle();
        Sleep(5);
    }
}

void retype(finding& t, int n, const std::string& text) {
    t.sci(SCI_SETTARGETRANGE, t.sci(SCI_POSITIONFROMLINE, n), t.sci(SCI_GETLINEENDPOSITION, n));
    t.sci(SCI_REPLACETARGET, text.size(), reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring titleof(HWND w) { return textof(w); }
}  // namespace

// A duplicate typed by hand is marked on both lines and counted in the title, fixing it clears
// both; F8 and Shift+F8 take the caret to the lines with problems.
TEST(dialog, thelivecheckmarksaduplicateuntilitisfixed) {
    finding t;
    settled(t.w);
    const std::wstring title = titleof(t.w.handle);
    EXPECT_EQ(t.sci(SCI_MARKERGET, 0) | t.sci(SCI_MARKERGET, 1) | t.sci(SCI_MARKERGET, 2), 0);
    const std::string same = plat::toutf8(std::u16string(t.root.begin(), t.root.end())) + "\\same.jpg";
    retype(t, 0, same);
    retype(t, 2, same);
    settled(t.w);
    EXPECT_EQ(t.sci(SCI_MARKERGET, 0), 1 << 21);
    EXPECT_EQ(t.sci(SCI_MARKERGET, 1), 0);
    EXPECT_EQ(t.sci(SCI_MARKERGET, 2), 1 << 20);
    const std::wstring counted = titleof(t.w.handle);
    EXPECT_NE(counted.find(L"1 行将失败：重名 2"), std::wstring::npos);

    t.sci(SCI_GOTOLINE, 1);
    t.key(t.w.editor, VK_F8);
    EXPECT_EQ(t.sci(SCI_LINEFROMPOSITION, t.sci(SCI_GETCURRENTPOS)), 2);
    t.key(t.w.editor, VK_F8, {VK_SHIFT});
    EXPECT_EQ(t.sci(SCI_LINEFROMPOSITION, t.sci(SCI_GETCURRENTPOS)), 0);

    retype(t, 2, plat::toutf8(std::u16string(t.root.begin(), t.root.end())) + "\\other.jpg");
    settled(t.w);
    EXPECT_EQ(t.sci(SCI_MARKERGET, 0) | t.sci(SCI_MARKERGET, 2), 0);
    EXPECT_EQ(titleof(t.w.handle), title);
}
