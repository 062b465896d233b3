/*
 * Gives the widgets of the branch network screen their names from one place, so that LanScreen and
 * code looking a widget up by name use the same strings.
 */
#pragma once

#include <QString>

// The stable keys (objectName) of the branch network screen.
namespace pos::lan_keys {

inline const QString screen = QStringLiteral("lan-screen");
inline const QString back = QStringLiteral("lan-back");
inline const QString title = QStringLiteral("lan-title");
inline const QString status = QStringLiteral("lan-status");
// Why the hub of this main device did not start.
inline const QString hubError = QStringLiteral("lan-hub-error");
inline const QString explanation = QStringLiteral("lan-explanation");
// The role value is appended as it is: "main" gives "lan-role-main". LanScreen::rebuild() finds
// the chosen row by comparing names built here, so the rows must be named through it too.
inline QString role(const QString& value) { return QStringLiteral("lan-role-") + value; }
inline const QString mainCard = QStringLiteral("lan-main-card");
inline const QString addresses = QStringLiteral("lan-addresses");
inline const QString code = QStringLiteral("lan-code");
inline const QString clientFields = QStringLiteral("lan-client-fields");
inline const QString host = QStringLiteral("lan-host");
inline const QString codeField = QStringLiteral("lan-code-field");
inline const QString save = QStringLiteral("lan-save");
inline const QString cashier = QStringLiteral("lan-cashier");
inline const QString cashierMode = QStringLiteral("lan-cashier-mode");

} // namespace pos::lan_keys
