/*
 * Lays out the figures of one shift as a titled report of two row lists, sales and drawer. The
 * shift's time is parsed first, so a bad one throws before a row is built. The sales rows set the
 * takings per method against the sales total; the drawer rows go from the opening float through
 * the cash movements to the expected and counted cash. Amounts become text here, and flags on each
 * row leave the sign and the currency mark to the printing.
 */
#include "print/z_report_builder.h"

#include "core/errors.h"
#include "core/payment_labels.h"
#include "core/riyadh_time.h"

#include <QStringList>

namespace pos {

namespace {

ZRow money(const QString& label, const Dec& value, bool negative = false)
{
    return ZRow{label, value.toFixed(2), true, false, negative};
}

} // namespace

ZReportData zReportFrom(const ReceiptSource& source, const LocalShift& shift, const ShiftFigures& f, bool fromServer,
                        bool closed, const std::optional<Dec>& counted, bool blind)
{
    // A shift without a closing time is dated by its opening.
    const QString at = shift.closedAt.value_or(shift.openedAt);
    QDateTime instant = QDateTime::fromString(at, Qt::ISODateWithMs);
    if (!instant.isValid())
        throw FormatError(QStringLiteral("report: not a date-time"), at);
    // The date is taken after the change to Riyadh time: 22:30 UTC already belongs to the next day
    // there.
    const QDateTime wall = riyadhWall(instant);

    ZReportData data;
    data.title = closed ? QStringLiteral("تقرير Z · نهاية الوردية") : QStringLiteral("تقرير X · أثناء الوردية");
    QStringList subtitle;
    if (source.device) {
        subtitle << source.device->name << source.device->branchNameAr;
    }
    subtitle << wall.toString(QStringLiteral("dd/MM/yyyy")) << shift.userName;
    // An empty device, branch or user name would otherwise leave two separators side by side.
    subtitle.removeAll(QString());
    data.subtitle = subtitle.join(QStringLiteral(" · "));

    // Amounts with VAT are labelled so, and the one figure before VAT (the
    // discounts, as the back office books them) too: the takings per method
    // add up on the page to the sales, or to the net takings line above them.
    std::vector<ZRow> sales;
    // Built directly, since money() would flag the count for the riyal sign.
    sales.push_back(ZRow{QStringLiteral("عدد الفواتير"), QString::number(f.salesCount)});
    sales.push_back(money(QStringLiteral("المبيعات شاملة الضريبة"), f.salesTotal));
    sales.push_back(money(QStringLiteral("المرتجعات شاملة الضريبة"), f.refundsTotal, true));
    if (f.giftCards.count > 0)
        sales.push_back(money(QStringLiteral("بيع بطاقات هدايا (%1)").arg(f.giftCards.count), f.giftCards.total));
    if (f.walletTopups.count > 0)
        sales.push_back(money(QStringLiteral("شحن محافظ (%1)").arg(f.walletTopups.count), f.walletTopups.total));
    // Each method is rounded before it is added: 10.004 twice makes 20.00, where rounding the sum
    // would make 20.01.
    Dec takings;
    for (const MethodTotal& m : f.methods)
        takings += (m.sales - m.refunds + m.prepaid).round(2);
    // With 100.00 sold and 20.00 refunded in one method the takings are 80.00, so the net line is
    // printed.
    if (takings != f.salesTotal.round(2))
        sales.push_back(ZRow{QStringLiteral("صافي المقبوض"), takings.toFixed(2), true, true, false});
    for (const MethodTotal& m : f.methods)
        sales.push_back(money(methodLabel(m.method, true), m.sales - m.refunds + m.prepaid));
    sales.push_back(money(QStringLiteral("الخصومات قبل الضريبة"), f.discounts, true));
    sales.push_back(money(QStringLiteral("صافي ضريبة القيمة المضافة"), f.salesVat - f.refundsVat));

    std::vector<ZRow> drawer;
    drawer.push_back(money(QStringLiteral("العهدة"), f.openingFloat));
    if (f.payOut.isPositive())
        drawer.push_back(money(QStringLiteral("مصروفات من الدرج"), f.payOut, true));
    if (f.drops.isPositive() || f.cashOut.isPositive())
        drawer.push_back(money(QStringLiteral("سحوبات"), f.drops + f.cashOut, true));
    if (f.cashIn.isPositive())
        drawer.push_back(money(QStringLiteral("إيداعات"), f.cashIn));
    // A blind count sees no expected cash until it is done.
    if (!blind)
        drawer.push_back(money(QStringLiteral("المتوقع في الدرج"), f.expectedCash));
    if (counted) {
        drawer.push_back(money(QStringLiteral("المعدود"), *counted));
        const Dec variance = f.variance(*counted);
        // The sign picks the label and the minus flag, the text holds the size only: -5.00 prints
        // as a shortage of "5.00" with negative set.
        const int sign = variance.compareTo(Dec());
        const QString label = sign < 0 ? QStringLiteral("العجز") : sign == 0 ? QStringLiteral("الفرق") : QStringLiteral("الزيادة");
        drawer.push_back(ZRow{label, variance.abs().toFixed(2), true, true, sign < 0});
    }
    data.sections = {std::move(sales), std::move(drawer)};
    if (!fromServer)
        data.note = QStringLiteral("محسوب على الجهاز — بانتظار تأكيد الخادم");
    return data;
}

} // namespace pos
