#include "sample_docs.h"

#include "core/errors.h"
#include "print/pre_bill.h"
#include "print/receipt_builders.h"
#include "print/receipt_text.h"
#include "print/z_report_builder.h"

#include <gtest/gtest.h>

using namespace pos;

namespace {

TEST(ReceiptTextTest, GroupsAmountsAndPrintsTimes)
{
    const std::pair<const char*, const char*> amounts[] = {
        {"1234567.50", "1,234,567.50"}, {"999", "999"}, {"-1500", "-1,500"}, {"1000.5", "1,000.5"}, {"0.00", "0.00"}};
    for (const auto& [in, out] : amounts)
        EXPECT_EQ(groupAmount(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;

    const auto at = [](int h, int m) { return QDateTime(QDate(2026, 3, 5), QTime(h, m)); };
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
    EXPECT_EQ(r.lines[0].quantity, "2");
    EXPECT_EQ(r.lines[0].subLines, QStringList{"خصم 4.00"});
    EXPECT_EQ(r.lines[1].quantity, "1.5");
    EXPECT_EQ(r.lines[1].subLines, QStringList{"كجم"});
    EXPECT_EQ(r.lines[2].subLines, QStringList{"بدون سكر"});
    ASSERT_EQ(r.tenders.size(), 2u);
    EXPECT_EQ(r.tenders[0], (ReceiptTender{"100.00", "نقدي"}));
    EXPECT_EQ(r.tenders[1].second, QStringLiteral("بطاقة هدية ••X81P"));
    EXPECT_EQ(r.change, "3.50");
    EXPECT_EQ(r.offlineNote, "صدرت بدون إنترنت — تُرسل للخادم تلقائيًا");
    EXPECT_FALSE(r.isReceipt);
    EXPECT_EQ(r.footer, "شكرًا لزيارتكم");
}

TEST(ReceiptFromDocTest, VariantsOfTheSale)
{
    ReceiptSource noVat = test::sampleSource();
    noVat.posSettings["tenant"]["vatNumber"] = "";
    EXPECT_EQ(receiptFromDoc(noVat, test::sampleSale()).title, "فاتورة");

    LocalDoc synced = test::sampleSale();
    synced.documentId = QStringLiteral("91");
    synced.json["change"] = "0.00";
    synced.json["callTrackUrl"] = "https://example.invalid/t/57";
    const ReceiptData r = receiptFromDoc(test::sampleSource(), synced);
    EXPECT_FALSE(r.offlineNote.has_value());
    EXPECT_FALSE(r.change.has_value());
    EXPECT_EQ(r.callTrackUrl, "https://example.invalid/t/57");

    const ReceiptData gift = receiptFromDoc(test::sampleSource(), synced, true, true);
    EXPECT_EQ(gift.title, "إيصال هدية");
    EXPECT_TRUE(gift.gift);
    EXPECT_TRUE(gift.copy);
    EXPECT_FALSE(gift.callTrackUrl.has_value());

    LocalDoc broken = test::sampleSale();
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
    EXPECT_EQ(r.lines[0].quantity, "1");
    EXPECT_EQ(r.lines[0].subLines, QStringList{"تالف"});
    EXPECT_TRUE(r.lines[1].subLines.isEmpty());
    EXPECT_FALSE(r.change.has_value());
    EXPECT_FALSE(r.order.has_value());
}

TEST(ReceiptFromDocTest, PrepaidGiftCards)
{
    const ReceiptData r = receiptFromDoc(test::sampleSource(), test::samplePrepaid(), false, true);
    EXPECT_EQ(r.title, "إيصال بيع بطاقة هدية");
    EXPECT_TRUE(r.isReceipt);
    EXPECT_FALSE(r.gift); // gift flag ignored
    EXPECT_EQ(r.codes, (QStringList{"GC-7Q2M-4KD9-X81P", "GC-9WQ3-2HJK-B3LZ"}));
    ASSERT_EQ(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[0].subLines, QStringList{"صالحة حتى 05/03/2027"}); // codes given: no mask
    EXPECT_EQ(r.tenders, (std::vector<ReceiptTender>{{"150.00", "بطاقة"}}));
    EXPECT_EQ(r.notes.size(), 2);
    EXPECT_EQ(r.vat, "0.00");
    EXPECT_FALSE(r.qr.has_value());

    LocalDoc topup = test::samplePrepaid();
    topup.json["prepaidKind"] = "wallet_topup";
    topup.json.erase("codes");
    topup.json["balance"] = "275.5";
    const ReceiptData t = receiptFromDoc(test::sampleSource(), topup);
    EXPECT_EQ(t.title, "إيصال شحن محفظة");
    EXPECT_EQ(t.lines[0].subLines, (QStringList{"GC-••••-••••-X81P", "صالحة حتى 05/03/2027"}));
    EXPECT_EQ(t.notes.first(), "رصيد المحفظة بعد الشحن: 275.50");
}

TEST(ZReportFromTest, SectionsAndVariance)
{
    const ZReportData z = zReportFrom(test::sampleSource(), test::sampleShift(), test::sampleFigures(), false, true, Dec::parse("2764.50"));
    EXPECT_EQ(z.title, "تقرير Z · نهاية الوردية");
    EXPECT_EQ(z.subtitle, "كاشير 1 · فرع العليا · 05/03/2026 · سارة");
    ASSERT_EQ(z.sections.size(), 2u);
    EXPECT_EQ(z.sections[0][0], (ZRow{"عدد الفواتير", "84"}));
    EXPECT_EQ(z.sections[0][2], (ZRow{"نقدي", "5119.50", true}));
    EXPECT_EQ(z.sections[0][4], (ZRow{"المرتجعات", "230.50", true, false, true}));
    EXPECT_EQ(z.sections[0][5].label, "بيع بطاقات هدايا (2)");
    EXPECT_EQ(z.sections[0].back(), (ZRow{"ضريبة القيمة المضافة", "1580.25", true}));
    EXPECT_EQ(z.sections[1].back(), (ZRow{"العجز", "10.00", true, true, true}));
    EXPECT_EQ(z.note, "محسوب على الجهاز — بانتظار تأكيد الخادم");

    const ZReportData x = zReportFrom(test::sampleSource(), test::sampleShift(), test::sampleFigures(), true, false,
                                      test::sampleFigures().expectedCash);
    EXPECT_EQ(x.title, "تقرير X · أثناء الوردية");
    EXPECT_EQ(x.sections[1].back(), (ZRow{"الفرق", "0.00", true, true, false}));
    EXPECT_FALSE(x.note.has_value());
}

// The pre-bill's VAT is what its items carry (a zero-rated item adds none),
// not 15/115 of the total.
TEST(PreBillTest, VatFromTheItems)
{
    const QDateTime now(QDate(2026, 3, 5), QTime(20, 15));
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
    EXPECT_FALSE(r.qr.has_value());
    EXPECT_TRUE(r.tenders.empty());

    PreBillOrder bare = test::samplePreBill();
    bare.number.reset();
    bare.guests.reset();
    const ReceiptData b = preBillReceipt(test::sampleSource(), bare, std::nullopt, now);
    EXPECT_EQ(b.number, "#—");
    EXPECT_EQ(b.order, ""); // the row still prints, empty
}

TEST(TestPageTest, NumberedByTheDevice)
{
    ReceiptSource unpaired;
    const ReceiptData r = testPageReceipt(unpaired, QDateTime(QDate(2026, 3, 5), QTime(9, 0)), QStringLiteral("https://x.invalid"));
    EXPECT_EQ(r.number, "N00-D00-TEST");
    EXPECT_EQ(r.sellerName, "تافلو ون");
    EXPECT_EQ(testPageReceipt(test::sampleSource(), QDateTime(), QString()).number, "N01-D02-TEST");
}

} // namespace
