// The Win32 window through its real controls under the window system: places and sizes against the
// relayout table, texts, states and tooltips, the splitter dragged with the mouse's messages, the
// minimum size, buttons pressed with BM_CLICK, boxes answered by the test, drops delivered as the
// shell delivers them, right-clicks, the folder chooser's answer and closing.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shlobj.h>

#include <deque>
#include <string>
#include <vector>

#include <Scintilla.h>

#include "dispatch.h"
#include "plan.h"
#include "platform.h"
#include "session.h"
#include "win32-host.h"
#include "window.h"

namespace {

void startonce() {
    static const bool started = [] {
        OleInitialize(nullptr);
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        mainwindow::registerclasses(GetModuleHandleW(nullptr));
        return true;
    }();
    (void)started;
}

std::wstring wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
std::u16string u16(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }
std::string narrow(std::u16string_view text) { return plat::toutf8(text); }

// A folder tree under the temporary folder, removed again (with whatever a test left in it).
struct scratch {
    std::wstring root;
    scratch() {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        root = std::wstring(temp) + L"quillory-window-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
        CreateDirectoryW(root.c_str(), nullptr);
    }
    ~scratch() { remove(root); }
    static void remove(const std::wstring& path) {
        WIN32_FIND_DATAW found;
        HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::wstring full = path + L"\\" + name;
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) remove(full);
                else DeleteFileW(full.c_str());
            } while (FindNextFileW(h, &found));
            FindClose(h);
        }
        RemoveDirectoryW(path.c_str());
    }
    std::wstring file(const std::wstring& name) {
        const std::wstring full = root + L"\\" + name;
        HANDLE h = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        CloseHandle(h);
        return full;
    }
    std::wstring folder(const std::wstring& name) {
        const std::wstring full = root + L"\\" + name;
        CreateDirectoryW(full.c_str(), nullptr);
        return full;
    }
    bool exists(const std::wstring& name) { return GetFileAttributesW((root + L"\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES; }
};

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

    // Sets the outer size so that the client area is width x height.
    void resizeclient(int width, int height) {
        RECT r{0, 0, width, height};
        AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrW(w.handle, GWL_STYLE)), FALSE, 0);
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
    std::u16string pathboxtext() { return windowtext(w.paths); }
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

std::wstring classof(HWND c) {
    wchar_t name[64] = {};
    GetClassNameW(c, name, 64);
    return name;
}

// Every control the relayout table moves, where it stands for the left pane P and the right R.
std::vector<std::pair<const char*, std::pair<HWND, place>>> expected(scripted& t, int W, int H, int P) {
    const int R = W - P;
    const int half = (R - 255) / 2;
    mainwindow& w = t.w;
    return {
        {"path box", {w.paths, {5, 20, P - 55, 20}}},
        {"browse", {w.browse, {P - 50, 20, 50, 20}}},
        {"include edit", {w.includepattern, {95, 40, P - 95, 20}}},
        {"exclude edit", {w.excludepattern, {105, 60, P - 105, 20}}},
        {"filter", {w.filter, {5, 100, P - 10, 20}}},
        {"left column", {w.leftcolumn, {5, 120, P - 5, 20}}},
        {"editor", {w.editor, {0, 140, W, H - 140}}},
        {"frame", {w.frame, {6, 0, R - 125, 120}}},
        {"find edit", {w.findtext, {80, 20, half, 20}}},
        {"arrow", {w.arrow, {80 + half, 23, 20, 17}}},
        {"replace-with edit", {w.replacetext, {100 + half, 20, half, 20}}},
        {"replace", {w.replace, {100 + 2 * half, 20, 30, 20}}},
        {"delete edit", {w.deletepattern, {116, 40, R - 315, 20}}},
        {"confirm delete", {w.confirmdelete, {R - 199, 40, 74, 20}}},
        {"skip edit", {w.skippattern, {126, 60, R - 325, 20}}},
        {"confirm skip", {w.confirmskip, {R - 199, 60, 74, 20}}},
        {"note", {w.note, {15, 100, R - 135, 17}}},
        {"reset", {w.reset, {R - 114, 10, 100, 50}}},
        {"rename", {w.rename, {R - 114, 60, 100, 50}}},
        {"right column", {w.rightcolumn, {6, 120, R - 15, 20}}},
        {"left pane", {w.left, {0, 0, P, 140}}},
        {"right pane", {w.right, {P + 7, 0, R - 7, 140}}},
        {"splitter", {w.split->handle, {0, 0, W, 140}}},
    };
}

void checklayout(scripted& t, int W, int H, int P) {
    EXPECT_EQ(t.position(), P);
    for (const auto& [name, c] : expected(t, W, H, P)) EXPECT_EQ(placeof(c.first), c.second) << name << " at " << W << " x " << H;
    EXPECT_EQ(t.margin(0), 30);
    EXPECT_EQ(t.margin(1), P - 30);
    EXPECT_EQ(t.margin(2), 5);
}

}  // namespace

