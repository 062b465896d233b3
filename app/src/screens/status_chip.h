#pragma once

#include "t1_ui/pos/t1_pos_pressable.h"

#include <functional>

namespace pos {

// A pill-shaped chip of the status page and the printer settings: a choice
// among several (selected when it is the current one) or a filter that is on
// or off. Reported as a button named by its label, selected or not; a filter
// chip is also reported as checkable, checked while selected. Without an
// action it is disabled.
class StatusChip : public t1ui::T1PosPressable {
    Q_OBJECT
public:
    StatusChip(const QString& label, bool selected, bool filter, std::function<void()> onTap,
               QWidget* parent = nullptr);

    QString text() const { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override;

private:
    QString m_label;
    bool m_filter;
};

} // namespace pos
