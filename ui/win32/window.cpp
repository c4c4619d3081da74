// The main window on Win32: building the controls at their places, the window callback, relayout
// through the shared table, and the queue of control, drop, menu and close events.
#include "window.h"

#include <commctrl.h>
#include <shlobj.h>

#include <Scintilla.h>

#include "display-scale.h"
#include "drops.h"
#include "find-window.h"
#include "plan-editor.h"
#include "platform.h"

namespace {
constexpr wchar_t windowclass[] = L"QuilloryWindow";
constexpr wchar_t paneclass[] = L"QuilloryPane";
constexpr DWORD windowstyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// Children clip their siblings so that the group box never paints over the controls it frames.
constexpr DWORD child = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
constexpr DWORD labelstyle = child | SS_LEFT | SS_NOPREFIX;  // "&" shown as it is
constexpr DWORD checkstyle = child | WS_TABSTOP | BS_AUTOCHECKBOX;
constexpr DWORD buttonstyle = child | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD editstyle = child | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
// The path box has no horizontal bar: in a box one line high it would cover the path itself.
constexpr DWORD pathstyle = child | WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | ES_AUTOHSCROLL;

const wchar_t* wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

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

madeas madeof(controlkind kind) {
    switch (kind) {
    case controlkind::label: return {0, L"STATIC", labelstyle};
    case controlkind::droplabel: return {0, L"STATIC", labelstyle | SS_NOTIFY};
    case controlkind::checkbox: return {0, L"BUTTON", checkstyle};
    case controlkind::button: return {0, L"BUTTON", buttonstyle};
    case controlkind::edit: return {WS_EX_CLIENTEDGE, L"EDIT", editstyle};
    case controlkind::pathbox: return {WS_EX_CLIENTEDGE, L"EDIT", pathstyle};
    case controlkind::frame: return {0, L"BUTTON", child | BS_GROUPBOX};
    case controlkind::caption: return {0, L"STATIC", child | SS_LEFT};
    case controlkind::choice: return {0, L"BUTTON", child | WS_TABSTOP | BS_AUTORADIOBUTTON};
    }
    return {0, L"STATIC", labelstyle};
}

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
    finddialog::registerclass(instance);
    Scintilla_RegisterClasses(instance);
}

HWND mainwindow::make(const bandrow& r) {
    const madeas as = madeof(r.kind);
    HWND w = CreateWindowExW(as.exstyle, as.cls, wide(r.text), as.style, px(r.at.x), px(r.at.y), px(r.at.width), px(r.at.height),
                             r.pane == side::left ? left : right, nullptr, instance, nullptr);
    SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(fontof(r)), FALSE);
    if (r.kind == controlkind::pathbox) SendMessageW(w, EM_SETLIMITTEXT, 0, 0);  // no limit on its length
    if (r.tip) addtip(w, wide(r.tip));
    if (r.checked) SendMessageW(w, BM_SETCHECK, BST_CHECKED, 0);
    return w;
}

HWND mainwindow::makepane(const panespan& span) {
    HWND p = CreateWindowExW(WS_EX_CONTROLPARENT, paneclass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, px(span.x), 0, px(span.width),
                             px(bandheight), handle, nullptr, instance, nullptr);
    SetWindowLongPtrW(p, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return p;
}

void mainwindow::makefont() {
    // Controls use the system's message font, or the default GUI font when that cannot be had.
    const HFONT old = ownfont ? font : nullptr, oldsymbols = symbolfont;
    LOGFONTW message{};
    font = display::messagefont(message, scale) ? CreateFontIndirectW(&message) : nullptr;
    ownfont = font != nullptr;
    if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    if (!ownfont) GetObjectW(font, sizeof message, &message);
    // The labels' texts that the message font cannot show (the arrow) get a symbol font.
    symbolfont = nullptr;
    for (const bandrow& r : bandtable) {
        if (r.kind != controlkind::label || display::hasglyphs(font, wide(r.text))) continue;
        if ((symbolfont = display::glyphfont(message, wide(r.text)))) break;
    }
    for (const bandrow& r : bandtable)
        if (HWND c = controls[indexof(r.name)]) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(fontof(r)), TRUE);
    if (old) DeleteObject(old);
    if (oldsymbols) DeleteObject(oldsymbols);
}

