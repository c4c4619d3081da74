// Entry point of the Windows program: start-up in its order, then the main loop until the window
// is closed.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "arguments.h"
#include "drop-server.h"
#include "platform.h"
#include "session.h"
#include "win32-host.h"
#include "window.h"

namespace {
// The paths after the program's own name, split as the system splits every program's command
// line, so that a quoted path with spaces arrives whole.
std::vector<std::u16string> commandline() {
    std::vector<std::u16string> args;
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!argv) return args;
    for (int i = 1; i < count; ++i) args.emplace_back(argv[i], argv[i] + wcslen(argv[i]));
    LocalFree(argv);
    return args;
}
}  // namespace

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
        // Started by COM for "Send to": the items come as the shell's drop on the program's class,
        // which is served before the window shows, so that the shell's call finds it; its paths
        // are taken as those of a command line are.
        const std::vector<std::u16string> args = commandline();
        const bool forshell = embedded(args);
        std::unique_ptr<dropserver> server;
        if (forshell)
            server = std::make_unique<dropserver>([&window](std::vector<std::u16string> paths) {
                window.queue.push_back({eventkind::drop, origin::none, std::move(paths)});
            });
        ShowWindow(window.handle, show);
        UpdateWindow(window.handle);
        // Folders dropped onto the program's icon, shortcuts with arguments: the paths are taken as
        // a drop of them would be, once the window shows, so that a long collection has its
        // progress window; "quillory.exe --undo [JOURNAL]" loads an undo plan.
        uievent first = startup(forshell ? std::vector<std::u16string>{} : args, plat::exepath());
        if (first.kind != eventkind::other) window.queue.push_back(std::move(first));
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
