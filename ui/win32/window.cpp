// The main window on Win32: building the controls at their places, the window callback, relayout
// through the shared table, and the queue of control, drop, menu and close events.
#include "window.h"

#include <commctrl.h>
#include <shlobj.h>

#include <Scintilla.h>

#include "display-scale.h"
#include "drops.h"
#include "plan-editor.h"
#include "platform.h"

namespace {
constexpr wchar_t windowclass[] = L"QuilloryWindow";
constexpr wchar_t paneclass[] = L"QuilloryPane";
constexpr int startwidth = 800;
constexpr int startheight = 600;
constexpr DWORD windowstyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// Children clip their siblings so that the group box never paints over the controls it frames.
constexpr DWORD child = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
constexpr DWORD labelstyle = child | SS_LEFT | SS_NOPREFIX;  // "&" shown as it is
constexpr DWORD checkstyle = child | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD buttonstyle = child | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD editstyle = child | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
constexpr DWORD pathstyle = child | WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | ES_AUTOHSCROLL;

// The edit control starts a new line at "\r\n" only.
std::wstring withcrlf(const std::u16string& list) {
    std::wstring text;
    text.reserve(list.size() + list.size() / 16);
    for (char16_t c : list) {
        if (c == u'\n') text += L'\r';
        text += static_cast<wchar_t>(c);
    }
    return text;
}

// Ctrl+A selects the whole text of an edit, as in any Windows program; the classic multi-line edit
// does not do it itself. (The plan editor, Scintilla, does.) True when the key was taken.
bool selectall(const MSG& msg) {
    if (msg.message != WM_KEYDOWN || msg.wParam != 'A') return false;
    const auto down = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    if (!down(VK_CONTROL) || down(VK_MENU) || down(VK_SHIFT)) return false;
    wchar_t cls[16] = {};
    GetClassNameW(msg.hwnd, cls, 16);
    if (_wcsicmp(cls, L"Edit") != 0) return false;
    SendMessageW(msg.hwnd, EM_SETSEL, 0, -1);
    return true;
}

// The shell's folder chooser with an edit box and the new-style dialog over the whole namespace,
// starting with nothing selected. The chosen folder's file-system path ends with one backslash;
// empty when cancelled or when the location has no file-system path.
std::u16string choosefrom(HWND owner) {
    BROWSEINFOW info{};
    info.hwndOwner = owner;
    info.lpszTitle = L"请选择需要重命名的文件夹：";
    info.ulFlags = BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    if (!chosen) return {};
    std::wstring path(32768, L'\0');
    const bool real = SHGetPathFromIDListEx(chosen, path.data(), static_cast<DWORD>(path.size()), GPFIDL_DEFAULT);
    CoTaskMemFree(chosen);
    if (!real) return {};
    path.resize(wcslen(path.c_str()));
    if (path.empty()) return {};
    if (path.back() != L'\\') path += L'\\';
    return std::u16string(path.begin(), path.end());
}
}  // namespace

void mainwindow::registerclasses(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowproc;
    wc.hInstance = instance;
    // The program's own icon (resource 1, from quillory.rc); a program without one (the tests)
    // shows the system's.
    wc.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
    wc.hIconSm = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    if (!wc.hIcon) wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = windowclass;
    RegisterClassExW(&wc);
    wc.lpfnWndProc = paneproc;
    wc.hIcon = nullptr;
    wc.hIconSm = nullptr;
    wc.lpszClassName = paneclass;
    RegisterClassExW(&wc);
    splitter::registerclass(instance);
    progresswindow::registerclass(instance);
    Scintilla_RegisterClasses(instance);
}

HWND mainwindow::make(DWORD exstyle, const wchar_t* cls, const wchar_t* text, DWORD style, HWND parent, int x, int y, int width, int height) {
    HWND w = CreateWindowExW(exstyle, cls, text, style, px(x), px(y), px(width), px(height), parent, nullptr, instance, nullptr);
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    made.push_back({w, {x, y, width, height}});
    return w;
}

