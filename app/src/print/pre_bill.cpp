/*
 * Fills ReceiptData for two pages that are not sale documents: the bill a table sees before paying
 * and the printer test page. The bill's sums are worked out from the order's items, and voided
 * items are left out of the sums and the printed lines alike. Seller name, branch and logo come
 * from the helpers that the stored-document receipts use too.
 */
#include "print/pre_bill.h"

#include "print/receipt_builders.h"

#include <QRegularExpression>

namespace pos {

Dec PreBillOrder::subtotal() const
{
    Dec sum;
    for (const PreBillItem& item : items) {
        if (!item.voided)
            sum += item.lineTotal;
    }
    return sum;
}

Dec PreBillOrder::total() const
{
    // VAT is not added here: the line totals include it already, and chargesVat is the part inside
    // the two charges.
    return subtotal() + serviceCharge + deliveryFee;
}

Dec PreBillOrder::vat() const
{
    Dec sum = chargesVat;
    for (const PreBillItem& item : items) {
        if (!item.voided)
            sum += item.vat;
    }
    return sum;
}

ReceiptData preBillReceipt(const ReceiptSource& source, const PreBillOrder& order,
                           const std::optional<QString>& tableLabel, const QDateTime& now)
{
    // Drops a fraction made of zeros alone: 2.000 prints as 2, while 1.50 and 10 stay as they are.
    static const QRegularExpression kZeros(QStringLiteral("\\.0+$"));
    ReceiptData data;
    data.sellerName = sellerName(source);
    data.logo = receiptLogo(source);
    data.branchLine = branchLine(source);
    data.title = QStringLiteral("الحساب — ليست فاتورة ضريبية");
    data.number = QStringLiteral("#") + order.number.value_or(QStringLiteral("—"));
    data.issuedAt = now;
    data.cashier = source.cashierName;
    // Only the parts that are known are joined, so a missing table or guest count leaves no stray
    // separator, and with neither the text is empty.
    QStringList parts;
    if (tableLabel)
        parts << QStringLiteral("طاولة ") + *tableLabel;
    if (order.guests)
        parts << QString::number(*order.guests) + QStringLiteral(" ضيوف");
    data.order = parts.join(QStringLiteral(" · "));
    for (const PreBillItem& item : order.items) {
        if (item.voided)
            continue;
        ReceiptLineData line;
        line.name = item.nameAr;
        line.quantity = item.quantity.toString().remove(kZeros);
        line.amount = item.lineTotal.toFixed(2);
        line.subLines = item.modifierNames;
        if (item.notes)
            line.subLines << *item.notes;
        data.lines.push_back(std::move(line));
    }
    data.subtotal = order.subtotal().toFixed(2);
    // The fees the total holds, as the order screen shows them.
    if (order.serviceCharge.isPositive()) {
        // The percentage serves the label alone; the amount printed is the charge the order
        // carries, not one worked out from the rate.
        const QString label = order.serviceChargePct
            ? QStringLiteral("رسوم خدمة ") + order.serviceChargePct->toString() + QStringLiteral("%")
            : QStringLiteral("رسوم خدمة");
        data.charges.push_back({label, order.serviceCharge.toFixed(2)});
    }
    if (order.deliveryFee.isPositive())
        data.charges.push_back({QStringLiteral("رسوم توصيل"), order.deliveryFee.toFixed(2)});
    data.payable = order.total().toFixed(2);
    // The sale's own VAT wins when known; otherwise the sum over live items and charges is used.
    // It is rounded to two places before being written.
    data.vat = round2(order.saleVat.value_or(order.vat())).toFixed(2);
    data.vatRate = QStringLiteral("15");
    data.footer = QStringLiteral("تصدر الفاتورة الضريبية عند الدفع");
    return data;
}

ReceiptData testPageReceipt(const ReceiptSource& source, const QDateTime& now, const QString& qrText)
{
    ReceiptData data;
    data.sellerName = sellerName(source);
    // Without a tenant name or a paired device sellerName is empty, and the test page still needs
    // a heading.
    if (data.sellerName.isEmpty())
        data.sellerName = QStringLiteral("تافلو ون");
    data.logo = receiptLogo(source);
    data.branchLine = branchLine(source);
    data.title = QStringLiteral("طباعة تجريبية");
    // A till without a paired device prints N00-D00-TEST.
    data.number = (source.device ? source.device->code : QStringLiteral("N00-D00")) + QStringLiteral("-TEST");
    data.issuedAt = now;
    data.lines.push_back(ReceiptLineData{QStringLiteral("اختبار الحروف العربية — أبجد هوز"), QStringLiteral("1"),
                                         QStringLiteral("0.00"), {}});
    data.subtotal = QStringLiteral("0.00");
    data.payable = QStringLiteral("0.00");
    data.vat = QStringLiteral("0.00");
    data.vatRate = QStringLiteral("15");
    data.qr = qrText;
    data.footer = QStringLiteral("الطابعة جاهزة ✓");
    return data;
}

} // namespace pos
