#include "support.h"

#include <QDir>
#include <QFile>

namespace einvoice::test {

QString vectorsDir()
{
    const QString shared = qEnvironmentVariable("T1_SHARED_DIR");
    if (shared.isEmpty())
        return {};
    const QString dir = QDir(shared).filePath(QStringLiteral("vectors/einvoice"));
    return QFile::exists(dir + QStringLiteral("/README.md")) ? dir : QString();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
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
