// The Win32 splitter: the bar's painting, pointer and drag, and the panes following its width.
#include "splitter.h"

#include <windowsx.h>

namespace {
constexpr wchar_t classname[] = L"QuillorySplitter";
}

void splitter::registerclass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = classname;
    RegisterClassExW(&wc);
}

splitter::splitter(HWND parent, HWND leftpane, HWND rightpane, int x, int y, int w, int h) : left(leftpane), right(rightpane) {
    // The panes' tab stops are reached through the splitter too.
    handle = CreateWindowExW(WS_EX_CONTROLPARENT, classname, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, x, y, w, h,
                             parent, nullptr, reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
    SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetParent(left, handle);
    SetParent(right, handle);
    rule.seenwidth = width();
}

int splitter::width() const {
    RECT r{};
    GetClientRect(handle, &r);
    return r.right - r.left;
}

void splitter::arrange() {
    RECT r{};
    GetClientRect(handle, &r);
    const int h = r.bottom - r.top;
    // Each pane's WM_SIZE runs relayout, nested, as the window callback does for any pane.
    MoveWindow(left, 0, 0, rule.leftwidth, h, TRUE);
    MoveWindow(right, rule.leftwidth + rule.bar, 0, rule.rightwidth, h, TRUE);
    InvalidateRect(handle, nullptr, TRUE);
}

void splitter::setposition(int p) {
    rule.setposition(width(), p);
    arrange();
}

void splitter::setminimums(int leftmin, int rightmin) {
    rule.setminimums(width(), leftmin, rightmin);
    arrange();
}

void splitter::setbar(int w) {
    rule.bar = w;
    arrange();
}

void splitter::startdrag(int grab) { rule.grabx = grab; }

void splitter::dragto(int pointer) {
    if (rule.available(width()) <= 0) return;
    rule.dragto(width(), pointer);
    arrange();
}

LRESULT CALLBACK splitter::proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<splitter*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
    case WM_SIZE:
        self->rule.follow(self->width());
        self->arrange();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT r{};
        GetClientRect(window, &r);
        RECT bar{self->rule.leftwidth, 0, self->rule.leftwidth + self->rule.bar, r.bottom};
        FillRect(dc, &bar, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &bar, EDGE_RAISED, BF_RECT);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_SETCURSOR: {
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(window, &pt);
        if (self->dragging || self->onbar(pt.x)) {
            SetCursor(LoadCursorW(nullptr, IDC_SIZEWE));
            return TRUE;
        }
        break;
    }
    case WM_LBUTTONDOWN: {
        const int x = GET_X_LPARAM(lparam);
        if (!self->onbar(x)) break;
        self->startdrag(x - self->rule.leftwidth);
        self->dragging = true;
        SetCapture(window);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (self->dragging && (wparam & MK_LBUTTON)) {
            self->dragto(GET_X_LPARAM(lparam));
            return 0;
        }
        break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (self->dragging) {
            self->dragging = false;
            if (message == WM_LBUTTONUP) ReleaseCapture();
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}
