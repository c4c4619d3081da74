// The display scale through user32's per-monitor functions, looked up at run time so that the
// program still starts where they are missing (there the system's DPI is every window's).
#include "display-scale.h"

#include <algorithm>
#include <vector>

#include "layout.h"

namespace {
template <typename F>
F lookup(const char* name) {
    static const HMODULE user = GetModuleHandleW(L"user32.dll");
    return user ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user, name))) : nullptr;
}

using fordpisystem = UINT(WINAPI*)();
using fordpiwindow = UINT(WINAPI*)(HWND);
using metricsfordpi = int(WINAPI*)(int, UINT);
using adjustfordpi = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
using parametersfordpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
}  // namespace

namespace display {
int systemdpi() {
    static const auto get = lookup<fordpisystem>("GetDpiForSystem");
    if (get) return static_cast<int>(get());
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : basedpi;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : basedpi;
}

int windowdpi(HWND window) {
    static const auto get = lookup<fordpiwindow>("GetDpiForWindow");
    const int dpi = get && window ? static_cast<int>(get(window)) : 0;
    return dpi > 0 ? dpi : systemdpi();
}

int metric(int index, int dpi) {
    static const auto get = lookup<metricsfordpi>("GetSystemMetricsForDpi");
    if (get) return get(index, static_cast<UINT>(dpi));
    return MulDiv(GetSystemMetrics(index), dpi, systemdpi());
}

RECT outer(RECT client, DWORD style, DWORD exstyle, int dpi) {
    static const auto adjust = lookup<adjustfordpi>("AdjustWindowRectExForDpi");
    if (!adjust || !adjust(&client, style, FALSE, exstyle, static_cast<UINT>(dpi))) AdjustWindowRectEx(&client, style, FALSE, exstyle);
    return client;
}

bool messagefont(LOGFONTW& font, int dpi) {
    static const auto get = lookup<parametersfordpi>("SystemParametersInfoForDpi");
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (get && get(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(dpi))) {
        font = metrics.lfMessageFont;
        return true;
    }
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return false;
    // The system's figures are those of its own DPI.
    font = metrics.lfMessageFont;
    font.lfHeight = MulDiv(font.lfHeight, dpi, systemdpi());
    return true;
}

bool hasglyphs(HFONT font, const wchar_t* text) {
    const int n = lstrlenW(text);
    const HDC dc = GetDC(nullptr);
    if (!font || !dc) {
        if (dc) ReleaseDC(nullptr, dc);
        return false;
    }
    const HGDIOBJ old = SelectObject(dc, font);
    std::vector<WORD> glyphs(static_cast<std::size_t>(n) + 1);
    const bool all = GetGlyphIndicesW(dc, text, n, glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) == static_cast<DWORD>(n) &&
                     std::find(glyphs.begin(), glyphs.begin() + n, WORD(0xFFFF)) == glyphs.begin() + n;
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return all;
}

HFONT glyphfont(const LOGFONTW& like, const wchar_t* text) {
    const HFONT own = CreateFontIndirectW(&like);
    const bool has = hasglyphs(own, text);
    if (own) DeleteObject(own);
    if (has) return nullptr;
    // The symbol fonts of Windows 7 and later, and of Windows 10's emoji.
    for (const wchar_t* face : {L"Segoe UI Symbol", L"Segoe UI Emoji"}) {
        LOGFONTW wanted = like;
        lstrcpynW(wanted.lfFaceName, face, LF_FACESIZE);
        wanted.lfCharSet = DEFAULT_CHARSET;
        const HFONT font = CreateFontIndirectW(&wanted);
        if (hasglyphs(font, text)) return font;
        if (font) DeleteObject(font);
    }
    return nullptr;
}
}  // namespace display
