#pragma once

#include <QString>

class QWidget;

namespace t1ui {

// Tender kinds of the payment dialog, in this order.
enum class T1PaymentMethod { cash, mada, card, onAccount, giftCard, wallet, points };

struct T1PaymentMethodInfo {
    char16_t icon;
    QString labelAr;
    QString labelEn;
};

const T1PaymentMethodInfo& paymentMethodInfo(T1PaymentMethod method);
// The member name ("cash", "giftCard"): the tile's key suffix.
QString paymentMethodName(T1PaymentMethod method);
// The label in the widget's UI language.
QString paymentMethodLabel(T1PaymentMethod method, const QWidget* context);

} // namespace t1ui
