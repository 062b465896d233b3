/*
 * Finds and reads the test data; readText and dataText both go through readFile.
 */
#include "support.h"

#include <QDir>
#include <QFile>

namespace einvoice::test {

QString vectorsDir()
{
    return pos::test::sharedVectorsDir(QStringLiteral("einvoice"), QStringLiteral("README.md"));
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // An unreadable file gives the same result as an empty one, so callers must check.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString readText(const QString& path)
{
    return QString::fromUtf8(readFile(path));
}

QString dataText(const QString& name)
{
    return readText(QStringLiteral(EINVOICE_TEST_DATA "/") + name);
}

} // namespace einvoice::test
