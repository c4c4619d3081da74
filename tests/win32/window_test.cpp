// The Win32 window through its real controls under the window system: places and sizes against the
// relayout table, texts, states and tooltips, the splitter dragged with the mouse's messages, the
// minimum size, buttons pressed with BM_CLICK, boxes answered by the test, drops delivered as the
// shell delivers them, right-clicks, the folder chooser's answer and closing.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include <Scintilla.h>

#include "dispatch.h"
#include "layout.h"
#include "plan-editor.h"
#include "plan.h"
#include "program.h"
#include "platform.h"
#include "session.h"
#include "started.h"
#include "display-scale.h"
#include "win32-host.h"
#include "window.h"

namespace {

std::wstring wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
std::string narrow(std::u16string_view text) { return plat::toutf8(text); }

// The real window, shown, with its boxes and folder chooser answered by the test.
struct scripted {
    win32host ui;
    session s{ui};
    mainwindow w;
    std::vector<std::u16string> notices;
    std::vector<std::u16string> questions;  // "title|text"
    std::deque<bool> answers;               // No when empty
    std::u16string chosen;                  // the folder chooser's answer; empty is a cancel
    int chooserruns = 0;

    static win32host& prepared(win32host& h) {
        startonce();
        return h;
    }

    scripted() : w(s, prepared(ui), GetModuleHandleW(nullptr)) {
        // The pointer rests wherever the virtual display left it, often over the plan editor: a
        // line's tip there is a top-level window of its own, which Wine without a window manager
        // gives the focus. The tests that look at the focus have no use for tips.
        SendMessageW(w.editor, SCI_SETMOUSEDWELLTIME, SC_TIME_FOREVER, 0);
        ui.noticebox = [this](std::u16string_view text) { notices.emplace_back(text); };
        ui.questionbox = [this](std::u16string_view title, std::u16string_view text) {
            questions.push_back(std::u16string(title) + u"|" + std::u16string(text));
            if (answers.empty()) return false;
            const bool yes = answers.front();
            answers.pop_front();
            return yes;
        };
        w.choosefolder = [this] {
            ++chooserruns;
            return chosen;
        };
        w.relayout();
        w.hook();
        ShowWindow(w.handle, SW_SHOWNORMAL);
        w.settle();
    }

    // Sets the outer size so that the client area is width x height in pixels at 96 DPI, times the
    // window's scale.
    void resizeclient(int width, int height) {
        const RECT r = display::outer({0, 0, scaled(width, w.dpi()), scaled(height, w.dpi())},
                                      static_cast<DWORD>(GetWindowLongPtrW(w.handle, GWL_STYLE)), 0, w.dpi());
        SetWindowPos(w.handle, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
        w.settle();
    }
    RECT client() {
        RECT r{};
        GetClientRect(w.handle, &r);
        return r;
    }
    LRESULT sci(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) { return SendMessageW(w.editor, message, wparam, lparam); }
    int margin(int n) { return static_cast<int>(sci(SCI_GETMARGINWIDTHN, static_cast<WPARAM>(n))); }
    std::string editortext() {
        const auto length = sci(SCI_GETLENGTH);
        std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
        sci(SCI_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
        buffer.resize(static_cast<std::size_t>(length));
        return buffer;
    }
    void seteditortext(const std::string& utf8) { sci(SCI_SETTEXT, 0, reinterpret_cast<LPARAM>(utf8.c_str())); }
    std::u16string pathboxtext() { return windowtext(w.at(element::paths)); }
    int position() { return w.split->position(); }

    // The bar dragged with the mouse's own messages: pressed in its middle, moved to x, released.
    void drag(int x) {
        const int grab = position() + 3;
        SendMessageW(w.split->handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(grab, 70));
        SendMessageW(w.split->handle, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(x + 3), 70));
        SendMessageW(w.split->handle, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(x + 3), 70));
        w.settle();
    }

    void click(HWND button) {
        SendMessageW(button, BM_CLICK, 0, 0);
        w.settle();
    }

    // A drop as the shell delivers it: a DROPFILES block of wide paths, each ending in a NUL, the
    // list ending in one more, handed to the target with WM_DROPFILES.
    void drop(HWND target, const std::vector<std::wstring>& files) {
        std::size_t chars = 1;
        for (const auto& f : files) chars += f.size() + 1;
        HGLOBAL block = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
        auto* head = static_cast<DROPFILES*>(GlobalLock(block));
        head->pFiles = sizeof(DROPFILES);
        head->fWide = TRUE;
        auto* out = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(head) + sizeof(DROPFILES));
        for (const auto& f : files) {
            std::copy(f.begin(), f.end(), out);
            out += f.size();
            *out++ = L'\0';
        }
        *out = L'\0';
        GlobalUnlock(block);
        PostMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(block), 0);
        w.settle();
    }
};

// x, y, width, height of a control within its container, from its window rectangle.
struct place {
    int x, y, width, height;
    bool operator==(const place&) const = default;
};

