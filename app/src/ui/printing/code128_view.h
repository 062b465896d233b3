#pragma once

#include <QString>
#include <QWidget>

#include <vector>

namespace pos {

// A Code 128 symbol (code set B) drawn in black bars with a quiet zone of 10
// modules on each side. The module width is maxWidth / total modules, held
// between 1 and 2 logical pixels, so a long text may come out wider than
// maxWidth. Throws pos::ArgumentError for text outside printable ASCII.
class Code128View : public QWidget {
    Q_OBJECT
public:
    Code128View(const QString& text, qreal barHeight, qreal maxWidth, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    qreal moduleWidth() const { return m_moduleWidth; }
    // (modules + 20) x module width.
    qreal symbolWidth() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    qreal m_barHeight;
    std::vector<int> m_modules;
    int m_totalModules = 0;
    qreal m_moduleWidth = 1;
};

} // namespace pos
