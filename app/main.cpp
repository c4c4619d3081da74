// Entry point: start-up in its order, then the main loop until the window is closed.
#include <QApplication>

#include "platform.h"
#include "qt-host.h"
#include "session.h"
#include "window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The locale of the user's environment, numbers staying "C": the sort of the items needs it.
    plat::startlocale();
    qthost ui;
    session s(ui);
    mainwindow window(s, ui);
    window.relayout();
    window.show();
    app.exec();
    // Closing asks nothing and saves nothing: the exit code is always 0.
    return 0;
}
