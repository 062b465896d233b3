#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace t1ui {
class T1Button;
class T1Text;
} // namespace t1ui

namespace pos {

class Money;
class PosController;

// The classic layout's totals: subtotal with the piece count, the discounts
// (only when there are any), the total ("cart-total"), the VAT it includes
// and the Pay button ("pay", enabled while the cart has lines). Follows the
// controller and the cart by itself.
class TotalsBlock : public QWidget {
    Q_OBJECT
public:
    TotalsBlock(PosController& controller, std::function<void()> onPay, QWidget* parent = nullptr);

    void setPayLabel(const QString& label);
    void refresh();

    QString subtotalCaption() const;
    QString discountCaption() const; // empty while hidden
    QString roundingCaption() const; // empty while hidden
    QString vatCaption() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    PosController& m_controller;
    std::function<void()> m_onPay;
    QString m_payLabel;
    t1ui::T1Text* m_subtotalCaption;
    Money* m_subtotal;
    QWidget* m_discountRow;
    t1ui::T1Text* m_discountCaption;
    Money* m_discount;
    QWidget* m_roundingRow;
    t1ui::T1Text* m_roundingCaption;
    Money* m_rounding;
    t1ui::T1Text* m_totalCaption;
    Money* m_total;
    t1ui::T1Text* m_vat;
    t1ui::T1Button* m_pay;
};

} // namespace pos
