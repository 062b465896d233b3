/*
 * Keeps the object names of the screen's controls in one place: fixed strings for controls that
 * exist once, and functions that put a prefix before a booking, subscription or performer id. The
 * prefixes keep names apart when one id serves several controls: booking 42 has the row "bk-42"
 * and the panel "bk-panel-42".
 */
#pragma once

#include <QString>

// Keys (objectName) of the bookings screen's controls; tests use the same.
namespace pos::bookings_keys {

inline const QString screen = QStringLiteral("bookings-screen");
inline const QString offline = QStringLiteral("bk-offline");
inline const QString noPerm = QStringLiteral("bk-no-perm");
inline const QString spinner = QStringLiteral("bk-loading");
inline const QString error = QStringLiteral("bk-error");
inline const QString empty = QStringLiteral("bk-empty");
inline const QString list = QStringLiteral("bk-list");
inline const QString pickHint = QStringLiteral("bk-pick");
inline const QString assign = QStringLiteral("bk-assign");
inline const QString sessionUsed = QStringLiteral("bk-session-used");
inline const QString blocked = QStringLiteral("bk-blocked");
inline const QString due = QStringLiteral("bk-due");
inline const QString pay = QStringLiteral("bk-pay");
inline const QString payHint = QStringLiteral("bk-pay-hint");
inline const QString packageDialog = QStringLiteral("bk-package-dialog");
inline const QString noPackage = QStringLiteral("bk-no-package");
inline const QString packageBack = QStringLiteral("bk-package-back");
inline const QString staffSheet = QStringLiteral("bk-staff-sheet");
inline const QString noStaff = QStringLiteral("bk-no-staff");

// The row uses the bare prefix, so booking ids share a name space with the fixed keys above: an id
// must not equal an ending such as "list" or "pay".
inline QString row(const QString& id) { return QStringLiteral("bk-") + id; }
inline QString checkIn(const QString& id) { return QStringLiteral("bk-checkin-") + id; }
inline QString panel(const QString& id) { return QStringLiteral("bk-panel-") + id; }
// The same subscription has two keys, because its line in the panel and its row in the package
// dialog can exist at the same time.
inline QString package(const QString& subscriptionId) { return QStringLiteral("bk-pkg-") + subscriptionId; }
inline QString usePackage(const QString& subscriptionId) { return QStringLiteral("bk-use-") + subscriptionId; }
inline QString performer(const QString& id) { return QStringLiteral("bk-staff-") + id; }

} // namespace pos::bookings_keys
