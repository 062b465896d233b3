#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

namespace t1ui {

class T1PosPressable;

// One choice of a segmented control. The value is any QVariant-comparable
// value (bool, QString, an enumeration as int).
struct T1Segment {
    QVariant value;
    QString label;
    char16_t icon = 0;
    bool enabled = true;
};

// The segmented control for small exclusive choices.
//
// Contract:
// - A sunken track `height` high; segments (keys::SegmentPrefix + index)
//   height - 8 high, 2 apart; the selected one (value equal to the control's
//   value) raised on surface. With expand the segments share the width
//   equally, labels cut with an ellipsis.
// - A tap on a segment that is not selected calls onChanged with its value;
//   the selected one does not react. Each segment reports its selected state.
// - Takes keyboard focus (focus ring). Right/left arrow move the choice one
//   segment on screen (in a right-to-left layout right means the previous
//   segment), starting from the selected one (none selected: one before the
//   first); a move past an end does nothing; both arrows are handled always.
// - As a single choice (setSingleChoice) the control is a group of radio
//   buttons: each segment is reported as a radio button, checked when
//   selected.
class T1Segmented : public QWidget {
    Q_OBJECT
public:
    T1Segmented(const QVariant& value, const QList<T1Segment>& segments, std::function<void(const QVariant&)> onChanged,
                int height = 44, bool expand = false, QWidget* parent = nullptr);

    QVariant value() const { return m_value; }
    void setValue(const QVariant& value);
    // Reported as one choice among its segments: radio buttons in a group.
    void setSingleChoice(bool on);
    const QList<T1Segment>& segments() const { return m_segments; }
    int selectedIndex() const;
    T1PosPressable* segmentAt(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int segmentWidth(int index) const;
    void place();
    void choose(int index);

    QVariant m_value;
    QList<T1Segment> m_segments;
    std::function<void(const QVariant&)> m_onChanged;
    int m_height;
    bool m_expand;
    QList<T1PosPressable*> m_buttons;
    bool m_singleChoice = false;
};

} // namespace t1ui
