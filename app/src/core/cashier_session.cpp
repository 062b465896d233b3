/*
 * Answers permission questions by set lookup; the owner flag skips the lookup, and the list
 * overload builds a set on each call before delegating.
 */
#include "core/cashier_session.h"

namespace pos {

bool hasPermission(const QSet<QString>& granted, const QString& permission)
{
    if (granted.contains(QStringLiteral("*")) || granted.contains(permission))
        return true;
    const QStringList segments = permission.split(QLatin1Char('.'));
    // For "a.b.c" this tries "a.b.*", then "a.*"; a name without dots skips the loop.
    for (qsizetype n = segments.size() - 1; n >= 1; --n) {
        if (granted.contains(segments.mid(0, n).join(QLatin1Char('.')) + QStringLiteral(".*")))
            return true;
    }
    return false;
}

bool hasPermission(const QStringList& granted, const QString& permission)
{
    return hasPermission(QSet<QString>(granted.begin(), granted.end()), permission);
}

bool CashierSession::can(const QString& permission) const
{
    return isOwner || hasPermission(permissions, permission);
}

} // namespace pos