place placeof(HWND c) {
    RECT r{};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, GetParent(c), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::ostream& operator<<(std::ostream& out, const place& p) {
    return out << "(" << p.x << ", " << p.y << ", " << p.width << ", " << p.height << ")";
}

// The scale the tests run at: the prefix's LogPixels (96, 144 or 192 in the test runs).
int testdpi() { return display::systemdpi(); }
double factor() { return testdpi() / 96.0; }
// A figure of the table at the test's scale.
int px(int n) { return scaled(n, testdpi()); }
// Each figure of the table is rounded at the scale on its own, so a place that adds up several of
// them may be off the exact product by a pixel or two; at 96 DPI it is exact.
int slack() { return testdpi() == 96 ? 0 : 2; }

// The widest client area the tests' screen (2560 x 1600) holds at the scale, up to 1600.
int widewidth() { return std::min(1600, 2400 * 96 / testdpi()); }

struct fplace {
    double x, y, width, height;
};

// Every control the relayout table moves, where it stands for the client width W and height H and
// the left pane P (all in the window's pixels), each figure of the table times the scale s.
std::vector<std::pair<const char*, std::pair<HWND, fplace>>> expected(scripted& t, int W, int H, int P) {
    const double s = t.w.dpi() / 96.0;
    const double R = W - P;
    const double half = std::trunc((R - 255 * s) / 2);
    mainwindow& w = t.w;
    return {
        {"path box", {w.at(element::paths), {5 * s, 20 * s, P - 55 * s, 20 * s}}},
        {"browse", {w.at(element::browse), {P - 50 * s, 20 * s, 50 * s, 20 * s}}},
        {"include edit", {w.at(element::includepattern), {95 * s, 40 * s, P - 95 * s, 20 * s}}},
        {"exclude edit", {w.at(element::excludepattern), {105 * s, 60 * s, P - 105 * s, 20 * s}}},
        {"filter", {w.at(element::filter), {5 * s, 100 * s, P - 10 * s, 20 * s}}},
        {"left column", {w.at(element::leftcolumn), {5 * s, 120 * s, P - 5 * s, 20 * s}}},
        {"editor", {w.editor, {0, 140 * s, 1.0 * W, H - 140 * s}}},
        {"frame", {w.at(element::frame), {6 * s, 0, R - 125 * s, 120 * s}}},
        {"find edit", {w.at(element::findtext), {80 * s, 20 * s, half, 20 * s}}},
        {"arrow", {w.at(element::arrow), {80 * s + half, 23 * s, 20 * s, 17 * s}}},
        {"replace-with edit", {w.at(element::replacetext), {100 * s + half, 20 * s, half, 20 * s}}},
        {"replace", {w.at(element::replace), {100 * s + 2 * half, 20 * s, 30 * s, 20 * s}}},
        {"delete edit", {w.at(element::deletepattern), {116 * s, 40 * s, R - 315 * s, 20 * s}}},
        {"confirm delete", {w.at(element::confirmdelete), {R - 199 * s, 40 * s, 74 * s, 20 * s}}},
        {"skip edit", {w.at(element::skippattern), {126 * s, 60 * s, R - 325 * s, 20 * s}}},
        {"confirm skip", {w.at(element::confirmskip), {R - 199 * s, 60 * s, 74 * s, 20 * s}}},
        {"note", {w.at(element::note), {15 * s, 100 * s, R - 135 * s, 17 * s}}},
        {"reset", {w.at(element::reset), {R - 114 * s, 10 * s, 100 * s, 50 * s}}},
        {"rename", {w.at(element::rename), {R - 114 * s, 60 * s, 100 * s, 50 * s}}},
        {"right column", {w.at(element::rightcolumn), {6 * s, 120 * s, R - 15 * s, 20 * s}}},
        {"left pane", {w.left, {0, 0, 1.0 * P, 140 * s}}},
        {"right pane", {w.right, {P + 7 * s, 0, R - 7 * s, 140 * s}}},
        {"splitter", {w.split->handle, {0, 0, 1.0 * W, 140 * s}}},
    };
}

// The layout for a client area of W x H and a left pane of P, pixels at 96 DPI: the window's own
// client size and splitter position near those figures times the scale, and every control where
// the table puts it for the real ones.
// sized: whether the client area itself is W x H times the scale (false where the window system
// set it otherwise; the controls are checked against the real one).
void checklayout(scripted& t, int W, int H, int P, bool sized = true) {
    const RECT c = t.client();
    const int dpi = t.w.dpi();
    const double s = dpi / 96.0;
    const int tol = dpi == 96 ? 0 : 2;
    if (sized) {
        EXPECT_NEAR(c.right, W * s, tol);
        EXPECT_NEAR(c.bottom, H * s, tol);
        EXPECT_NEAR(t.position(), P * s, tol);
    }
    const int p = t.position();
    for (const auto& [name, e] : expected(t, c.right, c.bottom, p)) {
        const place got = placeof(e.first);
        const fplace& want = e.second;
        const bool fits = std::abs(got.x - want.x) <= tol && std::abs(got.y - want.y) <= tol &&
                          std::abs(got.width - want.width) <= tol && std::abs(got.height - want.height) <= tol;
        EXPECT_TRUE(fits) << name << " at " << W << " x " << H << " (dpi " << dpi << "): " << got << ", expected ("
                          << want.x << ", " << want.y << ", " << want.width << ", " << want.height << ")";
    }
    EXPECT_EQ(t.margin(0), scaled(30, dpi));
    EXPECT_EQ(t.margin(1), p - scaled(30, dpi));
    EXPECT_EQ(t.margin(2), scaled(5, dpi));
}

}  // namespace

TEST(win32window, startsat800x600withthetableslayout) {
    scripted t;
    const RECT c = t.client();
    EXPECT_EQ(c.right, px(800));
    EXPECT_EQ(c.bottom, px(600));
    EXPECT_EQ(t.w.dpi(), testdpi());
    checklayout(t, 800, 600, 240);
    // The table's own figures at 800 x 600, spelled out once.
    EXPECT_NEAR(placeof(t.w.at(element::findtext)).width, 152 * factor(), slack());
    EXPECT_NEAR(placeof(t.w.at(element::replace)).x, 404 * factor(), slack());
    EXPECT_NEAR(placeof(t.w.at(element::reset)).x, 446 * factor(), slack());
    EXPECT_NEAR(placeof(t.w.at(element::confirmdelete)).x, 361 * factor(), slack());
    // Centred on the primary screen, halves rounded down.
    RECT outer{};
    GetWindowRect(t.w.handle, &outer);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(outer.left, (sw - std::min<int>(sw, outer.right - outer.left)) / 2);
    EXPECT_EQ(outer.top, (sh - std::min<int>(sh, outer.bottom - outer.top)) / 2);
}

TEST(win32window, relayoutatotherwidthsandbackagain) {
    scripted t;
    // A bar never dragged: the right pane keeps 553 / 793 of the available width. (The figures of
    // a maximised window of 1600, where the test screen holds it at the scale.)
    const int wide = widewidth();
    t.resizeclient(wide, 700);
    checklayout(t, wide, 700, wide - 7 - (wide - 7) * 553 / 793);
    if (wide == 1600) {
        EXPECT_NEAR(t.margin(1), 453 * factor(), slack());
    }
    t.resizeclient(1000, 700);
    checklayout(t, 1000, 700, 1000 - 7 - (993 * 553 / 793));
    t.resizeclient(800, 600);
    checklayout(t, 800, 600, 240);
    // Minimised: the client area is 0 x 0; restored, the layout comes back as it was.
    ShowWindow(t.w.handle, SW_MINIMIZE);
    t.w.settle();
    ShowWindow(t.w.handle, SW_RESTORE);
    t.w.settle();
    checklayout(t, 800, 600, 240);
}

