#pragma once

#include "t1_ui/forms/t1_choice_row.h"

#include <functional>

namespace t1ui {

// A labelled switch row. Enabled while onChanged is given (absent: disabled
// colours, no reaction to taps, keys or hover); tapping calls onChanged with
// the opposite of value. Track 44 x 24 (36 x 20 without the touch flag);
// the thumb slides to the reading end when on, easing out over 150 ms.
// Reported as a checkbox (toggled or not), enabled or not.
class T1Switch : public T1ChoiceRow {
    Q_OBJECT
public:
    T1Switch(bool value, std::function<void(bool)> onChanged, const QString& label,
             const QString& description = QString(), QWidget* parent = nullptr);

    bool value() const { return m_value; }
    void setValue(bool value);
    void setOnChanged(std::function<void(bool)> onChanged);

    // The track and thumb colours of a state (for tests and screens alike).
    QColor trackColor(bool hovered) const;
    QColor thumbColor() const;

protected:
    QSizeF controlSize() const override;
    qreal ringRadius() const override { return controlSize().height() / 2; }
    void paintControl(QPainter& p, const QRectF& box, const T1PressState& state) override;

private:
    bool m_value;
    std::function<void(bool)> m_onChanged;
    T1Fade* m_slide = nullptr;
};

} // namespace t1ui
