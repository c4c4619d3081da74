// Entry point of the Windows program: start-up in its order, then the main loop until the window
// is closed.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>

#include "platform.h"
#include "session.h"
#include "win32-host.h"
#include "window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    // The locale of the user's environment, numbers staying "C": the sort of the items needs it.
    plat::startlocale();
    // File drops and the folder chooser need OLE on this thread.
    OleInitialize(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    mainwindow::registerclasses(instance);
    {
        win32host ui;
        session s(ui);
        // Every batch rename leaves its journal in the user's data folder: the way back.
        s.journalfolder = plat::journalfolder();
        mainwindow window(s, ui, instance);
        window.relayout();
        window.hook();
        ShowWindow(window.handle, show);
        UpdateWindow(window.handle);
        for (;;) {
            const uievent e = window.nextevent();
            window.run(e);
            if (e.kind == eventkind::close) break;
        }
    }
    OleUninitialize();
    // Closing asks nothing and saves nothing: the exit code is always 0.
    return 0;
}
