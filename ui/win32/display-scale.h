// The display scale on Win32: the DPI of the system and of a window, and the system's figures (frame
// widths, the message font, a window's outer size) at a given DPI, through the functions of Windows
// 10 1607 and later where they exist and the system-wide figures where they do not.
#pragma once

#include <windows.h>

namespace display {
// The DPI that windows start with (that of the primary screen); 96 at 100 %.
int systemdpi();
// The DPI of the screen the window is on.
int windowdpi(HWND window);
// GetSystemMetrics at the given DPI.
int metric(int index, int dpi);
// The outer rectangle of a window with that client rectangle, style and extended style.
RECT outer(RECT client, DWORD style, DWORD exstyle, int dpi);
// The system's message font at the given DPI; false when it cannot be had.
bool messagefont(LOGFONTW& font, int dpi);
// Whether the font has a glyph for every character of the text.
bool hasglyphs(HFONT font, const wchar_t* text);
// A font like the given one (its size and weight) for a text it lacks glyphs for (the arrow " \u27a4"
// in the CJK fonts of a Chinese system's message font): a symbol font of Windows that has them
// all. Null where the font itself has them, or no such font is there: the caller keeps its own.
HFONT glyphfont(const LOGFONTW& like, const wchar_t* text);
}  // namespace display
