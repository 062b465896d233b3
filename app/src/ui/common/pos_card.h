#pragma once

#include "t1_ui/foundation/t1_palette.h"

#include <QWidget>

#include <optional>

namespace pos {

// The card of the till's panels: corners 16, a 1-pixel border, the child
// inside the padding. Fill and border default to the palette's surface and
// border roles.
class PosCard : public QWidget {
    Q_OBJECT
public:
    explicit PosCard(QWidget* child, std::optional<int> padding = std::nullopt,
                     std::optional<QColor t1ui::T1Palette::*> background = std::nullopt,
                     std::optional<QColor t1ui::T1Palette::*> border = std::nullopt, QWidget* parent = nullptr);

    QWidget* child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_child;
    QColor t1ui::T1Palette::*m_background;
    QColor t1ui::T1Palette::*m_border;
};

} // namespace pos
