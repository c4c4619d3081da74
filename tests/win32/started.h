// What the window tests need once per process: OLE for drops, the common controls and the
// window classes.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include "window.h"

inline void startonce() {
    static const bool started = [] {
        OleInitialize(nullptr);
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
        InitCommonControlsEx(&controls);
        mainwindow::registerclasses(GetModuleHandleW(nullptr));
        return true;
    }();
    (void)started;
}
