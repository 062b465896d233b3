#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace pos {

// The colours a table state is drawn in.
struct TableColors {
    QColor border;
    QColor fill;
    QColor text;
};

// The label of a table state ("free", "occupied", "billed", "paid",
// "reserved") in the UI language; any other text reads "Free".
QString tableStateLabel(const QWidget* context, const QString& state);

// The state's tone: occupied bad, billed warn, paid ok, reserved info; free
// and any other text the neutral surface with the muted text.
TableColors tableColors(const QWidget* context, const QString& state);

} // namespace pos
