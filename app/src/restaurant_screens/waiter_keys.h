/*
 * Gives the widgets of the waiter's screen their object names, so that code outside a widget can
 * find it by a fixed string. Single widgets have constants, and repeated ones have functions that
 * add a number or key to a prefix.
 */
#pragma once

#include <QString>

// The stable keys (objectName) of the waiter's handheld screen.
namespace pos::waiter_keys {

// The order's local id is part of the name, so screens of two orders differ.
inline QString screen(const QString& orderLocalId) { return QStringLiteral("waiter-") + orderLocalId; }
inline const QString denied = QStringLiteral("w-denied");
inline const QString deniedSwitch = QStringLiteral("w-denied-switch");
inline const QString tables = QStringLiteral("w-tables-view");
inline const QString order = QStringLiteral("w-order");
inline const QString loading = QStringLiteral("w-loading");

inline const QString back = QStringLiteral("w-back");
inline const QString title = QStringLiteral("w-title");
inline const QString subtitle = QStringLiteral("w-subtitle");
inline const QString menu = QStringLiteral("w-menu");

inline const QString seatBar = QStringLiteral("w-seats");
inline const QString seatAll = QStringLiteral("w-seat-all");
// seat(3) gives "w-seat-3"; the pill for the whole table uses seatAll instead of a number.
inline QString seat(int n) { return QStringLiteral("w-seat-%1").arg(n); }
inline const QString courseBar = QStringLiteral("w-courses");
inline QString course(int n) { return QStringLiteral("w-course-%1").arg(n); }

inline const QString lines = QStringLiteral("w-lines");
// Built from the item's key, not its position, so a row keeps its name when rows above it go.
inline QString line(const QString& itemKey) { return QStringLiteral("w-line-") + itemKey; }
inline const QString empty = QStringLiteral("w-empty");
inline const QString add = QStringLiteral("w-add");

inline const QString total = QStringLiteral("w-total");
inline const QString hold = QStringLiteral("w-hold");
inline const QString fire = QStringLiteral("w-fire");
inline const QString pay = QStringLiteral("w-pay");

inline const QString addPage = QStringLiteral("w-add-page");
inline const QString addTitle = QStringLiteral("w-add-title");
inline const QString addDone = QStringLiteral("w-add-done");

inline const QString moreSheet = QStringLiteral("w-more");
// fireCourse(2) gives "w-fire-2", apart from "w-fire", the send button.
inline QString fireCourse(int n) { return QStringLiteral("w-fire-%1").arg(n); }
inline const QString bill = QStringLiteral("w-bill");
inline const QString split = QStringLiteral("w-split");
inline const QString payMenu = QStringLiteral("w-pay-menu");
inline const QString toTables = QStringLiteral("w-tables");

} // namespace pos::waiter_keys
