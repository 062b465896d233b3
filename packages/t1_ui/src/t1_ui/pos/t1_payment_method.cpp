/*
 * Keeps the fixed facts of the tender kinds in two static tables indexed by the enum value: one
 * with icon and labels, one with key texts. The label lookup goes through the first and lets the
 * widget passed in decide the language.
 */
#include "t1_ui/pos/t1_payment_method.h"

#include "t1_ui/t1_context.h"

#include <array>

namespace t1ui {

const T1PaymentMethodInfo& paymentMethodInfo(T1PaymentMethod method)
{
    // Rows follow the declaration order of the enum, as the value itself is the index: giftCard is
    // 4 and reads the fifth row. A new kind needs an entry at the same place here and in the name
    // table.
    static const std::array<T1PaymentMethodInfo, 7> infos = {{
        {0xEF63, QStringLiteral("نقدًا"), QStringLiteral("Cash")},
        {0xE8A1, QStringLiteral("مدى"), QStringLiteral("mada")},
        {0xEFF1, QStringLiteral("بطاقة ائتمانية"), QStringLiteral("Credit card")},
        {0xF1BB, QStringLiteral("آجل"), QStringLiteral("On account")},
        {0xE8F6, QStringLiteral("بطاقة هدية"), QStringLiteral("Gift card")},
        {0xE850, QStringLiteral("المحفظة"), QStringLiteral("Wallet")},
        {0xE89A, QStringLiteral("نقاط الولاء"), QStringLiteral("Points")},
    }};
    return infos[size_t(method)];
}

QString paymentMethodName(T1PaymentMethod method)
{
    static const char* const names[] = {"cash", "mada", "card", "onAccount", "giftCard", "wallet", "points"};
    return QLatin1String(names[int(method)]);
}

QString paymentMethodLabel(T1PaymentMethod method, const QWidget* context)
{
    const T1PaymentMethodInfo& info = paymentMethodInfo(method);
    return t1Tr(context, info.labelAr, info.labelEn);
}

} // namespace t1ui
