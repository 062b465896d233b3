/*
 * Runs the tests under a QApplication, so they can create widgets.
 */
#include <QApplication>

#include <gtest/gtest.h>

void t1SetTestEnvironment();

int main(int argc, char** argv)
{
    // QApplication reads QT_QPA_PLATFORM while it is constructed, so the variables must be set
    // first.
    t1SetTestEnvironment();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
