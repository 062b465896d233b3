#include <QByteArray>
#include <QtGlobal>

// Tests find the source tree and the shared test data through these
// variables; running a test binary by hand gets the build's defaults.
void t1SetTestEnvironment()
{
    if (qEnvironmentVariableIsEmpty("T1_SOURCE_DIR"))
        qputenv("T1_SOURCE_DIR", T1_SOURCE_DIR_DEFAULT);
    if (qEnvironmentVariableIsEmpty("T1_SHARED_DIR"))
        qputenv("T1_SHARED_DIR", T1_SHARED_DIR_DEFAULT);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
