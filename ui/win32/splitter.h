// The splitter of the upper band as a Win32 window: two panes side by side with a 7-pixel raised
// bar between them, dragged with the mouse; the arithmetic is the shared splitrule's.
#pragma once

#include <windows.h>

#include "split-rule.h"

class splitter {
public:
    // Registers the window class once per process.
    static void registerclass(HINSTANCE instance);

    // Creates the splitter window in parent and takes the two panes as its children.
    splitter(HWND parent, HWND left, HWND right, int x, int y, int width, int height);

    int position() const { return rule.leftwidth; }
    double ratio() const { return rule.share; }
    void setposition(int p);
    void setminimums(int left, int right);
    // The bar's width at the window's scale.
    void setbar(int width);
    // Dragging the bar as the mouse does it: grab within the bar, then pointer within the splitter.
    void startdrag(int grab);
    void dragto(int pointer);

    HWND handle = nullptr;
    HWND left;
    HWND right;

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    int width() const;
    void arrange();
    bool onbar(int x) const { return x >= rule.leftwidth && x < rule.leftwidth + rule.bar; }

    splitrule rule;
    bool dragging = false;
};
