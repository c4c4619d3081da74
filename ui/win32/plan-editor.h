// The plan editor on Scintilla's Win32 port: creation, configuration, the label margin's width, and
// the right-clicks and drops it takes away from Scintilla.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace planeditor {
// Creates the "Scintilla" window (sunken border, a tab stop) and switches it to UTF-8 before
// anything else is sent to it. Scintilla_RegisterClasses must have run.
HWND create(HWND parent, int x, int y, int width, int height);

// Font, margins and colours, once, right after creation; the margins' pixels at the window's scale
// (the font's size is in points, which Scintilla turns into pixels at the window's own scale).
void configure(HWND editor, int dpi);
// Margins 0 and 2 at another scale (margin 1 follows the splitter in relayout).
void rescale(HWND editor, int dpi);

// The face of the plan text, the first of these that the system's fonts know by that name:
// "宋体" (a Chinese system), "SimSun" (the same font on a system of another language), else the
// face of the system's message font.
std::wstring editorface();
// The rule alone, with what resolves and the message font's face given.
std::wstring chooseface(const std::function<bool(const std::wstring&)>& resolves, const std::wstring& messageface);
// Whether a font asked for by this face name is given with that face, not another in its place.
bool faceresolves(const std::wstring& face);

// The label margin's width; relayout keeps margins 0 and 1 together as wide as the left pane, so
// the labels stand under it and the text begins at the splitter's bar.
void labelwidth(HWND editor, int width);

// Takes right-clicks before Scintilla sees them (no menu, no caret move) and hands them on.
void takerightclicks(HWND editor, std::function<void()>* onrightclick);
}  // namespace planeditor
