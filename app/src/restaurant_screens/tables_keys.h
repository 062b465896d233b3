/*
 * Gives the widgets of the tables screen and its dialogs their object names from one place, so
 * code that looks a widget up by name and code that sets the name cannot drift apart. The
 * constants are inline, which makes them one object each across the program, and the functions add
 * an id, name or number to a fixed prefix.
 */
#pragma once

#include <QString>

// The stable keys (objectName) of the tables screen and its dialogs.
namespace pos::tables_keys {

inline const QString screen = QStringLiteral("tables-screen");
inline const QString back = QStringLiteral("tables-back");
inline const QString loading = QStringLiteral("tables-loading");
inline const QString error = QStringLiteral("tables-error");
inline const QString empty = QStringLiteral("tables-empty");
inline const QString refresh = QStringLiteral("tables-refresh");
inline const QString plan = QStringLiteral("tables-plan");
inline const QString legend = QStringLiteral("tables-legend");
// The line that says the table states may not be current.
inline const QString notCurrent = QStringLiteral("tables-not-current");
inline QString floor(const QString& id) { return QStringLiteral("floor-") + id; }
// Built from the table's name, whereas floor uses the id, so renaming a table changes its key.
inline QString table(const QString& name) { return QStringLiteral("table-") + name; }

inline const QString panel = QStringLiteral("tables-panel");
inline const QString hint = QStringLiteral("tables-hint");
inline const QString title = QStringLiteral("t-title");
inline const QString status = QStringLiteral("t-status");
// The screen adds "-qty", "-name" and "-total" to this key for the parts of the line.
inline QString item(const QString& key) { return QStringLiteral("t-item-") + key; }
inline const QString total = QStringLiteral("t-total");
inline const QString move = QStringLiteral("t-move");
inline const QString merge = QStringLiteral("t-merge");
inline const QString bill = QStringLiteral("t-bill");
inline const QString split = QStringLiteral("t-split");
inline const QString open = QStringLiteral("t-open");

inline const QString guestsDialog = QStringLiteral("guests-dialog");
inline QString guests(int n) { return QStringLiteral("guests-%1").arg(n); }
inline const QString pickDialog = QStringLiteral("pick-dialog");
inline QString pickTable(const QString& name) { return QStringLiteral("pick-table-") + name; }
inline const QString pickEmpty = QStringLiteral("pick-empty");

} // namespace pos::tables_keys
