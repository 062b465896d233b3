/*
 * Runs the tests under a QCoreApplication, for test binaries that use no widgets.
 */
#include <QCoreApplication>

#include <gtest/gtest.h>

void t1SetTestEnvironment();

int main(int argc, char** argv)
{
    t1SetTestEnvironment();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