TEST(win32window, controlskindstextsandstates) {
    scripted t;
    mainwindow& w = t.w;
    struct row {
        HWND c;
        const wchar_t* cls;
        const char16_t* text;
    };
    const row rows[] = {
        {w.at(element::prompt), L"Static", u"请选择需操作文件(夹):"},
        {w.at(element::subfolders), L"Button", u"包括子文件夹"},
        {w.at(element::paths), L"Edit", u""},
        {w.at(element::browse), L"Button", u"浏览"},
        {w.at(element::includeon), L"Button", u"筛选：包括"},
        {w.at(element::excludeon), L"Button", u"筛选：不包括"},
        {w.at(element::filterfullpath), L"Button", u"筛选全路径"},
        {w.at(element::labelfullpath), L"Button", u"显示全路径"},
        {w.at(element::filter), L"Button", u"运用筛选选项"},
        {w.at(element::leftcolumn), L"Static", u"待重命名文件"},
        {w.at(element::frame), L"Button", u"重命名前对文件进行批量操作"},
        {w.at(element::replacelabel), L"Static", u"批量替换："},
        {w.at(element::arrow), L"Static", u" \u27a4"},
        {w.at(element::replace), L"Button", u"替换"},
        {w.at(element::deletelabel), L"Static", u"批量删除包括："},
        {w.at(element::confirmdelete), L"Button", u"确认删除"},
        {w.at(element::skiplabel), L"Static", u"批量不处理包括："},
        {w.at(element::confirmskip), L"Button", u"确认不处理"},
        {w.at(element::planfullpath), L"Button", u"显示全路径"},
        {w.at(element::note), L"Static", u"注：前处理区分字母大小写、全角半角。"},
        {w.at(element::reset), L"Button", u"重置未实施的计划"},
        {w.at(element::rename), L"Button", u"批量重命名"},
        {w.at(element::rightcolumn), L"Static", u"拟命名后的文件【可手动修改，不要删除行】"},
        {w.editor, L"Scintilla", u""},
    };
    for (const row& r : rows) {
        EXPECT_EQ(_wcsicmp(classof(r.c).c_str(), r.cls), 0) << narrow(r.text);
        EXPECT_EQ(windowtext(r.c), r.text);
        EXPECT_TRUE(IsWindowVisible(r.c) && IsWindowEnabled(r.c)) << narrow(r.text);
    }
    EXPECT_EQ(windowtext(w.handle).rfind(u"Quillory - by ", 0), 0u);
    // Kinds: self-toggling check boxes, a group box, "&" shown literally, sunken edits.
    for (const bandrow& r : bandtable) {
        if (r.kind != controlkind::checkbox) continue;
        EXPECT_EQ(GetWindowLongPtrW(w.at(r.name), GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
    }
    EXPECT_EQ(GetWindowLongPtrW(w.at(element::frame), GWL_STYLE) & BS_TYPEMASK, BS_GROUPBOX);
    EXPECT_TRUE(GetWindowLongPtrW(w.at(element::prompt), GWL_STYLE) & SS_NOPREFIX);
    const std::initializer_list<HWND> sunken = {w.at(element::paths),       w.at(element::includepattern), w.at(element::excludepattern),
                                                w.at(element::findtext),    w.at(element::replacetext),    w.at(element::deletepattern),
                                                w.at(element::skippattern), w.editor};
    for (HWND e : sunken) EXPECT_TRUE(GetWindowLongPtrW(e, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_TRUE(GetWindowLongPtrW(w.at(element::paths), GWL_STYLE) & ES_MULTILINE);
    EXPECT_FALSE(GetWindowLongPtrW(w.at(element::findtext), GWL_STYLE) & ES_MULTILINE);
    EXPECT_EQ(GetWindowLongPtrW(w.handle, GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    // Start states: only the two full-path boxes are ticked; the host reads the real boxes.
    EXPECT_TRUE(t.ui.ticked(control::labelfullpath));
    EXPECT_TRUE(t.ui.ticked(control::planfullpath));
    EXPECT_FALSE(t.ui.ticked(control::subfolders));
    t.click(w.at(element::subfolders));
    EXPECT_TRUE(t.ui.ticked(control::subfolders));
    SetWindowTextW(w.at(element::deletepattern), L"旧\\d+");
    EXPECT_EQ(t.ui.text(control::deletepattern), u"旧\\d+");
    EXPECT_EQ(t.ui.text(control::skippattern), u"");
    // Ticking a box or typing does nothing at once.
    EXPECT_TRUE(t.questions.empty());
    EXPECT_TRUE(t.notices.empty());
}

TEST(win32window, tooltipsonthefourcontrols) {
    scripted t;
    const std::u16string droptip = u"也可将文件(夹)拖放到下面的文本框中";
    const std::pair<HWND, std::u16string> tips[] = {
        {t.w.at(element::prompt), droptip},
        {t.w.at(element::paths), droptip},
        {t.w.at(element::includepattern), u"输入只筛选文字或规范，支持正则表达式"},
        {t.w.at(element::excludepattern), u"输入不筛选文字或规范，支持正则表达式"},
    };
    EXPECT_EQ(SendMessageW(t.w.tips, TTM_GETTOOLCOUNT, 0, 0), 4);
    EXPECT_TRUE(GetWindowLongPtrW(t.w.tips, GWL_STYLE) & TTS_ALWAYSTIP);
    EXPECT_FALSE(GetWindowLongPtrW(t.w.tips, GWL_STYLE) & TTS_BALLOON);
    for (const auto& [c, text] : tips) {
        wchar_t buffer[256] = {};
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.hwnd = GetParent(c);
        tool.uId = reinterpret_cast<UINT_PTR>(c);
        tool.lpszText = buffer;
        SendMessageW(t.w.tips, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
        EXPECT_EQ(u16(buffer), text);
    }
}

TEST(win32window, editorconfiguration) {
    scripted t;
    char font[64] = {};
    t.sci(SCI_STYLEGETFONT, STYLE_DEFAULT, reinterpret_cast<LPARAM>(font));
    EXPECT_EQ(std::string(font), narrow(u16(planeditor::editorface())));
    EXPECT_EQ(t.sci(SCI_GETCODEPAGE), SC_CP_UTF8);
    EXPECT_EQ(t.sci(SCI_STYLEGETSIZE, STYLE_DEFAULT), 9);
    const std::pair<int, int> types[] = {{0, SC_MARGIN_NUMBER}, {1, SC_MARGIN_TEXT}, {2, SC_MARGIN_SYMBOL}};
    for (const auto& [m, type] : types) EXPECT_EQ(t.sci(SCI_GETMARGINTYPEN, static_cast<WPARAM>(m)), type);
    EXPECT_EQ(static_cast<unsigned>(t.sci(SCI_GETMARGINMASKN, 1)), static_cast<unsigned>(SC_MASK_FOLDERS));
    // The thin strip also shows the marks of the plan's check.
    EXPECT_EQ(static_cast<unsigned>(t.sci(SCI_GETMARGINMASKN, 2)), static_cast<unsigned>(SC_MASK_FOLDERS | (1u << 20) | (1u << 21)));
    EXPECT_EQ(t.sci(SCI_GETMARGINSENSITIVEN, 1), 1);
    EXPECT_EQ(t.sci(SCI_GETMARGINSENSITIVEN, 0), 0);
    EXPECT_EQ(t.sci(SCI_STYLEGETBACK, STYLE_DEFAULT), 255 | (255 << 8) | (235 << 16));
    EXPECT_EQ(t.sci(SCI_STYLEGETBACK, STYLE_LINENUMBER), 172 | (212 << 8) | (204 << 16));
    EXPECT_EQ(t.sci(SCI_STYLEGETBACK, 1), 228 | (255 << 8) | (255 << 16));
    EXPECT_EQ(t.sci(SCI_GETLINECOUNT), 1);
    EXPECT_EQ(t.margin(1), px(240) - px(30));
}

TEST(win32window, minimumtrackingsize) {
    scripted t;
    MINMAXINFO info{};
    info.ptMaxTrackSize = {12345, 6789};
    SendMessageW(t.w.handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    const int framex = display::metric(SM_CXFRAME, testdpi()), framey = display::metric(SM_CYFRAME, testdpi());
    EXPECT_EQ(info.ptMinTrackSize.x, px(800) + 2 * framex);
    EXPECT_EQ(info.ptMinTrackSize.y, px(600) + 2 * framey);
    EXPECT_EQ(info.ptMaxTrackSize.x, 12345);  // nothing else is changed
    // The panes see the callback too, but only the main window's minimum matters to the system.
    RECT r{};
    GetWindowRect(t.w.handle, &r);
    SetWindowPos(t.w.handle, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    t.w.settle();
    GetWindowRect(t.w.handle, &r);
    EXPECT_GE(r.right - r.left, px(800) + 2 * framex);
}

TEST(win32window, draggingthebar) {
    scripted t;
    struct row {
        int to, position;
    };
    // Far left stops at 240; far right where the right pane would get narrower than 420.
    const row rows[] = {{300, 300}, {0, 240}, {700, 800 - 7 - 420}, {260, 260}};
    for (const row& r : rows) {
        t.drag(px(r.to));
        checklayout(t, 800, 600, r.position);
    }
    // After a drag the right pane's share is kept on resizing.
    const int wide = widewidth();
    t.resizeclient(wide, 600);
    checklayout(t, wide, 600, wide - 7 - static_cast<int>((wide - 7) / (793.0 / 533)));
}

TEST(win32window, dropsonthethreetargetsasthesystemdeliversthem) {
    scripted t;
    scratch tree;
    const std::wstring a = tree.file(L"甲.txt"), b = tree.folder(L"乙"), c = tree.file(L"c.dat");
    const std::u16string list = u16(a) + u"\n" + u16(b) + u"\n" + u16(c);
    for (HWND target : {t.w.at(element::prompt), t.w.at(element::paths), t.w.editor}) {
        t.seteditortext("edited");
        t.drop(target, {a, b, c});
        EXPECT_EQ(t.w.lastpaths, list);
        // The path box shows one path per line.
        EXPECT_EQ(t.pathboxtext(), u16(a) + u"\r\n" + u16(b) + u"\r\n" + u16(c));
        ASSERT_EQ(t.s.showlist.size(), 3u);
        EXPECT_EQ(t.editortext(), plat::toutf8(plantextof(t.s.showlist, true)));
        EXPECT_EQ(t.sci(SCI_GETLINECOUNT), 3);
    }
    // A drop that carries no path changes nothing.
    t.seteditortext("kept");
    t.drop(t.w.at(element::prompt), {});
    EXPECT_EQ(t.w.lastpaths, list);
    EXPECT_EQ(t.editortext(), "kept");
    EXPECT_TRUE(t.notices.empty());
}

TEST(win32window, browsingtakesthechosenfolder) {
    scripted t;
    scratch tree;
    tree.file(L"one.txt");
    tree.file(L"two.txt");
    // Cancelled: nothing changes and nothing is shown.
    t.click(t.w.at(element::browse));
    EXPECT_EQ(t.chooserruns, 1);
    EXPECT_EQ(t.w.lastpaths, u"");
    EXPECT_TRUE(t.s.filelist.empty());
    // The chooser appends a backslash; collection gets the path without it.
    t.click(t.w.at(element::subfolders));
    t.chosen = u16(tree.root) + u"\\";
    t.click(t.w.at(element::browse));
    EXPECT_EQ(t.w.lastpaths, u16(tree.root));
    EXPECT_EQ(t.pathboxtext(), u16(tree.root));
    EXPECT_EQ(t.s.showlist.size(), 3u);
    // The root of a drive is the drive letter and colon alone.
    EXPECT_EQ(stripfolder(u"D:\\"), u"D:");
    EXPECT_EQ(stripfolder(u"D:\\photos\\"), u"D:\\photos");
}

// The path box scrolls a long path sideways with the cursor without a horizontal bar, which in a
// box one line high would cover the path; a list of several paths has a vertical bar, one path none.
TEST(win32window, thepathboxscrollsalongpathwithoutabar) {
    scripted t;
    scratch tree;
    const std::wstring longname(120, L'x');
    const std::wstring one = tree.file(longname + L"1.txt");
    const std::wstring two = tree.file(longname + L"2.txt");
    const HWND box = t.w.at(element::paths);
    const auto bars = [box] {
        const LONG_PTR style = GetWindowLongPtrW(box, GWL_STYLE);
        return std::pair((style & WS_HSCROLL) != 0, (style & WS_VSCROLL) != 0);
    };
    t.drop(box, {one});
    EXPECT_EQ(bars(), std::pair(false, false));
    // The caret at the end brings the path's end into view: its first character has left it.
    SendMessageW(box, EM_SETSEL, 0x7fffffff, 0x7fffffff);
    SendMessageW(box, EM_SCROLLCARET, 0, 0);
    EXPECT_LT(static_cast<short>(LOWORD(SendMessageW(box, EM_POSFROMCHAR, 0, 0))), 0);
    t.drop(box, {one, two});
    EXPECT_EQ(bars(), std::pair(false, true));
    t.drop(box, {two});
    EXPECT_EQ(bars(), std::pair(false, false));
}

TEST(win32window, resetasksandanswersnokeepstheplan) {
    scripted t;
    scratch tree;
    tree.file(L"a.txt");
    t.drop(t.w.at(element::paths), {tree.root});
    const std::string rendered = t.editortext();
    t.seteditortext("hand edit");
    t.click(t.w.at(element::reset));
    ASSERT_EQ(t.questions.size(), 1u);
    EXPECT_EQ(t.questions[0], u"提示|您确定要重置各项未实施的操作吗？");
    EXPECT_EQ(t.editortext(), "hand edit");
    t.answers.push_back(true);
    t.click(t.w.at(element::reset));
    EXPECT_EQ(t.editortext(), rendered);
}

TEST(win32window, renamesanddeletionsthroughthebuttons) {
    scripted t;
    scratch tree;
    tree.file(L"old1.txt");
    tree.file(L"old2.txt");
    tree.file(L"gone.txt");
    t.click(t.w.at(element::subfolders));
    t.drop(t.w.editor, {tree.root});
    ASSERT_EQ(t.s.showlist.size(), 4u);
    // Mark one line for deletion through its edit and button, rename another by hand.
    SetWindowTextW(t.w.at(element::deletepattern), L"gone");
    t.click(t.w.at(element::confirmdelete));
    std::string plan = t.editortext();
    const std::string old2 = narrow(u16(tree.root)) + "\\old2.txt";
    plan.replace(plan.find(old2), old2.size(), narrow(u16(tree.root)) + "\\new2.txt");
    t.seteditortext(plan);
    // Answering No touches nothing.
    t.click(t.w.at(element::rename));
    ASSERT_EQ(t.questions.size(), 1u);
    EXPECT_EQ(t.questions[0],
              u"提示|即将执行重命名操作，操作后的相关文件将按【右侧修改后的文件名】对左侧文件进行命名操作。\r\n是否继续？");
    EXPECT_TRUE(tree.exists(L"old2.txt"));
    t.answers = {true, false};
    t.click(t.w.at(element::rename));
    EXPECT_TRUE(tree.exists(L"new2.txt"));
    EXPECT_FALSE(tree.exists(L"old2.txt"));
    EXPECT_FALSE(tree.exists(L"gone.txt"));
    EXPECT_TRUE(tree.exists(L"old1.txt"));
    ASSERT_EQ(t.questions.size(), 3u);
    EXPECT_EQ(t.questions[2].rfind(u"重命名结果|", 0), 0u);
    EXPECT_EQ(t.s.showlist.size(), 3u);
    // The deleted item went into "deletefiles" beside the program.
    std::wstring beside = wide(plat::exepath());
    beside.resize(beside.find_last_of(L'\\') + 1);
    const std::wstring moved = beside + L"deletefiles\\gone.txt";
    EXPECT_NE(GetFileAttributesW(moved.c_str()), INVALID_FILE_ATTRIBUTES);
    DeleteFileW(moved.c_str());
}

TEST(win32window, commandsbeforeanythingwascollected) {
    scripted t;
    // Filter, replace and rename report the empty list; marking shows nothing; only rename asks.
    t.click(t.w.at(element::filter));
    const std::size_t fromfilter = t.notices.size();
    EXPECT_GE(fromfilter, 1u);
    t.click(t.w.at(element::replace));
    const std::size_t fromreplace = t.notices.size();
    EXPECT_GT(fromreplace, fromfilter);
    t.click(t.w.at(element::confirmdelete));
    t.click(t.w.at(element::confirmskip));
    EXPECT_EQ(t.notices.size(), fromreplace);
    EXPECT_TRUE(t.questions.empty());
}

TEST(win32window, rightclickopensnothingandclosingendstheloop) {
    scripted t;
    t.seteditortext("line");
    SendMessageW(t.w.editor, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(100, 5));
    EXPECT_EQ(t.w.queue.size(), 1u);
    EXPECT_EQ(t.w.queue.front().from, origin::editor);
    SendMessageW(t.w.editor, WM_RBUTTONUP, 0, MAKELPARAM(100, 5));
    EXPECT_TRUE(t.w.settle());
    EXPECT_EQ(FindWindowW(L"#32768", nullptr), nullptr);  // no context menu
    EXPECT_EQ(t.editortext(), "line");
    // Closing asks nothing; the loop ends after the close event, and the window is not destroyed
    // behind the program's back.
    PostMessageW(t.w.handle, WM_CLOSE, 0, 0);
    EXPECT_FALSE(t.w.settle());
    EXPECT_TRUE(IsWindow(t.w.handle));
    EXPECT_TRUE(t.questions.empty());
}

TEST(win32window, progresswindowcomesafterhalfasecondandstopsonrequest) {
    scripted t;
    progresswindow& view = t.ui.view;
    // A short command shows nothing.
    EXPECT_FALSE(t.ui.progress(stage::apply, 0, 10));
    EXPECT_EQ(view.handle, nullptr);
    Sleep(progresswindow::delay + 100);
    EXPECT_FALSE(t.ui.progress(stage::apply, 4, 10));
    ASSERT_NE(view.handle, nullptr);
    EXPECT_TRUE(IsWindowVisible(view.handle));
    EXPECT_EQ(GetWindow(view.handle, GW_OWNER), t.w.handle);
    EXPECT_EQ(windowtext(view.handle), u"请稍候");
    EXPECT_EQ(windowtext(view.what), u"正在重命名…");
    EXPECT_EQ(windowtext(view.counts), u"已处理 4 / 10 项");
    EXPECT_EQ(SendMessageW(view.bar, PBM_GETPOS, 0, 0), 400);
    // The main window takes no input while it shows.
    EXPECT_FALSE(IsWindowEnabled(t.w.handle));
    // Stop is remembered and answered at the next report.
    SendMessageW(view.stopbutton, BM_CLICK, 0, 0);
    EXPECT_EQ(windowtext(view.stopbutton), u"正在停止…");
    EXPECT_FALSE(IsWindowEnabled(view.stopbutton));
    Sleep(progresswindow::repaint + 10);
    EXPECT_TRUE(t.ui.progress(stage::apply, 5, 10));
    // The summary box of the command comes alone, with the main window usable again.
    t.ui.notice(u"done");
    EXPECT_EQ(view.handle, nullptr);
    EXPECT_TRUE(IsWindowEnabled(t.w.handle));
    ASSERT_EQ(t.notices.size(), 1u);

    // While the editor is being written nothing can be stopped; an unknown total counts what was found.
    t.ui.progress(stage::collect, 0, 0);
    Sleep(progresswindow::delay + 100);
    t.ui.progress(stage::collect, 1234, 0);
    EXPECT_EQ(windowtext(view.counts), u"已找到 1234 项");
    EXPECT_TRUE(IsWindowEnabled(view.stopbutton));
    Sleep(progresswindow::repaint + 10);
    t.ui.progress(stage::render, 10, 100);
    EXPECT_FALSE(IsWindowEnabled(view.stopbutton));
    SendMessageW(view.handle, WM_CLOSE, 0, 0);
    Sleep(progresswindow::repaint + 10);
    EXPECT_FALSE(t.ui.progress(stage::render, 20, 100));
    t.ui.endprogress();
    EXPECT_EQ(view.handle, nullptr);
    EXPECT_TRUE(IsWindowEnabled(t.w.handle));
}

// The system menu's "撤销上次批量重命名" and Ctrl+Shift+R in the plan editor load the last batch's
// undo plan; with edits not yet applied the key asks first, and No keeps them.
TEST(win32window, thesystemmenuandtheundokeyloadtheundoplan) {
    scripted t;
    scratch tree;
    tree.file(L"a.txt");
    t.s.journalfolder = u16(tree.root) + u"\\journal";
    t.drop(t.w.at(element::paths), {tree.root + L"\\a.txt"});
    const std::string before = narrow(u16(tree.root)) + "\\a.txt";
    ASSERT_EQ(t.editortext(), before);
    t.seteditortext(narrow(u16(tree.root)) + "\\b.txt");
    t.answers = {true, false};
    t.click(t.w.at(element::rename));
    ASSERT_TRUE(tree.exists(L"b.txt"));

    const HMENU system = GetSystemMenu(t.w.handle, FALSE);
    const int last = GetMenuItemCount(system) - 1;
    wchar_t text[64] = {};
    GetMenuStringW(system, UINT(last), text, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(text), L"撤销上次批量重命名\tCtrl+Shift+R");
    SendMessageW(t.w.handle, WM_SYSCOMMAND, GetMenuItemID(system, last), 0);
    t.w.settle();
    EXPECT_EQ(t.editortext(), before);
    ASSERT_EQ(t.s.showlist.size(), 1u);
    EXPECT_EQ(t.s.showlist[0].url, u16(tree.root) + u"\\b.txt");

    // The key as the system delivers it to the focused editor, Ctrl and Shift held.
    const auto press = [&t] {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_CONTROL] = keys[VK_SHIFT] = 0x80;
        SetKeyboardState(keys);
        SetFocus(t.w.editor);
        PostMessageW(t.w.editor, WM_KEYDOWN, 'R', 1);
        t.w.settle();
        keys[VK_CONTROL] = keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
    };
    t.seteditortext("hand edit");
    const std::size_t asked = t.questions.size();
    t.answers = {false};
    press();
    ASSERT_EQ(t.questions.size(), asked + 1);
    EXPECT_EQ(t.editortext(), "hand edit");
    t.answers = {true};
    press();
    EXPECT_EQ(t.editortext(), before);
}

TEST(win32window, pathsonthecommandlinearetakenasadrop) {
    scratch tree;
    const std::wstring spaced = tree.folder(L"with space");
    tree.file(L"with space\\inner.txt");
    const std::wstring plain = tree.file(L"plain.txt");
    // As Explorer starts it for items dropped onto its icon: each path quoted; the second one
    // relative to the current folder, as from a shortcut or a console.
    const std::wstring exe = programpath();
    std::wstring line = L"\"" + exe + L"\" \"" + spaced + L"\" plain.txt";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, tree.root.c_str(), &start, &process))
        << GetLastError();
    found f{process.dwProcessId};
    HWND editor = nullptr, paths = nullptr;
    std::u16string plan;
    for (int i = 0; i < 300 && plan.empty(); ++i) {
        Sleep(100);
        if (!f.window) EnumWindows(findwindow, reinterpret_cast<LPARAM>(&f));
        if (!f.window) continue;
        editor = FindWindowExW(f.window, nullptr, L"Scintilla", nullptr);
        if (editor) plan = textof(editor);
    }
    ASSERT_NE(f.window, nullptr);
    // The plan of both items, full paths on the right (the start state), in sorted order.
    EXPECT_EQ(plan, u16(plain) + u"\n" + u16(spaced));
    // The path box shows them in the order given, each whole, as a drop's paths are.
    EnumChildWindows(
        f.window,
        [](HWND c, LPARAM data) {
            if (classof(c) == L"Edit" && (GetWindowLongPtrW(c, GWL_STYLE) & ES_MULTILINE)) {
                *reinterpret_cast<HWND*>(data) = c;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&paths));
    ASSERT_NE(paths, nullptr);
    EXPECT_EQ(textof(paths), u16(spaced) + u"\r\n" + u16(plain));
    PostMessageW(f.window, WM_CLOSE, 0, 0);
    const DWORD waited = WaitForSingleObject(process.hProcess, 20000);
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    // A box left open (the notice of an empty list) keeps it running: it must not outlive the test.
    if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

namespace {
// The bytes of one resource of a module loaded as data.
std::string resourcebytes(HMODULE module, const wchar_t* type, const wchar_t* name) {
    HRSRC found = FindResourceW(module, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const auto* data = static_cast<const char*>(LockResource(loaded));
    return data ? std::string(data, SizeofResource(module, found)) : std::string();
}

// What the .ico's group tells of each image: its width (0 stands for 256).
#pragma pack(push, 2)
struct groupentry {
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)
}  // namespace

TEST(win32window, theprogramcarriesmanifesticonandversion) {
    const std::wstring exe = programpath();
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module, nullptr) << GetLastError();
    // The manifest that the process starts with.
    const std::string manifest = resourcebytes(module, MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
    for (const char* entry : {
             "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
             "<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>",
             "<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>",
             "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>",
             "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
             "<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>",
         })
        EXPECT_NE(manifest.find(entry), std::string::npos) << entry;
    // The icon: one image for each size of 16 to 256 pixels.
    const std::string group = resourcebytes(module, MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(1));
    ASSERT_GE(group.size(), 6u);
    const auto count = *reinterpret_cast<const WORD*>(group.data() + 4);
    ASSERT_EQ(group.size(), 6 + count * sizeof(groupentry));
    std::vector<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        const auto* e = reinterpret_cast<const groupentry*>(group.data() + 6 + i * sizeof(groupentry));
        sizes.push_back(e->width == 0 ? 256 : e->width);
        EXPECT_EQ(e->bits, 32);
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 256}));
    FreeLibrary(module);
    // The version information, as Explorer's properties show it.
    DWORD ignored = 0;
    std::vector<char> info(GetFileVersionInfoSizeW(exe.c_str(), &ignored));
    ASSERT_FALSE(info.empty());
    ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, static_cast<DWORD>(info.size()), info.data()));
    const auto value = [&](const wchar_t* name) {
        wchar_t* text = nullptr;
        UINT length = 0;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\000004b0\\") + name;
        if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length) || !text) return std::u16string();
        return u16(text);
    };
    EXPECT_EQ(value(L"ProductName"), u"Quillory");
    EXPECT_EQ(value(L"ProductVersion"), u16(QUILLORY_VERSION));
    EXPECT_EQ(value(L"FileVersion"), u16(QUILLORY_VERSION));
    EXPECT_FALSE(value(L"FileDescription").empty());
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwProductVersionMS, static_cast<DWORD>((QUILLORY_MAJOR << 16) | QUILLORY_MINOR));
}

namespace {
// The height of the font a control was given.
int fontheight(HWND control) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font, &font);
    return std::abs(font.lfHeight);
}

