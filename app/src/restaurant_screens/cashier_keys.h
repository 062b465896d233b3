/*
 * Builds the objectName strings by which the widgets of the cashier screen can be found, in one
 * place so that the code that sets a name and the code that looks it up cannot drift apart. Fixed
 * widgets have a constant; repeated ones have a function that puts a prefix before an id.
 */
#pragma once

#include <QString>

// The stable keys (objectName) of the restaurant cashier screen.
namespace pos::cashier_keys {

inline QString screen(const QString& orderQuery) { return QStringLiteral("rest-") + orderQuery; }
inline const QString denied = QStringLiteral("r-denied");
inline const QString deniedSwitch = QStringLiteral("r-denied-switch");
inline QString type(const QString& wire) { return QStringLiteral("type-") + wire; }
inline const QString typeBar = QStringLiteral("r-type-bar");
// Equal to what type() returns for "online", so the two must not name different widgets on one
// screen.
inline const QString online = QStringLiteral("type-online");
inline const QString onlineCount = QStringLiteral("online-count");
inline const QString menuSlot = QStringLiteral("r-menu");
inline const QString sidePanel = QStringLiteral("r-side-panel");
inline const QString sheetPanel = QStringLiteral("r-sheet-panel");
inline const QString phoneBar = QStringLiteral("r-phone-bar");
inline const QString phoneCount = QStringLiteral("r-phone-count");
inline const QString openOrder = QStringLiteral("open-order");
inline const QString orderSheet = QStringLiteral("r-order-sheet");
// The item's key and not its position goes in, so a line keeps its name when others before it are
// removed.
inline QString line(const QString& itemKey) { return QStringLiteral("rline-") + itemKey; }
// Also a stem: the panel appends -text and -amount to it for the two parts of the row.
inline const QString service = QStringLiteral("r-service");
inline const QString deliveryFee = QStringLiteral("r-delivery-fee");
inline const QString hold = QStringLiteral("r-hold");
inline const QString split = QStringLiteral("r-split");
inline const QString newOrder = QStringLiteral("r-new");
inline const QString cancel = QStringLiteral("r-cancel");
inline const QString fire = QStringLiteral("r-fire");
inline const QString shiftNote = QStringLiteral("r-shift-note");
inline const QString soldOutDialog = QStringLiteral("sold-out-dialog");
inline const QString soldOutOk = QStringLiteral("sold-out-ok");
inline const QString soldOutBack = QStringLiteral("sold-out-back");

} // namespace pos::cashier_keys
