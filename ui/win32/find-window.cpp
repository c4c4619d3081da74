// The find, replace and numbering dialog on Win32: its controls made from the table, access keys
// and Tab through IsDialogMessage, its presses handed to the window's queue.
#include "find-window.h"

#include "display-scale.h"
#include "window.h"

namespace {
constexpr wchar_t dialogclass[] = L"QuilloryFind";
constexpr DWORD dialogstyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD dialogexstyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
// Control identifiers: a row's index from here; Enter and Esc come as IDOK and IDCANCEL.
constexpr int firstid = 100;
}  // namespace

void finddialog::registerclass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = windowproc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = dialogclass;
    RegisterClassExW(&wc);
}

finddialog::finddialog(HWND owner, HINSTANCE instance, int dpi, HFONT font, std::function<void(const uievent&)> raise)
    : owner(owner), scale(dpi), raise(std::move(raise)) {
    handle = CreateWindowExW(dialogexstyle, dialogclass, reinterpret_cast<const wchar_t*>(dialogtitle), dialogstyle, CW_USEDEFAULT,
                             CW_USEDEFAULT, 100, 100, owner, nullptr, instance, nullptr);
    SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    bool firstchoice = true;
    for (std::size_t i = 0; i < dialogcount; ++i) {
        const dialogrow& r = dialogtable[i];
        const madeas as = madeof(r.kind);
        // The choices are one group, which the arrow keys move in; every other control starts one.
        DWORD style = as.style;
        if (r.kind != controlkind::choice || firstchoice) style |= WS_GROUP;
        if (r.kind == controlkind::choice) firstchoice = false;
        const wchar_t* text = reinterpret_cast<const wchar_t*>(r.kind == controlkind::edit ? r.start : r.text);
        HWND c = CreateWindowExW(as.exstyle, as.cls, text, style, 0, 0, 10, 10, handle,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(firstid + i)), instance, nullptr);
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (r.checked) SendMessageW(c, BM_SETCHECK, BST_CHECKED, 0);
        controls[i] = c;
    }
    place();
}

finddialog::~finddialog() {
    if (!handle) return;
    SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
    DestroyWindow(handle);
}

void finddialog::place() {
    const auto px = [this](int n) { return scaled(n, scale); };
    const RECT outer = display::outer({0, 0, px(dialogwidth), px(dialogheight)}, dialogstyle, dialogexstyle, scale);
    SetWindowPos(handle, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (const dialogrow& r : dialogtable) MoveWindow(at(r.name), px(r.at.x), px(r.at.y), px(r.at.width), px(r.at.height), TRUE);
}

void finddialog::rescale(int dpi, HFONT font) {
    scale = dpi;
    for (HWND c : controls) SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    place();
}

bool finddialog::takes(MSG& msg) { return IsWindowVisible(handle) && IsDialogMessageW(handle, &msg); }

std::u16string finddialog::text(field f) {
    const HWND c = at(f);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(c)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(c, text.data(), static_cast<int>(text.size()))));
    return std::u16string(text.begin(), text.end());
}

bool finddialog::checked(field f) { return SendMessageW(at(f), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void finddialog::say(field f, const std::u16string& text) {
    SetWindowTextW(at(f), std::wstring(text.begin(), text.end()).c_str());
}

void finddialog::present(field focus, field pressed) {
    enter = pressed;
    for (const dialogrow& r : dialogtable)
        if (r.kind == controlkind::button)
            SendMessageW(at(r.name), BM_SETSTYLE, r.name == enter ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    if (!IsWindowVisible(handle)) {
        // The first time, and whenever it comes back, over the owner's top left corner.
        RECT o{};
        GetWindowRect(owner, &o);
        SetWindowPos(handle, HWND_TOP, o.left + scaled(60, scale), o.top + scaled(80, scale), 0, 0, SWP_NOSIZE);
    }
    ShowWindow(handle, SW_SHOW);
    SetActiveWindow(handle);
    SetFocus(at(focus));
    SendMessageW(at(focus), EM_SETSEL, 0, -1);
}

bool finddialog::shown() { return IsWindowVisible(handle) != FALSE; }

void finddialog::dismiss() {
    ShowWindow(handle, SW_HIDE);
    // The plan is what the user goes back to.
    SetActiveWindow(owner);
}

LRESULT finddialog::command(WPARAM wparam, LPARAM) {
    const int id = LOWORD(wparam);
    const WORD code = HIWORD(wparam);
    if (id == IDCANCEL) {
        dismiss();
        return 0;
    }
    // Enter anywhere presses the default button.
    const std::size_t i = id == IDOK ? indexof(enter) : static_cast<std::size_t>(id - firstid);
    if (i >= dialogcount) return 0;
    const dialogrow& r = dialogtable[i];
    if (r.kind == controlkind::button && code == BN_CLICKED) raise({eventkind::control, r.raises, {}});
    else if ((r.kind == controlkind::edit && code == EN_CHANGE) || (r.kind == controlkind::checkbox && code == BN_CLICKED))
        checkrule(*this);
    return 0;
}

LRESULT CALLBACK finddialog::windowproc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<finddialog*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
    case WM_CLOSE: self->dismiss(); return 0;
    case WM_ACTIVATE:
        // The control that had the focus gets it back when the user returns to the dialog, as in
        // a dialog of the system's.
        if (LOWORD(wparam) == WA_INACTIVE) {
            if (const HWND f = GetFocus(); f && IsChild(window, f)) self->lastfocus = f;
        } else if (self->lastfocus && IsWindow(self->lastfocus)) {
            SetFocus(self->lastfocus);
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    case WM_COMMAND: return self->command(wparam, lparam);
    case DM_GETDEFID: return MAKELRESULT(firstid + indexof(self->enter), DC_HASDEFID);
    case WM_NEXTDLGCTL: {
        // IsDialogMessage moves the focus with this (Tab, and a caption's access key), which only a
        // dialog's own window callback answers: the control given, or the next or previous one.
        const HWND to = LOWORD(lparam) ? reinterpret_cast<HWND>(wparam) : GetNextDlgTabItem(window, GetFocus(), wparam != 0);
        if (to) {
            SetFocus(to);
            if (SendMessageW(to, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(to, EM_SETSEL, 0, -1);
        }
        return 0;
    }
    case WM_CTLCOLORSTATIC:
        if (reinterpret_cast<HWND>(lparam) == self->at(field::error)) {
            const HDC dc = reinterpret_cast<HDC>(wparam);
            SetTextColor(dc, RGB(255, 0, 0));
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        return DefWindowProcW(window, message, wparam, lparam);
    default: return DefWindowProcW(window, message, wparam, lparam);
    }
}