int messagefontheight(int dpi) {
    LOGFONTW font{};
    display::messagefont(font, dpi);
    return std::abs(font.lfHeight);
}
}  // namespace

TEST(win32window, movingtoascreenofanotherscalelaysoutagain) {
    scripted t;
    t.drag(px(300));
    const int from = t.w.dpi();
    EXPECT_EQ(fontheight(t.w.at(element::browse)), messagefontheight(from));
    for (const int to : {from == 144 ? 192 : 144, from}) {
        // The rectangle Windows suggests: the same corner, the same client area in pixels at 96 DPI.
        // (Wine draws the caption and frame at the system's scale whatever the window's, so they are
        // taken as they are.)
        RECT outer{};
        GetWindowRect(t.w.handle, &outer);
        const RECT client = t.client();
        const RECT suggested{outer.left, outer.top, outer.right - client.right + scaled(800, to),
                             outer.bottom - client.bottom + scaled(600, to)};
        SendMessageW(t.w.handle, WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
        t.w.settle();
        EXPECT_EQ(t.w.dpi(), to);
        GetWindowRect(t.w.handle, &outer);
        EXPECT_EQ(outer.left, suggested.left);
        EXPECT_EQ(outer.top, suggested.top);
        // The new minimum counts the frame at the new scale, which Wine does not draw so: the
        // window may come out a few pixels larger than suggested, never smaller.
        EXPECT_GE(outer.right - outer.left, suggested.right - suggested.left);
        EXPECT_GE(outer.bottom - outer.top, suggested.bottom - suggested.top);
        EXPECT_LE(outer.right - outer.left, suggested.right - suggested.left + 2 * display::metric(SM_CXFRAME, to));
        // The bar keeps its share, every control and margin follows at the new scale.
        const RECT now = t.client();
        EXPECT_NEAR(t.position(), 300.0 * now.right / scaled(800, to) * to / 96, 2);
        checklayout(t, 800, 600, 300, false);
        for (const bandrow& r : bandtable) EXPECT_EQ(fontheight(t.w.at(r.name)), messagefontheight(to));
        MINMAXINFO info{};
        SendMessageW(t.w.handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_EQ(info.ptMinTrackSize.x, scaled(800, to) + 2 * display::metric(SM_CXFRAME, to));
    }
}

// The arrow between the find and the replace box is drawn in a font that has its glyph: the
// message font where it has one, else a symbol font of the same size. A CJK font such as a Chinese
// system's message font has none (under Wine: Noto Sans CJK; Wine answers for "Segoe UI Symbol"
// with a font of its own that has it).
TEST(win32window, thearrowsfonthasitsglyph) {
    scripted t;
    const HWND arrow = t.w.at(element::arrow);
    const auto fontof = [](HWND c) { return reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0)); };
    EXPECT_TRUE(display::hasglyphs(fontof(arrow), L" \u27a4"));
    EXPECT_EQ(fontheight(arrow), messagefontheight(t.w.dpi()));
    // The Chinese labels keep the message font.
    EXPECT_EQ(fontof(t.w.at(element::replacelabel)), fontof(t.w.at(element::browse)));

    LOGFONTW cjk{};
    display::messagefont(cjk, 96);
    const std::wstring face = planeditor::faceresolves(L"Noto Sans CJK SC") ? L"Noto Sans CJK SC" : L"Microsoft YaHei UI";
    if (!planeditor::faceresolves(face)) GTEST_SKIP() << "no CJK font here";
    face.copy(cjk.lfFaceName, face.size());
    cjk.lfFaceName[face.size()] = L'\0';
    const HFONT base = CreateFontIndirectW(&cjk);
    const bool lacks = !display::hasglyphs(base, L" \u27a4");
    EXPECT_TRUE(display::hasglyphs(base, L"批量替换："));
    DeleteObject(base);
    const HFONT symbols = display::glyphfont(cjk, L" \u27a4");
    if (lacks) {
        ASSERT_NE(symbols, nullptr);
        EXPECT_TRUE(display::hasglyphs(symbols, L" \u27a4"));
        LOGFONTW got{};
        GetObjectW(symbols, sizeof got, &got);
        EXPECT_EQ(got.lfHeight, cjk.lfHeight);
        EXPECT_EQ(got.lfWeight, cjk.lfWeight);
    } else {
        EXPECT_EQ(symbols, nullptr);
    }
    if (symbols) DeleteObject(symbols);
}

