// The plan editor's set-up through SendMessageW, in the order the window's description gives, and
// the right-clicks it never sees.
#include "plan-editor.h"

#include <commctrl.h>

#include <Scintilla.h>

#include "display-scale.h"
#include "layout.h"
#include "platform.h"
#include "textcase.h"

namespace {
// Scintilla colours: red in the low byte, then green, then blue.
constexpr LPARAM rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

constexpr WPARAM labelmargin = 1;
constexpr int numberwidth = 30;
constexpr int symbolwidth = 5;

void send(HWND editor, UINT message, WPARAM wparam, LPARAM lparam) { SendMessageW(editor, message, wparam, lparam); }

LRESULT CALLBACK rightclicks(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
    switch (message) {
    case WM_RBUTTONDOWN: {
        auto* handler = reinterpret_cast<std::function<void()>*>(data);
        if (handler && *handler) (*handler)();
        return 0;
    }
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_CONTEXTMENU:
        return 0;
    default:
        return DefSubclassProc(window, message, wparam, lparam);
    }
}
// Ctrl+Alt+U: title case of every selection (Scintilla's own Ctrl+U and Ctrl+Shift+U give lower
// and upper case). Where the keyboard's layout makes a character of Ctrl+Alt+U (AltGr+U), that
// character is not typed as well.
LRESULT CALLBACK casekeys(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR, DWORD_PTR data) {
    bool& swallow = *reinterpret_cast<bool*>(data);
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (wparam == 'U' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) < 0 && GetKeyState(VK_SHIFT) >= 0) {
            titlecase([window](unsigned int m, std::uintptr_t w, std::intptr_t l) {
                return static_cast<std::intptr_t>(SendMessageW(window, m, w, l));
            });
            swallow = true;
            return 0;
        }
        swallow = false;
        break;
    case WM_CHAR:
        if (swallow) {
            swallow = false;
            return 0;
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, casekeys, 2);
        delete &swallow;
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wparam, lparam);
}
}  // namespace

namespace planeditor {
HWND create(HWND parent, int x, int y, int width, int height) {
    HWND editor = CreateWindowExW(WS_EX_CLIENTEDGE, L"Scintilla", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, x, y, width, height,
                                  parent, nullptr, reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)), nullptr);
    if (editor) send(editor, SCI_SETCODEPAGE, SC_CP_UTF8, 0);
    return editor;
}

std::wstring chooseface(const std::function<bool(const std::wstring&)>& resolves, const std::wstring& messageface) {
    for (const wchar_t* face : {L"宋体", L"SimSun"})
        if (resolves(face)) return face;
    return messageface;
}

bool faceresolves(const std::wstring& face) {
    LOGFONTW wanted{};
    wanted.lfHeight = -12;
    wanted.lfCharSet = DEFAULT_CHARSET;
    if (face.size() >= LF_FACESIZE) return false;
    face.copy(wanted.lfFaceName, face.size());
    const HFONT font = CreateFontIndirectW(&wanted);
    const HDC dc = GetDC(nullptr);
    if (!font || !dc) {
        if (font) DeleteObject(font);
        if (dc) ReleaseDC(nullptr, dc);
        return false;
    }
    const HGDIOBJ old = SelectObject(dc, font);
    wchar_t given[LF_FACESIZE] = {};
    const int n = GetTextFaceW(dc, LF_FACESIZE, given);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    // Font names are compared as the system compares them, without regard to letter case.
    return n > 0 && CompareStringOrdinal(given, -1, face.c_str(), -1, TRUE) == CSTR_EQUAL;
}

std::wstring editorface() {
    LOGFONTW message{};
    const std::wstring fallback = display::messagefont(message, basedpi) ? message.lfFaceName : L"";
    return chooseface(faceresolves, fallback);
}

void configure(HWND editor, int dpi) {
    const std::wstring face = editorface();
    const std::string utf8 = plat::toutf8(std::u16string(face.begin(), face.end()));
    send(editor, SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<LPARAM>(utf8.c_str()));
    send(editor, SCI_STYLESETSIZE, STYLE_DEFAULT, 9);
    send(editor, SCI_SETMARGINTYPEN, 0, SC_MARGIN_NUMBER);
    send(editor, SCI_SETMARGINWIDTHN, 0, scaled(numberwidth, dpi));
    send(editor, SCI_SETMARGINTYPEN, labelmargin, SC_MARGIN_TEXT);
    send(editor, SCI_SETMARGINWIDTHN, labelmargin, scaled(250, dpi));
    send(editor, SCI_SETMARGINMASKN, labelmargin, static_cast<LPARAM>(static_cast<unsigned>(SC_MASK_FOLDERS)));
    send(editor, SCI_SETMARGINTYPEN, 2, SC_MARGIN_SYMBOL);
    send(editor, SCI_SETMARGINWIDTHN, 2, scaled(symbolwidth, dpi));
    send(editor, SCI_SETMARGINMASKN, 2, static_cast<LPARAM>(static_cast<unsigned>(SC_MASK_FOLDERS)));
    send(editor, SCI_STYLESETBACK, STYLE_LINENUMBER, rgb(172, 212, 204));
    send(editor, SCI_SETFOLDMARGINCOLOUR, 1, rgb(200, 255, 255));
    send(editor, SCI_STYLESETBACK, STYLE_DEFAULT, rgb(255, 255, 235));
    send(editor, SCI_STYLESETBACK, 1, rgb(228, 255, 255));
    send(editor, SCI_SETMARGINSENSITIVEN, labelmargin, 1);
    // Many names are edited at once: a column with Alt+drag or Alt+Shift+arrows, more carets with
    // Ctrl+click; what is typed goes into every selection, a paste into each of them.
    send(editor, SCI_SETMULTIPLESELECTION, 1, 0);
    send(editor, SCI_SETADDITIONALSELECTIONTYPING, 1, 0);
    send(editor, SCI_SETMULTIPASTE, SC_MULTIPASTE_EACH, 0);
    send(editor, SCI_SETMOUSESELECTIONRECTANGULARSWITCH, 1, 0);
    SetWindowSubclass(editor, casekeys, 2, reinterpret_cast<DWORD_PTR>(new bool(false)));
}

void rescale(HWND editor, int dpi) {
    send(editor, SCI_SETMARGINWIDTHN, 0, scaled(numberwidth, dpi));
    send(editor, SCI_SETMARGINWIDTHN, 2, scaled(symbolwidth, dpi));
}

void labelwidth(HWND editor, int width) { send(editor, SCI_SETMARGINWIDTHN, labelmargin, width); }

void takerightclicks(HWND editor, std::function<void()>* onrightclick) {
    SetWindowSubclass(editor, rightclicks, 1, reinterpret_cast<DWORD_PTR>(onrightclick));
}
}  // namespace planeditor
