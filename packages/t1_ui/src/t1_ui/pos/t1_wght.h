#pragma once

#include <QByteArray>
#include <QList>

namespace t1ui {

// One font variation: an axis tag and its value.
struct T1FontVariation {
    QByteArray axis;
    qreal value;
    bool operator==(const T1FontVariation&) const = default;
};

// The "wght" variation for a font weight ({"wght", 600} for 600). Controls
// that set a weight also ask for this so variable fonts draw that weight;
// Qt 6.4 cannot apply variations, so today the static weight files carry it.
QList<T1FontVariation> t1Wght(int weight);

} // namespace t1ui
