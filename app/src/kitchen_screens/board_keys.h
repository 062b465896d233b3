/*
 * Gathers the widget names of one screen as shared constants and two small builders, so that code
 * setting a name and code looking it up use one spelling. A tile's name is a fixed prefix plus the
 * number exactly as passed in, so two tiles of one kind with the same number get the same name.
 */
#pragma once

#include <QString>

// The stable keys (objectName) of the ready board.
namespace pos::board_keys {

inline const QString screen = QStringLiteral("board-screen");
inline const QString spinner = QStringLiteral("board-spinner");
inline const QString error = QStringLiteral("board-error");
inline const QString panels = QStringLiteral("board-panels");
inline const QString preparing = QStringLiteral("board-preparing");
inline const QString ready = QStringLiteral("board-ready");
inline const QString preparingTitle = QStringLiteral("board-preparing-title");
inline const QString readyTitle = QStringLiteral("board-ready-title");
inline const QString preparingEmpty = QStringLiteral("board-preparing-empty");
inline const QString readyEmpty = QStringLiteral("board-ready-empty");
inline const QString soundLine = QStringLiteral("board-sound-line");
// A tile: "board-prep-" or "board-ready-" and the order's number.
inline QString prepTile(const QString& number) { return QStringLiteral("board-prep-") + number; }
// The names "board-ready-title" and "board-ready-empty" begin with this same prefix, so a search
// for ready tiles by prefix finds those two as well; "board-prep-" has no such overlap.
inline QString readyTile(const QString& number) { return QStringLiteral("board-ready-") + number; }

inline const QString menu = QStringLiteral("board-menu");
inline const QString menuPopup = QStringLiteral("board-menu-popup");
inline const QString menuSound = QStringLiteral("board-menu-sound");
inline const QString menuLan = QStringLiteral("board-menu-lan");
inline const QString menuStatus = QStringLiteral("board-menu-status");

} // namespace pos::board_keys
