/*
 * Checks the text that goes onto printed pages before any layout: receipts from stored documents,
 * X and Z shift reports, pre-bills and the test page. Most tests start from the shared sample
 * documents, change the one field in question and compare the strings of the result. Several add
 * up the printed amounts again, because a page must agree with itself and not only with its
 * source. Optional fields matter as much as filled ones: a line left out is told apart from an
 * empty one.
 */
#include "sample_docs.h"

#include "core/errors.h"
#include "core/payment_labels.h"
#include "print/pre_bill.h"
#include "print/receipt_builders.h"
#include "print/receipt_text.h"
#include "print/z_report_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pos;

namespace {

TEST(ReceiptTextTest, GroupsAmountsAndPrintsTimes)
{
    // Digits are grouped in threes from the decimal point and the decimals stay as given, so
    // 1000.5 does not become 1,000.50. The minus sign does not count as a digit: -1500 gives
    // -1,500.
    const std::pair<const char*, const char*> amounts[] = {
        {"1234567.50", "1,234,567.50"}, {"999", "999"}, {"-1500", "-1,500"}, {"1000.5", "1,000.5"}, {"0.00", "0.00"}};
    for (const auto& [in, out] : amounts)
        EXPECT_EQ(groupAmount(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;

    const auto at = [](int h, int m) { return QDateTime(QDate(2026, 3, 5), QTime(h, m)); };
    // The clock has 12 hours: 13:07 becomes 01:07 with the afternoon mark, and both midnight and
    // noon show 12, told apart only by the mark.
    EXPECT_EQ(receiptDateTime(at(13, 7)), QStringLiteral("05/03/2026 01:07 م"));
    EXPECT_EQ(receiptDateTime(at(0, 5)), QStringLiteral("05/03/2026 12:05 ص"));
    EXPECT_EQ(receiptDateTime(at(12, 0)), QStringLiteral("05/03/2026 12:00 م"));
}

TEST(ReceiptFromDocTest, Sale)
{
    const ReceiptData r = receiptFromDoc(test::sampleSource(), test::sampleSale());
    EXPECT_EQ(r.sellerName, "مقهى الندى");
    EXPECT_EQ(r.branchLine, "فرع العليا — الرياض");
    EXPECT_EQ(r.title, "فاتورة ضريبية مبسطة");
    EXPECT_EQ(r.number, "N01-D02-000123");
    EXPECT_EQ(r.issuedAt, QDateTime(QDate(2026, 3, 5), QTime(13, 7), Qt::UTC));
    EXPECT_EQ(r.order, "#57");
    EXPECT_EQ(r.trackingNumber, "57");
    ASSERT_EQ(r.lines.size(), 3u);
    // Quantities print without trailing zeros, and what belongs to a single item, such as its
    // discount, unit or note, goes into the lines below it.
    EXPECT_EQ(r.lines[0].quantity, "2");
    EXPECT_EQ(r.lines[0].subLines, QStringList{"خصم 4.00"});
    EXPECT_EQ(r.lines[1].quantity, "1.5");
    EXPECT_EQ(r.lines[1].subLines, QStringList{"كجم"});
    EXPECT_EQ(r.lines[2].subLines, QStringList{"بدون سكر"});
    ASSERT_EQ(r.tenders.size(), 2u);
    EXPECT_EQ(r.tenders[0], (ReceiptTender{"100.00", "نقدي"}));
    // The gift card used for payment shows only the last four characters of its code.
    EXPECT_EQ(r.tenders[1].second, QStringLiteral("بطاقة هدية ••X81P"));
    EXPECT_EQ(r.change, "3.50");
    EXPECT_EQ(r.offlineNote, "صدرت بدون إنترنت — تُرسل للخادم تلقائيًا");
    EXPECT_FALSE(r.isReceipt);
    EXPECT_EQ(r.footer, "شكرًا لزيارتكم");
}

TEST(ReceiptFromDocTest, VariantsOfTheSale)
{
    ReceiptSource noVat = test::sampleSource();
    // Without a VAT number the seller cannot head the page as a tax invoice, so the title falls
    // back to the plain word for invoice.
    noVat.posSettings["tenant"]["vatNumber"] = "";
    EXPECT_EQ(receiptFromDoc(noVat, test::sampleSale()).title, "فاتورة");

    LocalDoc synced = test::sampleSale();
    // With a document ID set, the note about being issued offline disappears.
    synced.documentId = QStringLiteral("91");
    // Change of zero is left out rather than printed as 0.00.
    synced.json["change"] = "0.00";
    synced.json["callTrackUrl"] = "https://example.invalid/t/57";
    const ReceiptData r = receiptFromDoc(test::sampleSource(), synced);
    EXPECT_FALSE(r.offlineNote.has_value());
    EXPECT_FALSE(r.change.has_value());
    EXPECT_EQ(r.callTrackUrl, "https://example.invalid/t/57");

    // The third argument marks a copy and the fourth a gift receipt. The document still holds its
    // tracking address here, but the gift version drops it.
    const ReceiptData gift = receiptFromDoc(test::sampleSource(), synced, true, true);
    EXPECT_EQ(gift.title, "إيصال هدية");
    EXPECT_TRUE(gift.gift);
    EXPECT_TRUE(gift.copy);
    EXPECT_FALSE(gift.callTrackUrl.has_value());

    LocalDoc broken = test::sampleSale();
    // A field of the wrong JSON type is an error for the caller, not a blank on the receipt.
    broken.json["cashier"] = 5;
    EXPECT_THROW(receiptFromDoc(test::sampleSource(), broken), TypeError);
}

TEST(ReceiptFromDocTest, Refund)
{
    const ReceiptData r = receiptFromDoc(test::sampleSource(), test::sampleRefund());
    EXPECT_EQ(r.title, "إشعار دائن مبسط");
    EXPECT_EQ(r.original, "N01-D02-000123");
    EXPECT_EQ(r.reason, "المنتج تالف");
    ASSERT_EQ(r.lines.size(), 2u);
    // The lines show what came back, with the reason for the single item below it where one was
    // given; the second line has none and stays bare.
    EXPECT_EQ(r.lines[0].quantity, "1");
    EXPECT_EQ(r.lines[0].subLines, QStringList{"تالف"});
    EXPECT_TRUE(r.lines[1].subLines.isEmpty());
    // A refund has neither change nor an order number, so both stay unset and print no row.
    EXPECT_FALSE(r.change.has_value());
    EXPECT_FALSE(r.order.has_value());
}

TEST(ReceiptFromDocTest, PrepaidGiftCards)
{
    // The call asks for a gift receipt, but a sale of gift cards is a plain receipt and keeps its
    // own title.
    const ReceiptData r = receiptFromDoc(test::sampleSource(), test::samplePrepaid(), false, true);
    EXPECT_EQ(r.title, "إيصال بيع بطاقة هدية");
    EXPECT_TRUE(r.isReceipt);
    EXPECT_FALSE(r.gift); // gift flag ignored
    EXPECT_EQ(r.codes, (QStringList{"GC-7Q2M-4KD9-X81P", "GC-9WQ3-2HJK-B3LZ"}));
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].subLines, QStringList{"صالحة حتى 05/03/2027"}); // codes given: no mask
    EXPECT_EQ(r.tenders, (std::vector<ReceiptTender>{{"150.00", "بطاقة"}}));
    EXPECT_EQ(r.notes.size(), 2);
    // Selling a prepaid card carries no VAT and the page is not an invoice, so it has no QR code
    // either.
    EXPECT_EQ(r.vat, "0.00");
    EXPECT_FALSE(r.qr.has_value());

    LocalDoc topup = test::samplePrepaid();
    topup.json["prepaidKind"] = "wallet_topup";
    // Without the full codes the line has to identify the card itself, so the masked code appears
    // above the expiry date.
    topup.json.erase("codes");
    topup.json["balance"] = "275.5";
    const ReceiptData t = receiptFromDoc(test::sampleSource(), topup);
    EXPECT_EQ(t.title, "إيصال شحن محفظة");
    EXPECT_EQ(t.lines[0].subLines, (QStringList{"GC-••••-••••-X81P", "صالحة حتى 05/03/2027"}));
    // The balance is brought to two decimals: 275.5 in the document prints as 275.50.
    EXPECT_EQ(t.notes.first(), "رصيد المحفظة بعد الشحن: 275.50");
}

TEST(ZReportFromTest, SectionsAndVariance)
{
    // The last argument is the counted cash, from which the closing difference is worked out.
    const ZReportData z = zReportFrom(test::sampleSource(), test::sampleShift(), test::sampleFigures(), false, true, Dec::parse("2764.50"));
    EXPECT_EQ(z.title, "تقرير Z · نهاية الوردية");
    EXPECT_EQ(z.subtitle, "كاشير 1 · فرع العليا · 05/03/2026 · سارة");
    ASSERT_EQ(z.sections.size(), 2u);
    EXPECT_EQ(z.sections[0][0], (ZRow{"عدد الفواتير", "84"}));
    EXPECT_EQ(z.sections[0][1], (ZRow{"المبيعات شاملة الضريبة", "12345.75", true}));
    EXPECT_EQ(z.sections[0][2], (ZRow{"المرتجعات شاملة الضريبة", "230.50", true, false, true}));
    EXPECT_EQ(z.sections[0][3].label, "بيع بطاقات هدايا (2)");
    // Net takings are sales less refunds plus prepaid sales: 12345.75 - 230.50 + 150.00 =
    // 12265.25.
    EXPECT_EQ(z.sections[0][4], (ZRow{"صافي المقبوض", "12265.25", true, true}));
    EXPECT_EQ(z.sections[0][5], (ZRow{"نقدي", "5119.50", true}));
    EXPECT_EQ(z.sections[0].back(), (ZRow{"صافي ضريبة القيمة المضافة", "1580.25", true}));
    // The amount has no sign; the label says that cash is missing. A count of 2764.50 that is
    // 10.00 short means 2774.50 was expected.
    EXPECT_EQ(z.sections[1].back(), (ZRow{"العجز", "10.00", true, true, true}));
    EXPECT_EQ(z.note, "محسوب على الجهاز — بانتظار تأكيد الخادم");

    // Here the count equals the expected cash. The row still prints, with the neutral label, 0.00
    // and its last flag off.
    const ZReportData x = zReportFrom(test::sampleSource(), test::sampleShift(), test::sampleFigures(), true, false,
                                      test::sampleFigures().expectedCash);
    EXPECT_EQ(x.title, "تقرير X · أثناء الوردية");
    EXPECT_EQ(x.sections[1].back(), (ZRow{"الفرق", "0.00", true, true, false}));
    EXPECT_FALSE(x.note.has_value());
}

// What the report prints adds up on the page: the takings per method make
// the sales (or the net takings line when refunds and prepaid sales are in
// it), and the discounts say they are before VAT, as the back office books
// them.
TEST(ZReportFromTest, TheTakingsPerMethodAddUpToAFigureOnThePage)
{
    struct Case {
        const char* name;
        ShiftFigures figures;
        const char* addsUpTo; // the label of the row the methods make
    };
    // A shift with sales only: 5 in cash and 4.59 by card make the 9.59 of sales, with nothing
    // refunded or prepaid.
    ShiftFigures plain;
    plain.salesCount = 1;
    plain.salesTotal = Dec::parse("9.59");
    plain.salesVat = Dec::parse("1.25");
    plain.discounts = Dec::parse("2.09");
    plain.methods = {MethodTotal{QStringLiteral("cash"), Dec::parse("5"), Dec(), Dec()},
                     MethodTotal{QStringLiteral("card"), Dec::parse("4.59"), Dec(), Dec()}};
    const Case cases[] = {
        {"sales_only", plain, "المبيعات شاملة الضريبة"},
        {"refunds_and_prepaid", test::sampleFigures(), "صافي المقبوض"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZReportData z = zReportFrom(test::sampleSource(), test::sampleShift(), c.figures, true, false);
        Dec methods;
        std::optional<Dec> target;
        // Works from the printed rows, not from the figures: rows whose label is that of a payment
        // method are summed, and the row they should add up to is picked out by its label.
        for (const ZRow& row : z.sections[0]) {
            for (const MethodTotal& m : c.figures.methods) {
                if (row.label == methodLabel(m.method, true))
                    methods += Dec::parse(row.value);
            }
            if (row.label == QString::fromUtf8(c.addsUpTo))
                target = Dec::parse(row.value);
            EXPECT_NE(row.label, "الخصومات") << "a discount before VAT is labelled so";
        }
        // Stops here if the expected row is not on the page, as the next line reads its value.
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(methods, *target);
    }
    // With no refunds or prepaid sales the net takings would equal the sales, so that row must not
    // appear.
    const ZReportData z = zReportFrom(test::sampleSource(), test::sampleShift(), plain, true, false);
    EXPECT_EQ(std::count_if(z.sections[0].begin(), z.sections[0].end(),
                            [](const ZRow& row) { return row.label == u"صافي المقبوض"; }),
              0)
        << "no second line for the same figure";
    EXPECT_TRUE(std::any_of(z.sections[0].begin(), z.sections[0].end(), [](const ZRow& row) {
        return row == ZRow{"الخصومات قبل الضريبة", "2.09", true, false, true};
    }));
}

// The X report of a blind count shows everything but the expected cash.
TEST(ZReportFromTest, ABlindXReportLeavesTheExpectedCashOut)
{
    // The drawer rows are in the second section; only their labels and order matter here.
    const auto labels = [](const ZReportData& data) {
        QStringList out;
        for (const ZRow& row : data.sections[1])
            out << row.label;
        return out;
    };
    // First the same report without the blind flag, to show that the row is there to be left out.
    const ZReportData open = zReportFrom(test::sampleSource(), test::sampleShift(), test::sampleFigures(), true, false);
    EXPECT_TRUE(labels(open).contains(QStringLiteral("المتوقع في الدرج")));
    const ZReportData blind =
        zReportFrom(test::sampleSource(), test::sampleShift(), test::sampleFigures(), true, false, std::nullopt, true);
    EXPECT_FALSE(labels(blind).contains(QStringLiteral("المتوقع في الدرج")));
    // The complete list also shows that no difference row appears, which would let the expected
    // cash be worked out.
    EXPECT_EQ(labels(blind), (QStringList{"العهدة", "مصروفات من الدرج", "سحوبات", "إيداعات"}));
}

// A sale's printed totals add up: a total with VAT worked out line by line
// that differs from the subtotal less the discount by halalas gets its
// rounding line; a document that adds up, one with prices before VAT, and a
// difference too large to be rounding get none.
TEST(ReceiptFromDocTest, ARoundingDifferenceIsItsOwnLine)
{
    struct Case {
        const char* name;
        const char* subtotal;
        const char* discount; // "" for none
        const char* payable;
        bool pricesIncludeTax;
        std::optional<QString> rounding;
    };
    // The rounding is payable - (subtotal - discount): 9.59 - (12.00 - 2.40) = -0.01. In
    // prices_before_vat the gap of 1.50 is the VAT itself, and in not_a_rounding it is 126.50 -
    // 106.00 = 20.50, far too much for halalas.
    const Case cases[] = {
        {"twenty_percent_off", "12.00", "2.40", "9.59", true, QStringLiteral("-0.01")},
        {"up_a_halala", "12.00", "2.40", "9.61", true, QStringLiteral("0.01")},
        {"adds_up", "12.00", "2.40", "9.60", true, std::nullopt},
        {"no_discount", "7.50", "", "7.50", true, std::nullopt},
        {"prices_before_vat", "10.00", "", "11.50", false, std::nullopt},
        {"not_a_rounding", "110.00", "4.00", "126.50", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalDoc sale = test::sampleSale();
        sale.json["subtotal"] = c.subtotal;
        // An empty string stands for no discount and becomes a JSON null, so the field is present
        // but without a value.
        sale.json["discountShown"] = *c.discount ? Json(c.discount) : Json();
        sale.json["payable"] = c.payable;
        sale.json["pricesIncludeTax"] = c.pricesIncludeTax;
        EXPECT_EQ(receiptFromDoc(test::sampleSource(), sale).rounding, c.rounding);
    }
}

// The pre-bill's VAT is what its items carry (a zero-rated item adds none),
// not 15/115 of the total.
TEST(PreBillTest, VatFromTheItems)
{
    const QDateTime now(QDate(2026, 3, 5), QTime(20, 15));
    // The table number comes in as its own argument and is joined with the guest count into the
    // order line.
    const ReceiptData r = preBillReceipt(test::sampleSource(), test::samplePreBill(), QStringLiteral("12"), now);
    EXPECT_EQ(r.title, "الحساب — ليست فاتورة ضريبية");
    EXPECT_EQ(r.number, "#T-118");
    EXPECT_EQ(r.order, "طاولة 12 · 3 ضيوف");
    EXPECT_EQ(r.cashier, "سارة");
    ASSERT_EQ(r.lines.size(), 3u); // the voided item is left out
    EXPECT_EQ(r.lines[1].subLines, QStringList{"بدون ثلج"});
    EXPECT_EQ(r.subtotal, "144.00");
    EXPECT_EQ(r.payable, "144.00");
    EXPECT_EQ(r.vat, "18.00"); // 144 - 144 / 1.15 would give 18.78
    // A pre-bill is not an invoice and nothing has been paid yet, so it has neither a QR code nor
    // tenders.
    EXPECT_FALSE(r.qr.has_value());
    EXPECT_TRUE(r.tenders.empty());

    // Number, guests and table are all missing. The number falls back to a dash instead of
    // failing.
    PreBillOrder bare = test::samplePreBill();
    bare.number.reset();
    bare.guests.reset();
    const ReceiptData b = preBillReceipt(test::sampleSource(), bare, std::nullopt, now);
    EXPECT_EQ(b.number, "#—");
    EXPECT_EQ(b.order, ""); // the row still prints, empty

    // The VAT the sale will carry, when known, is the one printed: the bill
    // and the invoice show one figure.
    PreBillOrder sold = test::samplePreBill();
    // Differs by one halala from the 18.00 that the items add up to, which shows which of the two
    // figures wins.
    sold.saleVat = Dec::parse("18.01");
    EXPECT_EQ(preBillReceipt(test::sampleSource(), sold, std::nullopt, now).vat, "18.01");
}

// The fees the total holds print between the subtotal and the total, as the
// order screen shows them: table 2's bill of 82.00 with its 12.5 % service
// charge adds up on paper to 92.25.
TEST(PreBillTest, FeesPrintBetweenTheSubtotalAndTheTotal)
{
    const QDateTime now(QDate(2026, 3, 5), QTime(20, 15));
    struct Case {
        const char* what;
        const char* service;
        std::optional<const char*> pct;
        const char* delivery;
        std::vector<ReceiptCharge> charges;
        const char* payable;
    };
    // The percentage only goes into the label; the amount is taken as given. 12.5 % of 82.00 is
    // 10.25, so the total is 92.25. In the last case a percentage is set but the charge is 0, and
    // no line prints.
    const Case cases[] = {
        {"service charge", "10.25", "12.5", "0", {{QStringLiteral("رسوم خدمة 12.5%"), QStringLiteral("10.25")}}, "92.25"},
        {"delivery fee", "0", std::nullopt, "7", {{QStringLiteral("رسوم توصيل"), QStringLiteral("7.00")}}, "89.00"},
        {"both",
         "8.20",
         "10",
         "5",
         {{QStringLiteral("رسوم خدمة 10%"), QStringLiteral("8.20")}, {QStringLiteral("رسوم توصيل"), QStringLiteral("5.00")}},
         "95.20"},
        {"neither", "0", "10", "0", {}, "82.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PreBillOrder order;
        order.number = QStringLiteral("2");
        // The third value is the total of the line, not the price of one: 70 + 12 = 82.00,
        // although the second item has a quantity of 2.
        order.items = {
            PreBillItem{QStringLiteral("مشاوي مشكلة"), Dec::parse("1"), Dec::parse("70"), Dec::parse("9.13"), {}, std::nullopt},
            PreBillItem{QStringLiteral("عصير"), Dec::parse("2"), Dec::parse("12"), Dec::parse("1.57"), {}, std::nullopt},
        };
        order.serviceCharge = Dec::parse(QString::fromLatin1(c.service));
        // Left unset when there is no service charge, so the builder also has to cope without a
        // percentage.
        if (c.pct)
            order.serviceChargePct = Dec::parse(QString::fromLatin1(*c.pct));
        order.deliveryFee = Dec::parse(QString::fromLatin1(c.delivery));
        const ReceiptData r = preBillReceipt(test::sampleSource(), order, QStringLiteral("2"), now);
        EXPECT_EQ(r.subtotal, "82.00");
        EXPECT_EQ(r.charges, c.charges);
        EXPECT_EQ(r.payable, QString::fromLatin1(c.payable));
        // The page adds up as printed.
        Dec sum = Dec::parse(r.subtotal);
        for (const ReceiptCharge& charge : r.charges)
            sum += Dec::parse(charge.amount);
        EXPECT_EQ(sum.toFixed(2), r.payable);
    }
}

TEST(TestPageTest, NumberedByTheDevice)
{
    // A source with no pairing data still has to give a page, so the number is made of zeros and
    // the seller name is a fallback.
    ReceiptSource unpaired;
    const ReceiptData r = testPageReceipt(unpaired, QDateTime(QDate(2026, 3, 5), QTime(9, 0)), QStringLiteral("https://x.invalid"));
    EXPECT_EQ(r.number, "N00-D00-TEST");
    EXPECT_EQ(r.sellerName, "تافلو ون");
    // Once paired, the branch and device parts come from the source. An invalid time and an empty
    // address do not stop the page from being built.
    EXPECT_EQ(testPageReceipt(test::sampleSource(), QDateTime(), QString()).number, "N01-D02-TEST");
}

} // namespace
