#pragma once

#include "t1_ui/foundation/t1_typography.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace t1ui {

class T1Scope;

// An amount with the riyal sign: the sign (0.82 x the font size), a gap of
// 0.28 x the font size, then the amount formatted for the widget (grouping,
// decimals, digit shapes of the nearest T1Scope) in the tabular form of the
// style, on one line. Always left to right, also in a right-to-left screen.
// Read as one label: the amount followed by " ريال سعودي" or " Saudi riyals".
// The amount is a decimal text; a malformed one throws T1FormatError from the
// constructor or setAmount.
class T1Amount : public QWidget {
    Q_OBJECT
public:
    explicit T1Amount(const QString& amount, std::optional<T1TextStyle> style = std::nullopt, int decimals = 2,
                      QWidget* parent = nullptr);

    QString amount() const { return m_amount; }
    void setAmount(const QString& amount);
    void setTextStyle(std::optional<T1TextStyle> style);

    // The formatted amount as shown (without the sign).
    QString text() const;
    // The style the amount is drawn in (tabular, size 14 and the palette's
    // text colour when the given style has none).
    T1TextStyle effectiveStyle() const;
    // Where the sign and the text sit inside the widget.
    QRectF signRect() const;
    QRectF textRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refresh();
    void followScope();

    QString m_amount;
    std::optional<T1TextStyle> m_style;
    int m_decimals;
    QPointer<T1Scope> m_scope;
};

} // namespace t1ui
