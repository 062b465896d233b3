#pragma once

#include <QString>
#include <QWidget>

namespace pos {

// An amount on the printed page, left to right: the riyal sign at 0.82 x size,
// a gap of 0.28 x size, then the amount grouped by thousands in the number
// style (weight 600 when bold). With negative set, a "-" goes in front when
// the amount is not zero. With a maximum width it is scaled down to fit.
class PaperAmount : public QWidget {
    Q_OBJECT
public:
    PaperAmount(const QString& amount, qreal size, bool bold = false, bool negative = false, QWidget* parent = nullptr);

    void setMaxWidth(qreal maxWidth);
    // The text as printed after the sign ("-1,500.00").
    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal naturalWidth() const;
    qreal lineHeight() const;
    qreal scale() const;

    QString m_text;
    qreal m_size;
    bool m_bold;
    qreal m_maxWidth = 0;
};

} // namespace pos
