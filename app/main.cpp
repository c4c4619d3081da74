// Entry point: start-up in its order, then the main loop until the window is closed.
#include <QApplication>
#include <QTimer>

#include <string>
#include <vector>

#include "arguments.h"
#include "dispatch.h"
#include "platform.h"
#include "qt-host.h"
#include "session.h"
#include "window.h"

int main(int argc, char** argv) {
    // Qt takes its own options (-platform, -style, ...) out of argv; what is left are paths.
    QApplication app(argc, argv);
    // The locale of the user's environment, numbers staying "C": the sort of the items needs it.
    plat::startlocale();
    qthost ui;
    session s(ui);
    // Every batch rename leaves its journal in the user's data folder: the way back.
    s.journalfolder = plat::journalfolder();
    mainwindow window(s, ui);
    window.relayout();
    window.show();
    // "quillory PATH...", as a file manager's "Open with" starts it: the paths are taken as a drop
    // of them would be, once the window shows, so that a long collection has its progress dialog;
    // "quillory --undo [JOURNAL]" loads an undo plan the same way.
    std::vector<std::u16string> args;
    for (int i = 1; i < argc; ++i) args.push_back(plat::namefrombytes(argv[i]));
    const uievent first = startup(args, plat::exepath());
    if (first.kind != eventkind::other) QTimer::singleShot(0, &window, [&window, &first] { window.handle(first); });
    app.exec();
    // Closing asks nothing and saves nothing: the exit code is always 0.
    return 0;
}