// While the plan and its labels are written the editor's drawing is held, so that a label costs
// no call to the window system (the Win32 port would ask for a redraw of each line), and the
// editor is drawn once at the end, with every label; runs of changes nest.
TEST(win32window, theplanisdrawnonceafteritslabels) {
    scripted t;
    scratch tree;
    for (int i = 0; i < 300; ++i) tree.file(L"f" + std::to_wstring(i) + L".txt");
    const auto drawn = [&] { return (GetWindowLongPtrW(t.w.editor, GWL_STYLE) & WS_VISIBLE) != 0; };
    std::vector<bool> heard;
    t.s.progressstep = 50;
    t.ui.progressbox = [&](stage step, std::size_t, std::size_t) {
        if (step == stage::render) heard.push_back(drawn());
        return false;
    };
    t.click(t.w.at(element::subfolders));
    t.drop(t.w.at(element::paths), {tree.root});
    t.w.settle();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(std::count(heard.begin(), heard.end(), true), 0);
    EXPECT_TRUE(drawn());
    EXPECT_TRUE(IsWindowVisible(t.w.editor));
    EXPECT_EQ(t.sci(SCI_GETLINECOUNT), 301);
    std::string label(512, '\0');
    label.resize(static_cast<std::size_t>(t.sci(SCI_MARGINGETTEXT, 300, reinterpret_cast<LPARAM>(label.data()))));
    EXPECT_EQ(label.substr(0, 3), "[F]");
    RECT pending{};
    EXPECT_FALSE(GetUpdateRect(t.w.editor, &pending, FALSE));
    // Nested runs: held until the outer one ends.
    t.ui.editing(true);
    t.ui.editing(true);
    t.ui.editing(false);
    EXPECT_FALSE(drawn());
    t.ui.editing(false);
    EXPECT_TRUE(drawn());
}

