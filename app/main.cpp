// Entry point: start-up and the main loop. (minimal window until the real one lands)
#include <QApplication>
#include <QWidget>

#include "platform.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    plat::startlocale();
    QWidget window;
    window.setWindowTitle("Quillory");
    window.resize(800, 600);
    window.show();
    app.exec();
    return 0;
}
