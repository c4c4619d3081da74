// Test entry point: a Qt application (offscreen unless told otherwise) around GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    plat::startlocale();
    return RUN_ALL_TESTS();
}
