/*
 * Builds the strings the kitchen display's widgets carry as objectName, so that a widget can be
 * found by key whatever language its text is in. Fixed parts are constants; parts that repeat are
 * functions that append an id, key, tone or index to a prefix. The ticket area and the drawer set
 * these names again whenever they rebuild their widgets.
 */
#pragma once

#include <QString>

// The stable keys (objectName) of the kitchen display.
namespace pos::kitchen_keys {

inline const QString screen = QStringLiteral("kds-screen");
inline const QString title = QStringLiteral("kds-title");
inline const QString all = QStringLiteral("kds-all");
// The id is appended unchanged, so station("7") gives "kds-station-7".
inline QString station(const QString& id) { return QStringLiteral("kds-station-") + id; }
inline const QString expo = QStringLiteral("kds-expo");
inline const QString bumped = QStringLiteral("kds-bumped");
inline const QString summary = QStringLiteral("kds-summary");
inline const QString menu = QStringLiteral("kds-menu");
inline const QString totals = QStringLiteral("kds-totals");
inline const QString totalsTitle = QStringLiteral("kds-totals-title");
// The index goes in as plain decimal digits: total(0) gives "kds-total-0", which stays distinct
// from "kds-totals", the name of the whole panel.
inline QString total(int index) { return QStringLiteral("kds-total-%1").arg(index); }
inline const QString tickets = QStringLiteral("kds-tickets");
// Shared by two spinners, one for the restaurant setup and one for the tickets. The ticket area
// shows one or the other, so a search by this name finds one widget at a time.
inline const QString loading = QStringLiteral("kds-loading");
inline const QString noStations = QStringLiteral("kds-no-stations");
inline const QString notEnabled = QStringLiteral("kds-not-enabled");
inline const QString error = QStringLiteral("kds-error");
inline const QString empty = QStringLiteral("kds-empty");
inline const QString hint = QStringLiteral("kds-hint");
inline const QString sound = QStringLiteral("kds-sound");

inline QString ticket(const QString& key) { return QStringLiteral("ticket-") + key; }
// Takes a tone rather than a ticket key, so cards with the same tone share the name.
inline QString head(const QString& tone) { return QStringLiteral("ticket-head-") + tone; }
inline QString timer(const QString& key) { return QStringLiteral("ticket-timer-") + key; }
inline QString number(const QString& key) { return QStringLiteral("ticket-number-") + key; }
inline QString line(const QString& key) { return QStringLiteral("ticket-line-") + key; }
inline QString position(const QString& key) { return QStringLiteral("ticket-pos-") + key; }
inline QString notes(const QString& key) { return QStringLiteral("ticket-notes-") + key; }
inline QString foot(const QString& key) { return QStringLiteral("ticket-foot-") + key; }
// This and the next three take an item's id, where their neighbours take a ticket's key.
inline QString item(const QString& id) { return QStringLiteral("kds-item-") + id; }
inline QString combo(const QString& id) { return QStringLiteral("kds-combo-") + id; }
inline QString modifiers(const QString& id) { return QStringLiteral("kds-mods-") + id; }
inline QString itemNotes(const QString& id) { return QStringLiteral("kds-note-") + id; }
inline QString recall(const QString& key) { return QStringLiteral("t-recall-") + key; }
inline QString priority(const QString& key) { return QStringLiteral("t-priority-") + key; }
inline QString start(const QString& key) { return QStringLiteral("t-start-") + key; }
inline QString ready(const QString& key) { return QStringLiteral("t-ready-") + key; }
inline QString bump(const QString& key) { return QStringLiteral("t-bump-") + key; }

inline const QString drawer = QStringLiteral("kds-drawer");
inline const QString device = QStringLiteral("kds-device");
inline const QString branch = QStringLiteral("kds-branch");
inline const QString refresh = QStringLiteral("kds-refresh");
inline const QString lan = QStringLiteral("kds-lan");
inline const QString status = QStringLiteral("kds-status");

} // namespace pos::kitchen_keys
