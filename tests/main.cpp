// Test entry point: GoogleTest, inside a Qt application (offscreen unless told otherwise) where the
// Qt window's tests are built.
#ifdef QUILLORY_QT
#include <QApplication>
#endif
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform.h"
#include "tree.h"

int main(int argc, char** argv) {
    // Deletions that cannot go beside the program go into the user's data folder: in tests, one of
    // their own, never the real user's.
    const tree datahome;
    setenvvar(windowsrules() ? "LOCALAPPDATA" : "XDG_DATA_HOME", datahome.at());
    ::testing::InitGoogleTest(&argc, argv);
#ifdef QUILLORY_QT
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#endif
    plat::startlocale();
    return RUN_ALL_TESTS();
}
