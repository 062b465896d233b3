#pragma once

#include "sell/cart_line.h"

#include <QList>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace pos {

class Catalog;

// What the menu of one cart line offers: the code the sheet answers with
// ("qty", "disc", "batch", "serials", "unit", "stock", "del") and the key of
// its row.
struct LineMenuEntry {
    QString code;
    QString key;
};

// The entries for a line, in menu order: quantity and line discount always;
// batch for a batch-tracked line, serial numbers for a serial-tracked one;
// unit when the line's catalog product has units; other branches when the
// line has a product and the till is online; remove always.
QList<LineMenuEntry> lineMenuEntries(const CartLine& line, const Catalog& catalog, bool online);

// The bottom sheet of actions on a line ("line-menu"): the code of the
// entry tapped, nothing when dismissed.
QCoro::Task<std::optional<QString>> askLineMenu(QWidget* context, CartLine line);

} // namespace pos