void mainwindow::makefont() {
    // Controls use the system's message font, or the default GUI font when that cannot be had.
    const HFONT old = ownfont ? font : nullptr;
    LOGFONTW message{};
    font = display::messagefont(message, scale) ? CreateFontIndirectW(&message) : nullptr;
    ownfont = font != nullptr;
    if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    for (const madecontrol& c : made) SendMessageW(c.handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    if (old) DeleteObject(old);
}

void mainwindow::addtip(HWND control, const wchar_t* text) {
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(control);
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = const_cast<wchar_t*>(text);
    SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

mainwindow::mainwindow(session& s, win32host& ui, HINSTANCE instance) : pathinput(s), ui(ui), instance(instance) {
    // The window starts on the primary screen, at its scale; should Windows place it on another,
    // it is laid out again at the end.
    scale = display::systemdpi();
    makefont();

    // Client area 800 x 600 at the scale, the outer window centred on the primary screen.
    const RECT outer = display::outer({0, 0, px(startwidth), px(startheight)}, windowstyle, 0, scale);
    const int ow = outer.right - outer.left;
    const int oh = outer.bottom - outer.top;
    const int sw = GetSystemMetrics(SM_CXSCREEN);
    const int sh = GetSystemMetrics(SM_CYSCREEN);
    handle = CreateWindowExW(0, windowclass, L"Quillory - by https://quillory.org", windowstyle, (sw - std::min(sw, ow)) / 2,
                             (sh - std::min(sh, oh)) / 2, ow, oh, nullptr, nullptr, instance, nullptr);
    SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The way back from the last batch, without a control of its own: on the system menu (Alt+Space)
    // and on its key.
    const HMENU system = GetSystemMenu(handle, FALSE);
    AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(system, MF_STRING, undomenu, L"撤销上次批量重命名\tCtrl+Shift+R");

    // Plain tooltips (no balloon), shown also while the window is not active.
    tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle, nullptr, instance, nullptr);

    const auto pane = [&](int x, int width) {
        HWND p = CreateWindowExW(WS_EX_CONTROLPARENT, paneclass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, px(x), 0, px(width),
                                 px(bandheight), handle, nullptr, instance, nullptr);
        SetWindowLongPtrW(p, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return p;
    };
    const wchar_t* droptip = L"也可将文件(夹)拖放到下面的文本框中";
    left = pane(0, 305);
    prompt = make(0, L"STATIC", L"请选择需操作文件(夹):", labelstyle | SS_NOTIFY, left, 5, 0, 140, 20);
    addtip(prompt, droptip);
    subfolders = make(0, L"BUTTON", L"包括子文件夹", checkstyle, left, 145, 0, 95, 20);
    paths = make(WS_EX_CLIENTEDGE, L"EDIT", L"", pathstyle, left, 5, 20, 185, 20);
    SendMessageW(paths, EM_SETLIMITTEXT, 0, 0);  // no limit on its length
    addtip(paths, droptip);
    browse = make(0, L"BUTTON", L"浏览", buttonstyle, left, 190, 20, 50, 20);
    includeon = make(0, L"BUTTON", L"筛选：包括", checkstyle, left, 5, 40, 90, 20);
    includepattern = make(WS_EX_CLIENTEDGE, L"EDIT", L"", editstyle, left, 95, 40, 145, 20);
    addtip(includepattern, L"输入只筛选文字或规范，支持正则表达式");
    excludeon = make(0, L"BUTTON", L"筛选：不包括", checkstyle, left, 5, 60, 100, 20);
    excludepattern = make(WS_EX_CLIENTEDGE, L"EDIT", L"", editstyle, left, 105, 60, 135, 20);
    addtip(excludepattern, L"输入不筛选文字或规范，支持正则表达式");
    filterfullpath = make(0, L"BUTTON", L"筛选全路径", checkstyle, left, 5, 80, 100, 20);
    labelfullpath = make(0, L"BUTTON", L"显示全路径", checkstyle, left, 140, 80, 100, 20);
    SendMessageW(labelfullpath, BM_SETCHECK, BST_CHECKED, 0);
    filter = make(0, L"BUTTON", L"运用筛选选项", buttonstyle, left, 5, 100, 225, 20);
    leftcolumn = make(0, L"STATIC", L"待重命名文件", labelstyle, left, 5, 120, 235, 20);

    right = pane(314, 486);
    frame = make(0, L"BUTTON", L"重命名前对文件进行批量操作", child | BS_GROUPBOX, right, 6, 0, 300, 120);
    replacelabel = make(0, L"STATIC", L"批量替换：", labelstyle, right, 15, 23, 65, 17);
    findtext = make(WS_EX_CLIENTEDGE, L"EDIT", L"", editstyle, right, 80, 20, 85, 20);
    arrow = make(0, L"STATIC", L" \u27a4", labelstyle, right, 165, 23, 20, 17);
    replacetext = make(WS_EX_CLIENTEDGE, L"EDIT", L"", editstyle, right, 185, 20, 85, 20);
    replace = make(0, L"BUTTON", L"替换", buttonstyle, right, 270, 20, 30, 20);
    deletelabel = make(0, L"STATIC", L"批量删除包括：", labelstyle, right, 15, 43, 101, 17);
    deletepattern = make(WS_EX_CLIENTEDGE, L"EDIT", L"", editstyle, right, 116, 40, 109, 20);
    confirmdelete = make(0, L"BUTTON", L"确认删除", buttonstyle, right, 226, 40, 74, 20);
    skiplabel = make(0, L"STATIC", L"批量不处理包括：", labelstyle, right, 15, 63, 121, 17);
    skippattern = make(WS_EX_CLIENTEDGE, L"EDIT", L"", editstyle, right, 126, 60, 99, 20);
    confirmskip = make(0, L"BUTTON", L"确认不处理", buttonstyle, right, 226, 60, 74, 20);
    planfullpath = make(0, L"BUTTON", L"显示全路径", checkstyle, right, 16, 80, 140, 20);
    SendMessageW(planfullpath, BM_SETCHECK, BST_CHECKED, 0);
    note = make(0, L"STATIC", L"注：前处理区分字母大小写、全角半角。", labelstyle, right, 15, 100, 281, 17);
    reset = make(0, L"BUTTON", L"重置未实施的计划", buttonstyle, right, 310, 10, 100, 50);
    rename = make(0, L"BUTTON", L"批量重命名", buttonstyle, right, 310, 60, 100, 50);
    rightcolumn = make(0, L"STATIC", L"拟命名后的文件【可手动修改，不要删除行】", labelstyle, right, 6, 120, 410, 20);
    // The frame lies beneath the controls it holds (the first child made is on top otherwise).
    SetWindowPos(frame, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    split = std::make_unique<splitter>(handle, left, right, 0, 0, px(startwidth), px(bandheight));
    split->setbar(px(splitrule::barwidth));
    split->setposition(px(240));

    editor = planeditor::create(handle, 0, px(bandheight), px(startwidth), px(startheight - bandheight));
    planeditor::configure(editor, scale);

    split->setminimums(px(240), px(420));

    // Drops and the editor's right-clicks become events of the queue like every other action.
    editordrop = [this](std::vector<std::u16string> files) { queue.push_back({eventkind::drop, origin::editor, std::move(files)}); };
    promptdrop = [this](std::vector<std::u16string> files) { queue.push_back({eventkind::drop, origin::prompt, std::move(files)}); };
    pathsdrop = [this](std::vector<std::u16string> files) { queue.push_back({eventkind::drop, origin::pathbox, std::move(files)}); };
    takedrops(editor, &editordrop);
    takedrops(prompt, &promptdrop);
    takedrops(paths, &pathsdrop);
    rightclick = [this] { queue.push_back({eventkind::control, origin::editor, {}}); };
    planeditor::takerightclicks(editor, &rightclick);

    choosefolder = [this] { return choosefrom(handle); };
    showpaths = [this](const std::u16string& list) {
        SetWindowTextW(paths, withcrlf(list).c_str());
        // A list of several paths scrolls; one path needs no scroll bar.
        ShowScrollBar(paths, SB_VERT, list.find(u'\n') != std::u16string::npos);
    };

    ui.owner = handle;
    ui.bindeditor(editor);
    const std::pair<control, HWND> bound[] = {
        {control::subfolders, subfolders},         {control::includeon, includeon},
        {control::excludeon, excludeon},           {control::filterfullpath, filterfullpath},
        {control::labelfullpath, labelfullpath},   {control::planfullpath, planfullpath},
        {control::includepattern, includepattern}, {control::excludepattern, excludepattern},
        {control::findtext, findtext},             {control::replacetext, replacetext},
        {control::deletepattern, deletepattern},   {control::skippattern, skippattern},
    };
    for (const auto& [c, w] : bound) ui.bind(c, w);
    built = true;
    if (const int actual = display::windowdpi(handle); actual != scale) rescale(actual);
}

void mainwindow::rescale(int newdpi, const RECT* outer) {
    if (newdpi <= 0) return;
    // Nothing is laid out while the controls are half moved; one relayout follows at the end.
    const bool wasbuilt = built;
    built = false;
    const int olddpi = scale;
    scale = newdpi;
    makefont();
    for (const madecontrol& c : made) MoveWindow(c.handle, px(c.at.x), px(c.at.y), px(c.at.width), px(c.at.height), TRUE);
    split->setbar(px(splitrule::barwidth));
    split->setminimums(px(240), px(420));
    planeditor::rescale(editor, scale);
    if (outer) {
        SetWindowPos(handle, nullptr, outer->left, outer->top, outer->right - outer->left, outer->bottom - outer->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (olddpi != newdpi) {
        // The same client area in pixels at 96 DPI, as the window had.
        RECT client{};
        GetClientRect(handle, &client);
        RECT place{};
        GetWindowRect(handle, &place);
        const RECT sized = display::outer({0, 0, MulDiv(client.right, newdpi, olddpi), MulDiv(client.bottom, newdpi, olddpi)},
                                          windowstyle, 0, newdpi);
        SetWindowPos(handle, nullptr, place.left, place.top, sized.right - sized.left, sized.bottom - sized.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    built = wasbuilt;
    relayout();
}

mainwindow::~mainwindow() {
    hooked = false;
    if (handle) {
        SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
        SetWindowLongPtrW(left, GWLP_USERDATA, 0);
        SetWindowLongPtrW(right, GWLP_USERDATA, 0);
        DestroyWindow(handle);
    }
    if (ownfont) DeleteObject(font);
    ui.owner = nullptr;
    ui.bindeditor(nullptr);
}

void mainwindow::hook() { hooked = true; }

void mainwindow::relayout() {
    if (built) ::relayout(*this);
}

void mainwindow::callback(UINT message, LPARAM lparam) {
    if (!hooked) return;
    if (message == WM_GETMINMAXINFO) {
        // The outer minimum: the caption does not count, so the client area can get lower than 600.
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize.x = px(startwidth) + 2 * display::metric(SM_CXFRAME, scale);
        info->ptMinTrackSize.y = px(startheight) + 2 * display::metric(SM_CYFRAME, scale);
    } else if (message == WM_SIZE) {
        relayout();
    }
}

origin mainwindow::originof(HWND c) const {
    if (c == browse) return origin::browse;
    if (c == reset) return origin::reset;
    if (c == filter) return origin::filter;
    if (c == replace) return origin::replace;
    if (c == confirmdelete) return origin::confirmdelete;
    if (c == confirmskip) return origin::confirmskip;
    if (c == rename) return origin::rename;
    if (c == paths) return origin::pathbox;
    if (c == prompt) return origin::prompt;
    return origin::other;
}

LRESULT mainwindow::command(WPARAM wparam, LPARAM lparam) {
    // A menu or accelerator command carries no control; the window has neither, but says so.
    if (lparam == 0) {
        queue.push_back({eventkind::menu, origin::none, {}});
        return 0;
    }
    const WORD code = HIWORD(wparam);
    if (code == BN_CLICKED || code == EN_CHANGE) queue.push_back({eventkind::control, originof(reinterpret_cast<HWND>(lparam)), {}});
    return 0;
}

LRESULT CALLBACK mainwindow::windowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<mainwindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wparam, lparam);
    self->callback(message, lparam);
    switch (message) {
    case WM_CLOSE:
        // The main loop ends after the close event has passed through dispatchevent.
        self->queue.push_back({eventkind::close, origin::none, {}});
        return 0;
    case WM_SYSCOMMAND:
        // The system's own commands use the low four bits.
        if ((wparam & 0xFFF0) != undomenu) return DefWindowProcW(window, message, wparam, lparam);
        self->queue.push_back({eventkind::menu, origin::undo, {}});
        return 0;
    case WM_DPICHANGED:
        // Moved to a screen of another scale: the rectangle Windows suggests keeps the window's
        // size in the new scale's pixels, and everything inside is laid out again.
        self->rescale(LOWORD(wparam), reinterpret_cast<const RECT*>(lparam));
        return 0;
    case WM_COMMAND:
        // The plan editor's own notifications have no handler.
        if (reinterpret_cast<HWND>(lparam) == self->editor) return 0;
        return self->command(wparam, lparam);
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

LRESULT CALLBACK mainwindow::paneproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<mainwindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wparam, lparam);
    self->callback(message, lparam);
    switch (message) {
    case WM_COMMAND:
        return self->command(wparam, lparam);
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lparam) == self->note) {
            const HDC dc = reinterpret_cast<HDC>(wparam);
            SetTextColor(dc, RGB(255, 0, 0));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        return DefWindowProcW(window, message, wparam, lparam);
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

uievent mainwindow::nextevent() {
    MSG msg;
    while (queue.empty()) {
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) return {eventkind::close, origin::none, {}};
        if (undokeyed(msg)) continue;
        if (selectall(msg)) continue;
        // Tab moves between the controls of both panes and the plan editor.
        if (IsDialogMessageW(handle, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    uievent e = std::move(queue.front());
    queue.pop_front();
    return e;
}

bool mainwindow::undokeyed(const MSG& msg) {
    // Ctrl+Shift+R wherever the focus is in the window, the plan editor included (which takes no
    // such key); with Alt too it is another key (AltGr is Ctrl+Alt).
    if (msg.message != WM_KEYDOWN || msg.wParam != WPARAM(undokey) || GetKeyState(VK_CONTROL) >= 0 ||
        GetKeyState(VK_SHIFT) >= 0 || GetKeyState(VK_MENU) < 0 || (msg.hwnd != handle && !IsChild(handle, msg.hwnd)))
        return false;
    queue.push_back({eventkind::menu, origin::undo, {}});
    return true;
}

void mainwindow::run(const uievent& e) {
    dispatchevent(*this, e);
    ui.endprogress();
}

bool mainwindow::settle() {
    MSG msg;
    bool open = true;
    for (;;) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return false;
            if (undokeyed(msg)) continue;
            if (selectall(msg)) continue;
            if (IsDialogMessageW(handle, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (queue.empty()) return open;
        uievent e = std::move(queue.front());
        queue.pop_front();
        run(e);
        if (e.kind == eventkind::close) open = false;
    }
}

int mainwindow::clientwidth() {
    RECT r{};
    GetClientRect(handle, &r);
    return r.right - r.left;
}

int mainwindow::clientheight() {
    RECT r{};
    GetClientRect(handle, &r);
    return r.bottom - r.top;
}

void mainwindow::sizesplitter(int width, int height) { MoveWindow(split->handle, 0, 0, width, height, TRUE); }
int mainwindow::splitposition() { return split->position(); }
void mainwindow::labelmargin(int width) { planeditor::labelwidth(editor, width); }

HWND mainwindow::handleof(piece p) const {
    switch (p) {
    case piece::paths: return paths;
    case piece::browse: return browse;
    case piece::includepattern: return includepattern;
    case piece::excludepattern: return excludepattern;
    case piece::filter: return filter;
    case piece::leftcolumn: return leftcolumn;
    case piece::editor: return editor;
    case piece::frame: return frame;
    case piece::findtext: return findtext;
    case piece::arrow: return arrow;
    case piece::replacetext: return replacetext;
    case piece::replace: return replace;
    case piece::deletepattern: return deletepattern;
    case piece::confirmdelete: return confirmdelete;
    case piece::skippattern: return skippattern;
    case piece::confirmskip: return confirmskip;
    case piece::note: return note;
    case piece::reset: return reset;
    case piece::rename: return rename;
    case piece::rightcolumn: return rightcolumn;
    }
    return nullptr;
}

spot mainwindow::where(piece p) {
    // x and y within the container, from the window rectangle.
    const HWND c = handleof(p);
    RECT r{};
    GetWindowRect(c, &r);
    MapWindowPoints(nullptr, GetParent(c), reinterpret_cast<POINT*>(&r), 2);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void mainwindow::place(piece p, const spot& s) { MoveWindow(handleof(p), s.x, s.y, s.width, s.height, TRUE); }