HFONT mainwindow::fontof(const bandrow& r) const {
    const bool lacks = symbolfont && r.kind == controlkind::label && !display::hasglyphs(font, wide(r.text));
    return lacks && display::hasglyphs(symbolfont, wide(r.text)) ? symbolfont : font;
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

mainwindow::mainwindow(session& s, win32host& ui, HINSTANCE instance) : pathinput(s), ui(ui), watcher(s), instance(instance) {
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
    handle = CreateWindowExW(0, windowclass, wide(windowtitle), windowstyle, (sw - std::min(sw, ow)) / 2, (sh - std::min(sh, oh)) / 2,
                             ow, oh, nullptr, nullptr, instance, nullptr);
    SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    addkeymenu();

    // Plain tooltips (no balloon), shown also while the window is not active.
    tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle, nullptr, instance, nullptr);

    left = makepane(leftpane);
    right = makepane(rightpane);
    for (const bandrow& r : bandtable) controls[indexof(r.name)] = make(r);
    // A frame lies beneath the controls it holds (the first child made is on top otherwise).
    for (const bandrow& r : bandtable)
        if (r.special == trait::beneath)
            SetWindowPos(at(r.name), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    split = std::make_unique<splitter>(handle, left, right, 0, 0, px(startwidth), px(bandheight));
    split->setbar(px(splitrule::barwidth));
    split->setposition(px(splitstart));

    editor = planeditor::create(handle, 0, px(bandheight), px(startwidth), px(startheight - bandheight));
    planeditor::configure(editor, scale);

    split->setminimums(px(minleft), px(minright));

    // Drops and the editor's right-clicks become events of the queue like every other action.
    editordrop = [this](std::vector<std::u16string> files) { queue.push_back({eventkind::drop, origin::editor, std::move(files)}); };
    takedrops(editor, &editordrop);
    for (const bandrow& r : bandtable) wire(r);
    rightclick = [this] { queue.push_back({eventkind::control, origin::editor, {}}); };
    planeditor::takerightclicks(editor, &rightclick);

    choosefolder = [this] { return choosefrom(handle); };
    showpaths = [this](const std::u16string& list) {
        const HWND paths = at(element::paths);
        SetWindowTextW(paths, withcrlf(list).c_str());
        // A list of several paths scrolls; one path needs no scroll bar.
        ShowScrollBar(paths, SB_VERT, list.find(u'\n') != std::u16string::npos);
    };

    finder = std::make_unique<finddialog>(handle, instance, scale, font, [this](const uievent& e) { queue.push_back(e); });
    dialog = finder.get();

    ui.owner = handle;
    ui.bindeditor(editor);
    watchplan();
    built = true;
    if (const int actual = display::windowdpi(handle); actual != scale) rescale(actual);
}

// The plan is checked as it is edited: the editor's notifications go to the watch, whose steps
// run on the window's timer between events.
void mainwindow::watchplan() {
    watch = &watcher;
    watcher.title = windowtitle;
    watcher.configure();
    watcher.wake = [this] { SetTimer(handle, checktimer, 0, nullptr); };
    watcher.showstatus = [this](std::u16string_view text) { SetWindowTextW(handle, std::wstring(text.begin(), text.end()).c_str()); };
}

void mainwindow::checkstep() {
    KillTimer(handle, checktimer);
    if (running) SetTimer(handle, checktimer, 50, nullptr);
    else if (watcher.tick()) SetTimer(handle, checktimer, 0, nullptr);
}

void mainwindow::addkeymenu() {
    // The window's keys that have a menu item are on the system menu (Alt+Space) too.
    const HMENU system = GetSystemMenu(handle, FALSE);
    bool separated = false;
    for (std::size_t i = 0; i < std::size(keytable); ++i) {
        if (!keytable[i].menu) continue;
        if (!separated) AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
        separated = true;
        AppendMenuW(system, MF_STRING, keymenu + 16 * i, wide(keytable[i].menu));
    }
}

void mainwindow::wire(const bandrow& r) {
    // A press reaches the window as WM_COMMAND (see originof); drops and the host's reads are
    // handed over here.
    if (r.kind == controlkind::droplabel || r.kind == controlkind::pathbox) {
        const origin from = r.raises;
        std::function<void(std::vector<std::u16string>)>& drop = drops[indexof(r.name)];
        drop = [this, from](std::vector<std::u16string> files) { queue.push_back({eventkind::drop, from, std::move(files)}); };
        takedrops(at(r.name), &drop);
    }
    if (r.binds) ui.bind(*r.binds, at(r.name));
}

void mainwindow::rescale(int newdpi, const RECT* outer) {
    if (newdpi <= 0) return;
    // Nothing is laid out while the controls are half moved; one relayout follows at the end.
    const bool wasbuilt = built;
    built = false;
    const int olddpi = scale;
    scale = newdpi;
    makefont();
    for (const bandrow& r : bandtable) MoveWindow(at(r.name), px(r.at.x), px(r.at.y), px(r.at.width), px(r.at.height), TRUE);
    split->setbar(px(splitrule::barwidth));
    split->setminimums(px(minleft), px(minright));
    planeditor::rescale(editor, scale);
    if (finder) finder->rescale(scale, font);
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
        dialog = nullptr;
        finder.reset();
        DestroyWindow(handle);
    }
    if (ownfont) DeleteObject(font);
    if (symbolfont) DeleteObject(symbolfont);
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

const bandrow* mainwindow::rowof(HWND c) const {
    for (const bandrow& r : bandtable)
        if (at(r.name) == c) return &r;
    return nullptr;
}

origin mainwindow::originof(HWND c) const {
    const bandrow* r = rowof(c);
    return r && r->raises != origin::none ? r->raises : origin::other;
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
    case WM_SYSCOMMAND: {
        // The system's own commands use the low four bits.
        const WPARAM item = wparam & 0xFFF0;
        if (item < keymenu || item >= keymenu + 16 * std::size(keytable)) return DefWindowProcW(window, message, wparam, lparam);
        const keyrow& k = keytable[(item - keymenu) / 16];
        self->queue.push_back({k.kind, k.raises, {}});
        return 0;
    }
    case WM_DPICHANGED:
        // Moved to a screen of another scale: the rectangle Windows suggests keeps the window's
        // size in the new scale's pixels, and everything inside is laid out again.
        self->rescale(LOWORD(wparam), reinterpret_cast<const RECT*>(lparam));
        return 0;
    case WM_COMMAND:
        // The plan editor's own commands have no handler.
        if (reinterpret_cast<HWND>(lparam) == self->editor) return 0;
        return self->command(wparam, lparam);
    case WM_NOTIFY: {
        const auto* n = reinterpret_cast<const SCNotification*>(lparam);
        if (n->nmhdr.hwndFrom != self->editor) return DefWindowProcW(window, message, wparam, lparam);
        switch (n->nmhdr.code) {
        case SCN_MODIFIED: self->watcher.modified(n->modificationType, n->position, n->linesAdded); break;
        case SCN_DWELLSTART: self->watcher.dwell(n->position); break;
        case SCN_DWELLEND: self->watcher.dwellend(); break;
        default: break;
        }
        return 0;
    }
    case WM_TIMER:
        if (wparam != checktimer) return DefWindowProcW(window, message, wparam, lparam);
        self->checkstep();
        return 0;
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
        if (const bandrow* r = self->rowof(reinterpret_cast<HWND>(lparam)); r && r->special == trait::red) {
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

bool mainwindow::intercepted(MSG& msg) {
    return keyed(msg) || selectall(msg) || (finder && finder->takes(msg)) || IsDialogMessageW(handle, &msg);
}

uievent mainwindow::nextevent() {
    MSG msg;
    while (queue.empty()) {
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) return {eventkind::close, origin::none, {}};
        if (intercepted(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    uievent e = std::move(queue.front());
    queue.pop_front();
    return e;
}

bool mainwindow::keyed(const MSG& msg) {
    // Wherever the focus is in the window, the plan editor included; with exactly the row's
    // modifiers held (AltGr is Ctrl+Alt, so it makes another key).
    const auto within = [&msg](HWND window) { return window && (msg.hwnd == window || IsChild(window, msg.hwnd)); };
    if (msg.message != WM_KEYDOWN || !(within(handle) || (finder && within(finder->handle)))) return false;
    const auto down = [](int key) { return GetKeyState(key) < 0; };
    const unsigned held = (down(VK_CONTROL) ? withctrl : 0) | (down(VK_SHIFT) ? withshift : 0) | (down(VK_MENU) ? withalt : 0);
    for (const keyrow& k : keytable) {
        const WPARAM key = k.function ? WPARAM(VK_F1 + k.function - 1) : WPARAM(k.key);
        if (msg.wParam != key || held != k.modifiers) continue;
        queue.push_back({k.kind, k.raises, {}});
        return true;
    }
    return false;
}

void mainwindow::run(const uievent& e) {
    running = true;
    dispatchevent(*this, e);
    running = false;
    ui.endprogress();
}

bool mainwindow::settle() {
    MSG msg;
    bool open = true;
    for (;;) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return false;
            if (intercepted(msg)) continue;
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
    if (const std::optional<element> e = elementof(p)) return at(*e);
    return editor;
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
