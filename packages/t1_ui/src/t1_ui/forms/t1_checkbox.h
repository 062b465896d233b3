#pragma once

#include "t1_ui/forms/t1_choice_row.h"

#include <functional>

namespace t1ui {

// A labelled checkbox row. Tapping (or Enter/Space) calls onChanged with the
// opposite of value; the caller passes the new value back with setValue.
// Checked: primary box with the check glyph; unchecked: surface box with a
// borderStrong border, badSolid with the error flag. Box 22 (18 without the
// touch flag), corners 4, border 1.5, easing over 100 ms. Reported as a
// checkbox, checked or not.
class T1Checkbox : public T1ChoiceRow {
    Q_OBJECT
public:
    T1Checkbox(bool value, std::function<void(bool)> onChanged, const QString& label,
               const QString& description = QString(), QWidget* parent = nullptr);

    bool value() const { return m_value; }
    void setValue(bool value);
    void setError(bool error);
    bool hasError() const { return m_error; }

protected:
    QSizeF controlSize() const override;
    qreal ringRadius() const override { return 4; }
    void paintControl(QPainter& p, const QRectF& box, const T1PressState& state) override;

private:
    bool m_value;
    bool m_error = false;
    T1Fade* m_fade = nullptr; // the box eases over 100 ms
    std::function<void(bool)> m_onChanged;
};

} // namespace t1ui
