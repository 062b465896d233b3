/*
 * Finds the till's database folder, creates it when needed and opens the store in it. As this is a
 * coroutine, the errors thrown here reach the caller when the task is awaited, not from the call
 * itself.
 */
#include "store/open_pos_store.h"

#include "core/errors.h"

#include <QDir>
#include <QStandardPaths>

namespace pos {

QCoro::Task<std::unique_ptr<SqlitePosStore>> openPosStore()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        throw StateError(QStringLiteral("the platform gives no application-support folder for the till's database"));
    if (!QDir().mkpath(folder))
        throw StateError(QStringLiteral("cannot create the application-support folder \"%1\"").arg(folder));
    const QString path = QDir::toNativeSeparators(QDir(folder).filePath(QString::fromLatin1(kPosStoreFileName)));
    co_return SqlitePosStore::open(path);
}

} // namespace pos
