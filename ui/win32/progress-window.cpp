// The progress window of long commands: the stage, the counts, a bar, and Stop.
#include "progress-window.h"

#include <commctrl.h>

#include <string>

#include "display-scale.h"
#include "layout.h"
#include "stage-text.h"

namespace {
constexpr wchar_t classname[] = L"QuilloryProgress";
constexpr int stopid = 1;
constexpr DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
// The client area and the places of the controls, in pixels at 96 DPI.
constexpr int clientwidth = 380, clientheight = 130;
struct place {
    int x, y, width, height;
};
constexpr place whatat{12, 10, 356, 20}, countsat{12, 32, 356, 20}, barat{12, 56, 356, 18}, stopat{268, 90, 100, 28};
}  // namespace

void progresswindow::registerclass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_WAIT);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = classname;
    RegisterClassExW(&wc);
}

void progresswindow::create(HWND owner) {
    const HINSTANCE instance = owner ? reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(owner, GWLP_HINSTANCE)) : GetModuleHandleW(nullptr);
    // Its figures are pixels at 96 DPI, laid out at the scale of the main window's screen.
    const int dpi = owner ? display::windowdpi(owner) : display::systemdpi();
    const RECT frame = display::outer({0, 0, scaled(clientwidth, dpi), scaled(clientheight, dpi)}, style, WS_EX_DLGMODALFRAME, dpi);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    // Centred over the main window.
    RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (owner) GetWindowRect(owner, &over);
    const int x = over.left + (over.right - over.left - w) / 2, y = over.top + (over.bottom - over.top - h) / 2;
    handle = CreateWindowExW(WS_EX_DLGMODALFRAME, classname, L"请稍候", style, x, y, w, h, owner, nullptr, instance, nullptr);
    SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    const auto child = [&](const wchar_t* cls, const wchar_t* text, DWORD more, HMENU id) {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | more, 0, 0, 0, 0, handle, id, instance, nullptr);
    };
    what = child(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, nullptr);
    counts = child(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, nullptr);
    bar = child(PROGRESS_CLASSW, L"", 0, nullptr);
    SendMessageW(bar, PBM_SETRANGE32, 0, 1000);
    stopbutton = child(L"BUTTON", L"停止", WS_TABSTOP | BS_DEFPUSHBUTTON, reinterpret_cast<HMENU>(static_cast<INT_PTR>(stopid)));
    rescale(dpi);
    // Modal to the main window: no click or drop reaches it while the command runs.
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        disabled = owner;
    }
    ShowWindow(handle, SW_SHOWNORMAL);
}

void progresswindow::rescale(int dpi) {
    const HFONT old = font;
    LOGFONTW message{};
    font = display::messagefont(message, dpi) ? CreateFontIndirectW(&message) : nullptr;
    const auto put = [&](HWND c, const place& p) {
        MoveWindow(c, scaled(p.x, dpi), scaled(p.y, dpi), scaled(p.width, dpi), scaled(p.height, dpi), TRUE);
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font : GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    };
    put(what, whatat);
    put(counts, countsat);
    put(bar, barat);
    put(stopbutton, stopat);
    if (old) DeleteObject(old);
}

void progresswindow::show(stage step, std::size_t done, std::size_t all) {
    stoppable = step != stage::render;
    SetWindowTextW(what, reinterpret_cast<const wchar_t*>(stagetext(step)));
    std::wstring text;
    if (all == 0) {
        text = L"已找到 " + std::to_wstring(done) + L" 项";
    } else {
        text = L"已处理 " + std::to_wstring(done) + L" / " + std::to_wstring(all) + (step == stage::replace ? L" 个字符" : L" 项");
    }
    SetWindowTextW(counts, text.c_str());
    // An unknown total runs the bar as a marquee; a known one counts in thousandths.
    const bool unknown = all == 0;
    if (unknown != marquee) {
        LONG_PTR style = GetWindowLongPtrW(bar, GWL_STYLE);
        style = unknown ? (style | PBS_MARQUEE) : (style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
        SetWindowLongPtrW(bar, GWL_STYLE, style);
        SendMessageW(bar, PBM_SETMARQUEE, unknown, 30);
        marquee = unknown;
    }
    if (!unknown) SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(static_cast<double>(done) * 1000.0 / static_cast<double>(all)), 0);
    EnableWindow(stopbutton, stoppable && !stop);
}

void progresswindow::askstop() {
    // Escape, the close box and the button ask for the same; while a render writes the editor,
    // nothing can be stopped and they do nothing.
    if (!stoppable || stop) return;
    stop = true;
    EnableWindow(stopbutton, FALSE);
    SetWindowTextW(stopbutton, L"正在停止…");
}

bool progresswindow::report(HWND owner, stage step, std::size_t done, std::size_t all) {
    const std::uint64_t now = GetTickCount64();
    if (!started) {
        started = true;
        since = now;
        painted = 0;
        return false;
    }
    if (now - since < delay) return false;
    if (!handle) {
        create(owner);
        painted = now - repaint;
    }
    if (now - painted >= repaint) {
        painted = now;
        show(step, done, all);
        // Paints both windows and takes the click on Stop; the main window takes no input now.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            if (IsDialogMessageW(handle, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return stop;
}

void progresswindow::end() {
    if (disabled) {
        EnableWindow(disabled, TRUE);
        disabled = nullptr;
    }
    if (handle) {
        SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
        DestroyWindow(handle);
        handle = nullptr;
    }
    if (font) {
        DeleteObject(font);
        font = nullptr;
    }
    started = false;
    stop = false;
    stoppable = true;
    marquee = false;
}

LRESULT CALLBACK progresswindow::proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<progresswindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self) {
        if (message == WM_CLOSE || (message == WM_COMMAND && (LOWORD(wparam) == stopid || LOWORD(wparam) == IDCANCEL))) {
            self->askstop();
            return 0;
        }
        // Moved to a screen of another scale: its controls and font follow, in the place and size
        // that Windows suggests.
        if (message == WM_DPICHANGED) {
            self->rescale(LOWORD(wparam));
            const RECT* r = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}
