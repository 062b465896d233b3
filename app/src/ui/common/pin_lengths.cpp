/*
 * Keeps one process-wide table from user id to PIN length, shared by the static methods and built
 * on first use.
 */
#include "ui/common/pin_lengths.h"

#include <QHash>

namespace pos {

namespace {

QHash<QString, int>& lengths()
{
    static QHash<QString, int> map;
    return map;
}

} // namespace

std::optional<int> PinLengths::known(const QString& userId)
{
    const auto it = lengths().constFind(userId);
    if (it == lengths().constEnd())
        return std::nullopt;
    return *it;
}

void PinLengths::remember(const QString& userId, int length)
{
    // Replaces an earlier length for the same member.
    lengths().insert(userId, length);
}

void PinLengths::forget(const QString& userId)
{
    lengths().remove(userId);
}

void PinLengths::forgetAll()
{
    lengths().clear();
}

} // namespace pos
