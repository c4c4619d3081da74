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

// Font, margins and colours, once, right after creation.
void configure(HWND editor);

// The label margin's width; relayout keeps margins 0 and 1 together as wide as the left pane, so
// the labels stand under it and the text begins at the splitter's bar.
void labelwidth(HWND editor, int width);

// Takes right-clicks before Scintilla sees them (no menu, no caret move) and hands them on.
void takerightclicks(HWND editor, std::function<void()>* onrightclick);
}  // namespace planeditor