// The progress window moved to a screen of another scale takes the place and size Windows
// suggests, with its controls and font at the new scale.
TEST(win32window, theprogresswindowfollowsascreenofanotherscale) {
    scripted t;
    progresswindow& view = t.ui.view;
    t.ui.progress(stage::apply, 0, 10);
    Sleep(progresswindow::delay + 100);
    t.ui.progress(stage::apply, 4, 10);
    ASSERT_NE(view.handle, nullptr);
    const int from = t.w.dpi();
    for (const int to : {from == 144 ? 192 : 144, from}) {
        RECT outer{};
        GetWindowRect(view.handle, &outer);
        const RECT suggested{outer.left + 10, outer.top + 10, outer.left + 10 + scaled(400, to), outer.top + 10 + scaled(170, to)};
        SendMessageW(view.handle, WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
        GetWindowRect(view.handle, &outer);
        EXPECT_EQ(outer.left, suggested.left);
        EXPECT_EQ(outer.top, suggested.top);
        EXPECT_EQ(outer.right - outer.left, suggested.right - suggested.left);
        EXPECT_EQ(outer.bottom - outer.top, suggested.bottom - suggested.top);
        RECT button{};
        GetWindowRect(view.stopbutton, &button);
        MapWindowPoints(nullptr, view.handle, reinterpret_cast<POINT*>(&button), 2);
        EXPECT_EQ(button.left, scaled(268, to));
        EXPECT_EQ(button.right - button.left, scaled(100, to));
        EXPECT_EQ(button.bottom - button.top, scaled(28, to));
        for (HWND c : {view.what, view.counts, view.stopbutton}) EXPECT_EQ(fontheight(c), messagefontheight(to));
    }
    t.ui.endprogress();
}

TEST(win32window, ctrlaselectsthewholetextofeveryedit) {
    scripted t;
    mainwindow& w = t.w;
    const std::pair<HWND, const wchar_t*> edits[] = {
        {w.at(element::paths), L"C:\\one\r\nC:\\two"}, {w.at(element::includepattern), L"\\.jpg$"}, {w.at(element::excludepattern), L"tmp"},
        {w.at(element::findtext), L"IMG_"},            {w.at(element::replacetext), L"holiday-"},  {w.at(element::deletepattern), L"旧"},
        {w.at(element::skippattern), L"keep"},
    };
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    const auto press = [&](HWND target, bool control) {
        BYTE held[256];
        std::copy(std::begin(keys), std::end(keys), held);
        held[VK_CONTROL] = control ? 0x80 : 0;
        SetKeyboardState(held);
        PostMessageW(target, WM_KEYDOWN, 'A', 1);
        PostMessageW(target, WM_KEYUP, 'A', 0xC0000001);
        w.settle();
        SetKeyboardState(keys);
    };
    for (const auto& [edit, text] : edits) {
        SetWindowTextW(edit, text);
        SetFocus(edit);
        SendMessageW(edit, EM_SETSEL, 2, 2);
        press(edit, true);
        DWORD start = 1, end = 0;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u) << narrow(u16(text));
        EXPECT_EQ(end, static_cast<DWORD>(GetWindowTextLengthW(edit))) << narrow(u16(text));
        EXPECT_EQ(windowtext(edit), u16(text));  // nothing typed, nothing replaced
    }
    // A plain "a" is typed as ever.
    SetWindowTextW(w.at(element::findtext), L"");
    SetFocus(w.at(element::findtext));
    press(w.at(element::findtext), false);
    EXPECT_EQ(windowtext(w.at(element::findtext)), u"a");
    // The plan editor selects all of itself.
    t.seteditortext("one\ntwo");
    SetFocus(w.editor);
    press(w.editor, true);
    EXPECT_EQ(t.sci(SCI_GETSELECTIONSTART), 0);
    EXPECT_EQ(t.sci(SCI_GETSELECTIONEND), 7);
}