TEST(win32window, startsat800x600withthetableslayout) {
    scripted t;
    const RECT c = t.client();
    EXPECT_EQ(c.right, 800);
    EXPECT_EQ(c.bottom, 600);
    checklayout(t, 800, 600, 240);
    // The table's own figures at 800 x 600, spelled out once.
    EXPECT_EQ(placeof(t.w.findtext).width, 152);
    EXPECT_EQ(placeof(t.w.replace).x, 404);
    EXPECT_EQ(placeof(t.w.reset).x, 446);
    EXPECT_EQ(placeof(t.w.confirmdelete).x, 361);
    // Centred on the primary screen, halves rounded down.
    RECT outer{};
    GetWindowRect(t.w.handle, &outer);
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(outer.left, (sw - std::min<int>(sw, outer.right - outer.left)) / 2);
    EXPECT_EQ(outer.top, (sh - std::min<int>(sh, outer.bottom - outer.top)) / 2);
}

TEST(win32window, relayoutatotherwidthsandbackagain) {
    scripted t;
    // A bar never dragged: the right pane keeps 553 / 793 of the available width.
    t.resizeclient(1600, 900);
    checklayout(t, 1600, 900, 483);
    EXPECT_EQ(t.margin(1), 453);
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
        {w.prompt, L"Static", u"请选择需操作文件(夹):"},
        {w.subfolders, L"Button", u"包括子文件夹"},
        {w.paths, L"Edit", u""},
        {w.browse, L"Button", u"浏览"},
        {w.includeon, L"Button", u"筛选：包括"},
        {w.excludeon, L"Button", u"筛选：不包括"},
        {w.filterfullpath, L"Button", u"筛选全路径"},
        {w.labelfullpath, L"Button", u"显示全路径"},
        {w.filter, L"Button", u"运用筛选选项"},
        {w.leftcolumn, L"Static", u"待重命名文件"},
        {w.frame, L"Button", u"重命名前对文件进行批量操作"},
        {w.replacelabel, L"Static", u"批量替换："},
        {w.arrow, L"Static", u" \u27a4"},
        {w.replace, L"Button", u"替换"},
        {w.deletelabel, L"Static", u"批量删除包括："},
        {w.confirmdelete, L"Button", u"确认删除"},
        {w.skiplabel, L"Static", u"批量不处理包括："},
        {w.confirmskip, L"Button", u"确认不处理"},
        {w.planfullpath, L"Button", u"显示全路径"},
        {w.note, L"Static", u"注：前处理区分字母大小写、全角半角。"},
        {w.reset, L"Button", u"重置未实施的计划"},
        {w.rename, L"Button", u"批量重命名"},
        {w.rightcolumn, L"Static", u"拟命名后的文件【可手动修改，不要删除行】"},
        {w.editor, L"Scintilla", u""},
    };
    for (const row& r : rows) {
        EXPECT_EQ(_wcsicmp(classof(r.c).c_str(), r.cls), 0) << narrow(r.text);
        EXPECT_EQ(windowtext(r.c), r.text);
        EXPECT_TRUE(IsWindowVisible(r.c) && IsWindowEnabled(r.c)) << narrow(r.text);
    }
    EXPECT_EQ(windowtext(w.handle).rfind(u"Quillory - by ", 0), 0u);
    // Kinds: self-toggling check boxes, a group box, "&" shown literally, sunken edits.
    for (HWND box : {w.subfolders, w.includeon, w.excludeon, w.filterfullpath, w.labelfullpath, w.planfullpath})
        EXPECT_EQ(GetWindowLongPtrW(box, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
    EXPECT_EQ(GetWindowLongPtrW(w.frame, GWL_STYLE) & BS_TYPEMASK, BS_GROUPBOX);
    EXPECT_TRUE(GetWindowLongPtrW(w.prompt, GWL_STYLE) & SS_NOPREFIX);
    for (HWND e : {w.paths, w.includepattern, w.excludepattern, w.findtext, w.replacetext, w.deletepattern, w.skippattern, w.editor})
        EXPECT_TRUE(GetWindowLongPtrW(e, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_TRUE(GetWindowLongPtrW(w.paths, GWL_STYLE) & ES_MULTILINE);
    EXPECT_FALSE(GetWindowLongPtrW(w.findtext, GWL_STYLE) & ES_MULTILINE);
    EXPECT_EQ(GetWindowLongPtrW(w.handle, GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    // Start states: only the two full-path boxes are ticked; the host reads the real boxes.
    EXPECT_TRUE(t.ui.ticked(control::labelfullpath));
    EXPECT_TRUE(t.ui.ticked(control::planfullpath));
    EXPECT_FALSE(t.ui.ticked(control::subfolders));
    t.click(w.subfolders);
    EXPECT_TRUE(t.ui.ticked(control::subfolders));
    SetWindowTextW(w.deletepattern, L"旧\\d+");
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
        {t.w.prompt, droptip},
        {t.w.paths, droptip},
        {t.w.includepattern, u"输入只筛选文字或规范，支持正则表达式"},
        {t.w.excludepattern, u"输入不筛选文字或规范，支持正则表达式"},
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
    EXPECT_EQ(std::string(font), "\xe5\xae\x8b\xe4\xbd\x93");
    EXPECT_EQ(t.sci(SCI_GETCODEPAGE), SC_CP_UTF8);
    EXPECT_EQ(t.sci(SCI_STYLEGETSIZE, STYLE_DEFAULT), 9);
    const std::pair<int, int> types[] = {{0, SC_MARGIN_NUMBER}, {1, SC_MARGIN_TEXT}, {2, SC_MARGIN_SYMBOL}};
    for (const auto& [m, type] : types) EXPECT_EQ(t.sci(SCI_GETMARGINTYPEN, static_cast<WPARAM>(m)), type);
    EXPECT_EQ(static_cast<unsigned>(t.sci(SCI_GETMARGINMASKN, 1)), static_cast<unsigned>(SC_MASK_FOLDERS));
    EXPECT_EQ(static_cast<unsigned>(t.sci(SCI_GETMARGINMASKN, 2)), static_cast<unsigned>(SC_MASK_FOLDERS));
    EXPECT_EQ(t.sci(SCI_GETMARGINSENSITIVEN, 1), 1);
    EXPECT_EQ(t.sci(SCI_GETMARGINSENSITIVEN, 0), 0);
    EXPECT_EQ(t.sci(SCI_STYLEGETBACK, STYLE_DEFAULT), 255 | (255 << 8) | (235 << 16));
    EXPECT_EQ(t.sci(SCI_STYLEGETBACK, STYLE_LINENUMBER), 172 | (212 << 8) | (204 << 16));
    EXPECT_EQ(t.sci(SCI_STYLEGETBACK, 1), 228 | (255 << 8) | (255 << 16));
    EXPECT_EQ(t.sci(SCI_GETLINECOUNT), 1);
    EXPECT_EQ(t.margin(1), 210);
}

TEST(win32window, minimumtrackingsize) {
    scripted t;
    MINMAXINFO info{};
    info.ptMaxTrackSize = {12345, 6789};
    SendMessageW(t.w.handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 800 + 2 * GetSystemMetrics(SM_CXFRAME));
    EXPECT_EQ(info.ptMinTrackSize.y, 600 + 2 * GetSystemMetrics(SM_CYFRAME));
    EXPECT_EQ(info.ptMaxTrackSize.x, 12345);  // nothing else is changed
    // The panes see the callback too, but only the main window's minimum matters to the system.
    RECT r{};
    GetWindowRect(t.w.handle, &r);
    SetWindowPos(t.w.handle, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
    t.w.settle();
    GetWindowRect(t.w.handle, &r);
    EXPECT_GE(r.right - r.left, 800 + 2 * GetSystemMetrics(SM_CXFRAME));
}

TEST(win32window, draggingthebar) {
    scripted t;
    struct row {
        int to, position;
    };
    // Far left stops at 240; far right where the right pane would get narrower than 420.
    const row rows[] = {{300, 300}, {0, 240}, {700, 800 - 7 - 420}, {260, 260}};
    for (const row& r : rows) {
        t.drag(r.to);
        checklayout(t, 800, 600, r.position);
    }
    // After a drag the right pane's share is kept on resizing.
    t.resizeclient(1600, 600);
    checklayout(t, 1600, 600, 1593 - static_cast<int>(1593 / (793.0 / 533)));
}

TEST(win32window, dropsonthethreetargetsasthesystemdeliversthem) {
    scripted t;
    scratch tree;
    const std::wstring a = tree.file(L"甲.txt"), b = tree.folder(L"乙"), c = tree.file(L"c.dat");
    const std::u16string list = u16(a) + u"\n" + u16(b) + u"\n" + u16(c);
    for (HWND target : {t.w.prompt, t.w.paths, t.w.editor}) {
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
    t.drop(t.w.prompt, {});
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
    t.click(t.w.browse);
    EXPECT_EQ(t.chooserruns, 1);
    EXPECT_EQ(t.w.lastpaths, u"");
    EXPECT_TRUE(t.s.filelist.empty());
    // The chooser appends a backslash; collection gets the path without it.
    t.click(t.w.subfolders);
    t.chosen = u16(tree.root) + u"\\";
    t.click(t.w.browse);
    EXPECT_EQ(t.w.lastpaths, u16(tree.root));
    EXPECT_EQ(t.pathboxtext(), u16(tree.root));
    EXPECT_EQ(t.s.showlist.size(), 3u);
    // The root of a drive is the drive letter and colon alone.
    EXPECT_EQ(stripfolder(u"D:\\"), u"D:");
    EXPECT_EQ(stripfolder(u"D:\\photos\\"), u"D:\\photos");
}

TEST(win32window, resetasksandanswersnokeepstheplan) {
    scripted t;
    scratch tree;
    tree.file(L"a.txt");
    t.drop(t.w.paths, {tree.root});
    const std::string rendered = t.editortext();
    t.seteditortext("hand edit");
    t.click(t.w.reset);
    ASSERT_EQ(t.questions.size(), 1u);
    EXPECT_EQ(t.questions[0], u"提示|您确定要重置各项未实施的操作吗？");
    EXPECT_EQ(t.editortext(), "hand edit");
    t.answers.push_back(true);
    t.click(t.w.reset);
    EXPECT_EQ(t.editortext(), rendered);
}

TEST(win32window, renamesanddeletionsthroughthebuttons) {
    scripted t;
    scratch tree;
    tree.file(L"old1.txt");
    tree.file(L"old2.txt");
    tree.file(L"gone.txt");
    t.click(t.w.subfolders);
    t.drop(t.w.editor, {tree.root});
    ASSERT_EQ(t.s.showlist.size(), 4u);
    // Mark one line for deletion through its edit and button, rename another by hand.
    SetWindowTextW(t.w.deletepattern, L"gone");
    t.click(t.w.confirmdelete);
    std::string plan = t.editortext();
    const std::string old2 = narrow(u16(tree.root)) + "\\old2.txt";
    plan.replace(plan.find(old2), old2.size(), narrow(u16(tree.root)) + "\\new2.txt");
    t.seteditortext(plan);
    // Answering No touches nothing.
    t.click(t.w.rename);
    ASSERT_EQ(t.questions.size(), 1u);
    EXPECT_EQ(t.questions[0],
              u"提示|即将执行重命名操作，操作后的相关文件将按【右侧修改后的文件名】对左侧文件进行命名操作。\r\n是否继续？");
    EXPECT_TRUE(tree.exists(L"old2.txt"));
    t.answers = {true, false};
    t.click(t.w.rename);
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
    t.click(t.w.filter);
    const std::size_t fromfilter = t.notices.size();
    EXPECT_GE(fromfilter, 1u);
    t.click(t.w.replace);
    const std::size_t fromreplace = t.notices.size();
    EXPECT_GT(fromreplace, fromfilter);
    t.click(t.w.confirmdelete);
    t.click(t.w.confirmskip);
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
    t.drop(t.w.paths, {tree.root + L"\\a.txt"});
    const std::string before = narrow(u16(tree.root)) + "\\a.txt";
    ASSERT_EQ(t.editortext(), before);
    t.seteditortext(narrow(u16(tree.root)) + "\\b.txt");
    t.answers = {true, false};
    t.click(t.w.rename);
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
