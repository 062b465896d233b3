#pragma once

#include "print/qr_code.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

namespace pos {

// A white square of the given side with the QR symbol of a text on it: one
// module of quiet zone all round, modules of side / (N + 2), neighbouring dark
// modules overlapping by 0.02 so no hairline shows between them. A text too
// long for any QR version leaves the square white. Read by accessibility
// services as the label pair in the UI language.
class QrMatrix : public QWidget {
    Q_OBJECT
public:
    using Label = std::pair<QString, QString>; // Arabic, English

    QrMatrix(const QString& text, qreal size, const QColor& color, Label label, QWidget* parent = nullptr);

    static std::optional<QrCode> encode(const QString& text);

    const std::optional<QrCode>& code() const { return m_code; }
    qreal moduleSize() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::optional<QrCode> m_code;
    qreal m_size;
    QColor m_color;
    Label m_label;
};

} // namespace pos
