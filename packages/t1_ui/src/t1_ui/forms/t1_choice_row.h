#pragma once

#include "t1_ui/pos/t1_pos_pressable.h"

#include <QString>

namespace t1ui {

// The row shared by the checkbox and the switch: the control (box or track),
// 12 of space (10 without the touch-size flag), the label and under it the
// description. At least 56 high (48 without touch); the whole row takes
// taps, Enter and Space (repeats included); hand pointer when enabled; focus
// ring around the control while focused. Announced as one element with its
// label, description and the control's state.
class T1ChoiceRow : public T1PosPressable {
    Q_OBJECT
public:
    explicit T1ChoiceRow(QWidget* parent = nullptr);

    void setTexts(const QString& label, const QString& description);
    QString labelText() const { return m_label; }
    QString description() const { return m_description; }
    // Where the control is drawn inside the row.
    QRectF controlRect() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

protected:
    // Size of the box or track, the corner radius of its focus ring, and its look.
    virtual QSizeF controlSize() const = 0;
    virtual qreal ringRadius() const = 0;
    virtual void paintControl(QPainter& p, const QRectF& box, const T1PressState& state) = 0;

    void paintContent(QPainter& p, const T1PressState& state) override;

private:
    QFont labelFont() const;
    QFont descriptionFont() const;
    int gap() const;

    QString m_label;
    QString m_description;
};

} // namespace t1ui
