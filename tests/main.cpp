// Test entry point: a Qt application (offscreen unless told otherwise) around GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform.h"
#include "tree.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Deletions that cannot go beside the program go into the user's data folder: in tests, one of
    // their own, never the real user's.
    const tree datahome;
    setenv("XDG_DATA_HOME", datahome.at().c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    plat::startlocale();
    return RUN_ALL_TESTS();
}
