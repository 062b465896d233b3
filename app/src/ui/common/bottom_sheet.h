#pragma once

#include <QDialog>

class QVBoxLayout;

namespace pos {

// A modal sheet that rises from the bottom edge of its screen's window:
// full window width (at most 720, centred), rounded top corners on the
// raised surface. The height is the given fraction of the window's height,
// or (fraction 0) what the content needs up to the whole window. Escape and
// Back close it without an answer, as does a tap on the dimmed area above it.
// Content goes into content(); the sheet keeps its place when the window
// changes size.
class BottomSheet : public QDialog {
    Q_OBJECT
public:
    BottomSheet(QWidget* context, double heightFraction = 0, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    QVBoxLayout* contentLayout() const { return m_layout; }
    double heightFraction() const { return m_fraction; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QWidget* m_window;
    double m_fraction;
    QWidget* m_content;
    QVBoxLayout* m_layout;
    QRect m_sheet;
};

} // namespace pos
