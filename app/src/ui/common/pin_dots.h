#pragma once

#include <QWidget>

namespace pos {

// The PIN positions: max(dots, entered) circles of 22, the first `entered`
// filled (primary, or badSolid with the error flag), the rest rings of
// borderStrong (badBorder with the error flag).
class PinDots : public QWidget {
    Q_OBJECT
public:
    PinDots(int entered, int dots, bool error, QWidget* parent = nullptr);

    void set(int entered, int dots, bool error);
    int entered() const { return m_entered; }
    int positions() const { return qMax(m_dots, m_entered); }
    bool error() const { return m_error; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void announce();

    int m_entered;
    int m_dots;
    bool m_error;
};

} // namespace pos