TEST(win32window, theeditorsfacebywhatthesystemsfontsknow) {
    // A Chinese system knows "宋体"; another knows the same font only as "SimSun"; one without it
    // gets the message font's face.
    const std::wstring message = L"Segoe UI";
    const struct {
        std::vector<std::wstring> known;
        std::wstring face;
    } rows[] = {
        {{L"宋体", L"SimSun"}, L"宋体"},
        {{L"SimSun"}, L"SimSun"},
        {{}, message},
        {{L"宋体"}, L"宋体"},
    };
    for (const auto& r : rows) {
        const auto resolves = [&](const std::wstring& face) { return std::find(r.known.begin(), r.known.end(), face) != r.known.end(); };
        EXPECT_EQ(planeditor::chooseface(resolves, message), r.face);
    }
    // The real lookup: the chosen face is one the fonts give under that name, or the message
    // font's when neither name is known.
    const std::wstring chosen = planeditor::editorface();
    const bool either = planeditor::faceresolves(L"宋体") || planeditor::faceresolves(L"SimSun");
    LOGFONTW font{};
    display::messagefont(font, 96);
    if (either) {
        EXPECT_TRUE(planeditor::faceresolves(chosen)) << narrow(u16(chosen));
    } else {
        EXPECT_EQ(chosen, std::wstring(font.lfFaceName));
    }
    EXPECT_FALSE(planeditor::faceresolves(L"No Such Face Anywhere"));
}

