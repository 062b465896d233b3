/*
 * Builds the object names by which the restaurant widgets can be told apart and looked up. One-off
 * widgets have constant strings, while repeated ones have functions that append an id, a number or
 * both to a fixed prefix. Nothing is registered or checked here: the same arguments give the same
 * text, so the code that names a widget and the code that looks it up agree as long as both go
 * through these helpers. The ids are inserted unchanged, so uniqueness rests on the ids themselves
 * and on the prefixes staying distinct.
 */
#pragma once

#include <QString>

// The stable keys (objectName) of the restaurant screens' shared views,
// sheets and dialogs.
namespace pos::rest_keys {

inline const QString lanLost = QStringLiteral("lan-lost");
inline const QString offline = QStringLiteral("rest-offline");
inline const QString setupError = QStringLiteral("rest-setup-error");
// The number goes in through a plain %1, which formats with the C locale, so the key keeps ASCII
// digits even under an Arabic interface: level 2 gives "banner-offline-2".
inline QString receiptsLate(int level) { return QStringLiteral("banner-offline-%1").arg(level); }
// Takes the same id as opRetry and opDrop. For id "a7" the three keys are "op-failed-a7",
// "op-retry-a7" and "op-drop-a7", so one operation's widgets can be found from its id alone.
inline QString opFailed(const QString& id) { return QStringLiteral("op-failed-") + id; }
inline QString opRetry(const QString& id) { return QStringLiteral("op-retry-") + id; }
inline QString fireRefused(const QString& orderLocalId) { return QStringLiteral("fire-refused-") + orderLocalId; }
// Extends the prefix of fireRefused, so a search for names starting with "fire-refused-" matches
// this key too. Match the full name to get only one of them.
inline QString fireRefusedDismiss(const QString& orderLocalId) { return QStringLiteral("fire-refused-ok-") + orderLocalId; }
inline const QString hubWrongCodes = QStringLiteral("hub-wrong-codes");
inline const QString kitchenFiller = QStringLiteral("kitchen-filler");
inline QString orderTwins(const QString& orderLocalId) { return QStringLiteral("order-twins-") + orderLocalId; }
inline QString orderTwinsDismiss(const QString& orderLocalId) { return QStringLiteral("order-twins-ok-") + orderLocalId; }
inline QString opDrop(const QString& id) { return QStringLiteral("op-drop-") + id; }
inline const QString readyStrip = QStringLiteral("ready-strip");
// Shares its prefix with readyStrip, readyMore and readyDone. The keys stay distinct only while no
// local id is "strip" or "more" or begins with "done-".
inline QString ready(const QString& localId) { return QStringLiteral("ready-") + localId; }
inline QString readyDone(const QString& localId) { return QStringLiteral("ready-done-") + localId; }
// The count of the ready notices the strip has no room for.
inline const QString readyMore = QStringLiteral("ready-more");

inline const QString reasonDialog = QStringLiteral("reason-dialog");
inline const QString reasonField = QStringLiteral("reason-field");
inline const QString reasonOk = QStringLiteral("reason-ok");
inline const QString reasonBack = QStringLiteral("reason-back");

inline const QString priceListSheet = QStringLiteral("price-list-sheet");
// The id must not be "none", "empty", "sheet" or "chip", since the result would equal one of the
// constants beside it.
inline QString priceList(const QString& id) { return QStringLiteral("price-list-") + id; }
inline const QString priceListNone = QStringLiteral("price-list-none");
inline const QString priceListEmpty = QStringLiteral("price-list-empty");
inline const QString priceListChip = QStringLiteral("price-list-chip");

inline const QString modifiersSheet = QStringLiteral("modifiers-sheet");
inline const QString modClose = QStringLiteral("mod-close");
inline QString rule(const QString& groupId) { return QStringLiteral("rule-") + groupId; }
// Option ids share the "mod-" prefix with the sheet's own controls below, so an option with the id
// "add" would get the same key as modAdd.
inline QString mod(const QString& optionId) { return QStringLiteral("mod-") + optionId; }
// Both ids are needed because the same product may be offered in more than one slot: slot "s1"
// with product "p9" gives "combo-s1-p9". The dash is not escaped, so the key cannot be split back
// reliably when an id contains dashes itself.
inline QString combo(const QString& slotId, const QString& productId)
{
    return QStringLiteral("combo-") + slotId + QLatin1Char('-') + productId;
}
inline const QString seatNone = QStringLiteral("seat-none");
// A number never yields "seat-none", so the key for no seat cannot clash with a numbered one.
inline QString seat(int n) { return QStringLiteral("seat-%1").arg(n); }
inline QString course(int n) { return QStringLiteral("course-%1").arg(n); }
inline const QString modNote = QStringLiteral("mod-note");
inline const QString modProblem = QStringLiteral("mod-problem");
inline const QString modQtyPlus = QStringLiteral("mod-qty-plus");
inline const QString modQty = QStringLiteral("mod-qty");
inline const QString modQtyMinus = QStringLiteral("mod-qty-minus");
inline const QString modAdd = QStringLiteral("mod-add");

// The fact comes before the product, as in "nutri-" + "salt" + "-p9". A fact called "row" would
// produce the same key as nutriRow for that product.
inline QString nutri(const QString& fact, const QString& productId)
{
    return QStringLiteral("nutri-") + fact + QLatin1Char('-') + productId;
}
inline QString nutriRow(const QString& productId) { return QStringLiteral("nutri-row-") + productId; }

inline const QString menuPicker = QStringLiteral("menu-picker");
inline const QString menuSearch = QStringLiteral("menu-search");
inline const QString menuCategories = QStringLiteral("menu-categories");
inline const QString menuResults = QStringLiteral("menu-results");
inline const QString menuEmptyCatalog = QStringLiteral("menu-empty-catalog");
inline const QString menuRefresh = QStringLiteral("menu-refresh");
inline const QString menuNoItems = QStringLiteral("menu-no-items");
inline QString menuItem(const QString& productId) { return QStringLiteral("menu-") + productId; }
inline QString menuNutri(const QString& productId) { return QStringLiteral("menu-nutri-") + productId; }
// The split-bill dialog.
inline const QString splitDialog = QStringLiteral("split-dialog");
inline QString splitMode(const QString& mode) { return QStringLiteral("split-mode-") + mode; }
inline QString splitAmount(int index) { return QStringLiteral("split-amount-%1").arg(index); }
// Adds a suffix to the splitAmount key of the same index: index 0 gives "split-amount-0" and
// "split-amount-0-remove". As the key follows the index, it names a position and not a particular
// amount.
inline QString splitAmountRemove(int index) { return QStringLiteral("split-amount-%1-remove").arg(index); }
inline const QString splitAddAmount = QStringLiteral("split-add-amount");
inline const QString splitMinus = QStringLiteral("split-minus");
inline const QString splitParts = QStringLiteral("split-parts");
inline const QString splitPlus = QStringLiteral("split-plus");
// One item has a separate key for each group, so item "k3" in group 2 becomes "split-item-k3-2".
// Only the trailing "-%1" is passed through arg(), which keeps a percent sign inside itemKey from
// being taken as a placeholder.
inline QString splitItem(const QString& itemKey, int group)
{
    return QStringLiteral("split-item-") + itemKey + QStringLiteral("-%1").arg(group);
}
inline QString splitPart(int index) { return QStringLiteral("split-part-%1").arg(index); }
inline const QString splitNote = QStringLiteral("split-note");
inline const QString splitOffline = QStringLiteral("split-offline");
inline const QString splitError = QStringLiteral("split-error");
inline const QString splitBack = QStringLiteral("split-back");
inline const QString splitConfirm = QStringLiteral("split-confirm");

// The order steps' dialogs and sheets.
inline const QString openOrdersSheet = QStringLiteral("open-orders-sheet");
inline QString openOrder(const QString& localId) { return QStringLiteral("open-order-") + localId; }
inline const QString openOrdersLoading = QStringLiteral("open-orders-loading");
inline const QString openOrdersError = QStringLiteral("open-orders-error");
inline const QString openOrdersEmpty = QStringLiteral("open-orders-empty");
inline const QString tipDialog = QStringLiteral("tip-dialog");
inline QString tip(int percent) { return QStringLiteral("tip-%1").arg(percent); }
inline const QString tipOther = QStringLiteral("tip-other");
inline const QString tipBill = QStringLiteral("tip-bill");
inline const QString tipAmount = QStringLiteral("tip-amount");
inline const QString tipTotal = QStringLiteral("tip-total");
inline const QString tipBack = QStringLiteral("tip-back");
inline const QString tipOk = QStringLiteral("tip-ok");
inline const QString waiterShift = QStringLiteral("waiter-shift");
inline const QString waiterShiftBack = QStringLiteral("waiter-shift-back");
inline const QString waiterShiftOpen = QStringLiteral("waiter-shift-open");
inline const QString lineSheet = QStringLiteral("line-sheet");
// The "line-" prefix keeps this apart from course(): for course 2 the keys are "line-course-2" and
// "course-2", so both can exist in one widget tree.
inline QString lineCourse(int course) { return QStringLiteral("line-course-%1").arg(course); }
inline const QString lineRemove = QStringLiteral("line-remove");

} // namespace pos::rest_keys
