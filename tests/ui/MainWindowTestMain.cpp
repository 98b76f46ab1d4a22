// The entry of the main-window test programs: a private settings home before anything reads
// settings, then one offscreen application for every test.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/ui/MainWindowTestHome.h"

int main(int argc, char** argv)
{
    MainWindowTestHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