namespace {
// Wine learns the names its fonts answer to from this table when a process starts; a name given a
// real font here is a face the font system knows, as an installed font's names are on Windows.
constexpr wchar_t replacements[] = L"Software\\Wine\\Fonts\\Replacements";

void knowface(const wchar_t* face, bool known) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, replacements, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS) return;
    if (known) {
        const wchar_t real[] = L"Noto Sans CJK SC";
        RegSetValueExW(key, face, 0, REG_SZ, reinterpret_cast<const BYTE*>(real), sizeof real);
    } else {
        RegDeleteValueW(key, face);
    }
    RegCloseKey(key);
}

// The face a fresh process of these tests chooses for the plan editor.
std::wstring faceinfreshprocess() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring report = std::wstring(temp) + L"quillory-face-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    DeleteFileW(report.c_str());
    SetEnvironmentVariableW(L"QUILLORY_FACE_REPORT", report.c_str());
    std::wstring line = L"\"" + std::wstring(self) + L"\" --gtest_filter=win32window.reportstheeditorsface";
    STARTUPINFOW start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process);
    SetEnvironmentVariableW(L"QUILLORY_FACE_REPORT", nullptr);
    if (!started) return L"(not started)";
    WaitForSingleObject(process.hProcess, 60000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::wstring face;
    HANDLE h = CreateFileW(report.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return L"(no report)";
    wchar_t buffer[LF_FACESIZE] = {};
    DWORD bytes = 0;
    ReadFile(h, buffer, sizeof buffer - sizeof(wchar_t), &bytes, nullptr);
    CloseHandle(h);
    DeleteFileW(report.c_str());
    return std::wstring(buffer, bytes / sizeof(wchar_t));
}
}  // namespace

// Run by the test below in a process of its own.
TEST(win32window, reportstheeditorsface) {
    wchar_t report[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"QUILLORY_FACE_REPORT", report, MAX_PATH)) GTEST_SKIP() << "started by theeditorsfaceonthreesystems";
    const std::wstring face = planeditor::editorface();
    HANDLE h = CreateFileW(report, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, face.data(), static_cast<DWORD>(face.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(h);
}

TEST(win32window, theeditorsfaceonthreesystems) {
    if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        GTEST_SKIP() << "which names the fonts answer to is the system's own on Windows; under Wine the test sets them";
    LOGFONTW message{};
    display::messagefont(message, 96);
    // A Chinese system knows the font by both names, one of another language by its English name
    // only, and a system without it by neither.
    const struct {
        bool chinese, english;
        std::wstring face;
    } systems[] = {
        {true, true, L"宋体"},
        {false, true, L"SimSun"},
        {false, false, message.lfFaceName},
    };
    for (const auto& system : systems) {
        knowface(L"宋体", system.chinese);
        knowface(L"SimSun", system.english);
        EXPECT_EQ(faceinfreshprocess(), system.face) << system.chinese << system.english;
    }
    knowface(L"宋体", false);
    knowface(L"SimSun", false);
}
