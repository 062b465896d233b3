/*
 * Holds the widget names of one screen: constants for parts that occur once, and builders that add
 * an id or a key to a prefix for parts that repeat. The screen also forms a few names by adding
 * "-text", "-title" or "-price" to a constant, so changing a constant renames those widgets too.
 */
#pragma once

#include <QString>

// The keys (objectNames) of the kiosk screen.
namespace pos::kiosk_keys {

inline const QString screen = QStringLiteral("kiosk-screen");
inline const QString gate = QStringLiteral("kiosk-gate");
inline const QString switchUser = QStringLiteral("kiosk-switch-user");
inline const QString attract = QStringLiteral("kiosk-attract");
inline const QString arabic = QStringLiteral("kiosk-ar");
inline const QString english = QStringLiteral("kiosk-en");
inline const QString browse = QStringLiteral("kiosk-browse");
inline const QString title = QStringLiteral("kiosk-title");
inline const QString offline = QStringLiteral("kiosk-offline");
inline const QString categories = QStringLiteral("kiosk-categories");
inline const QString noMenu = QStringLiteral("kiosk-no-menu");
inline const QString upsell = QStringLiteral("kiosk-upsell");
inline const QString upsellAdd = QStringLiteral("kiosk-upsell-add");
inline const QString error = QStringLiteral("kiosk-error");
inline const QString cart = QStringLiteral("kiosk-cart");
inline const QString pay = QStringLiteral("kiosk-pay");
inline const QString cartSheet = QStringLiteral("kiosk-cart-sheet");
inline const QString cartTotal = QStringLiteral("kiosk-cart-total");
inline const QString card = QStringLiteral("kiosk-card");
inline const QString counter = QStringLiteral("kiosk-counter");
inline const QString done = QStringLiteral("kiosk-done");
inline const QString number = QStringLiteral("kiosk-number");
inline const QString doneText = QStringLiteral("kiosk-done-text");
inline const QString newOrder = QStringLiteral("kiosk-new");

// Names the language chips above the menu, such as "kiosk-lang-ar"; the buttons of the attract
// view have constants of their own, such as "kiosk-ar".
inline QString language(const QString& code) { return QStringLiteral("kiosk-lang-") + code; }
inline QString category(const QString& id) { return QStringLiteral("kiosk-cat-") + id; }
inline QString item(const QString& productId) { return QStringLiteral("kiosk-item-") + productId; }
// This and the next two take the key of an order line, not a product id, because the cart sheet
// builds one set of controls for each line.
inline QString minus(const QString& itemKey) { return QStringLiteral("kc-minus-") + itemKey; }
inline QString plus(const QString& itemKey) { return QStringLiteral("kc-plus-") + itemKey; }
inline QString qty(const QString& itemKey) { return QStringLiteral("kc-qty-") + itemKey; }

} // namespace pos::kiosk_keys
