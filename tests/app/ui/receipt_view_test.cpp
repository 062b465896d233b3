#include "page_raster.h"
#include "receipt_pictures.h"
#include "sample_docs.h"
#include "symbol_reader.h"

#include "print/esc_pos.h"
#include "print/pre_bill.h"
#include "print/receipt_builders.h"
#include "print/z_report_builder.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "ui/printing/paper_text.h"
#include "ui/printing/receipt_view.h"
#include "ui/printing/z_report_view.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace pos;

namespace {

struct Kind {
    const char* name;
    // Builds the page for a paper and a language.
    std::function<QWidget*(PaperWidth, bool)> page;
};

const Kind kKinds[] = {
    {"sale", [](PaperWidth p, bool ar) { return new ReceiptView(receiptFromDoc(test::sampleSource(ar), test::sampleSale(ar)), p, false); }},
    {"refund", [](PaperWidth p, bool ar) { return new ReceiptView(receiptFromDoc(test::sampleSource(ar), test::sampleRefund(ar)), p, false); }},
    {"gift", [](PaperWidth p, bool ar) {
         return new ReceiptView(receiptFromDoc(test::sampleSource(ar), test::sampleSale(ar), false, true), p, false);
     }},
    {"prepaid", [](PaperWidth p, bool ar) { return new ReceiptView(receiptFromDoc(test::sampleSource(ar), test::samplePrepaid(ar)), p, false); }},
    {"z_report", [](PaperWidth, bool ar) {
         return new ZReportView(zReportFrom(test::sampleSource(ar), test::sampleShift(), test::sampleFigures(), false, true,
                                            Dec::parse("2764.50")),
                                false);
     }},
};

struct Variant {
    const Kind* kind;
    PaperWidth paper;
    bool arabic;
};

std::string variantName(const ::testing::TestParamInfo<Variant>& info)
{
    return std::string(info.param.kind->name) + (info.param.paper == PaperWidth::mm80 ? "_80" : "_58")
        + (info.param.arabic ? "_ar" : "_en");
}

std::vector<Variant> allVariants()
{
    std::vector<Variant> out;
    for (const Kind& kind : kKinds) {
        for (PaperWidth paper : {PaperWidth::mm80, PaperWidth::mm58}) {
            for (bool arabic : {true, false})
                out.push_back(Variant{&kind, paper, arabic});
        }
    }
    return out;
}

// Every page through the whole print path, kept as a PNG in the build folder
// (rendered/receipt_<kind>_<paper>_<language>.png) for people to look at, and
// compared with its small golden. The English variants run with the UI in
// English and English product names: the paper's own labels stay Arabic.
class RenderedReceipts : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override
    {
        t1ui::registerFonts();
        QLocale::setDefault(GetParam().arabic ? QLocale(QLocale::Arabic, QLocale::SaudiArabia) : QLocale(QLocale::English));
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_P(RenderedReceipts, PrintsAsTheGoldenShows)
{
    const Variant v = GetParam();
    const PaperMetrics& metrics = paperMetrics(v.paper);
    std::unique_ptr<QWidget> page(v.kind->page(v.paper, v.arabic));
    const bool report = QLatin1String(v.kind->name) == QLatin1String("z_report");
    const int layoutWidth = report ? ZReportView::kLayoutWidth : metrics.layoutWidth;
    const QByteArray job = test::pageJob(*page, layoutWidth, metrics.dots);
    const MonoBitmap raster = test::bandsOf(job);
    ASSERT_EQ(raster.width, metrics.dots);
    ASSERT_GT(raster.height, 200);
    const QString name = QStringLiteral("receipt_%1").arg(QString::fromStdString(variantName({v, 0})));
    test::keepPng(test::bitmapImage(raster), name);
    EXPECT_TRUE(test::matchesGolden(raster, name));
}

INSTANTIATE_TEST_SUITE_P(Pages, RenderedReceipts, ::testing::ValuesIn(allVariants()), variantName);

// The symbols on a real receipt read back: the invoice QR on both papers, and
// the number's barcode on 80 mm (on 58 mm its modules come out under two
// dots wide, too thin to scan reliably).
TEST(ReceiptViewTest, SymbolsReadBack)
{
    t1ui::registerFonts();
    for (PaperWidth paper : {PaperWidth::mm80, PaperWidth::mm58}) {
        SCOPED_TRACE(int(paper));
        const PaperMetrics& m = paperMetrics(paper);
        ReceiptView view(receiptFromDoc(test::sampleSource(), test::sampleSale()), paper, false);
        const MonoBitmap raster = test::bandsOf(test::pageJob(view, m.layoutWidth, m.dots));
        const QStringList read = test::zbarRead(raster, QStringLiteral("sale"));
        EXPECT_TRUE(read.contains(test::sampleInvoiceQr()));
        if (paper == PaperWidth::mm80) {
            EXPECT_TRUE(read.contains(QStringLiteral("N01-D02-000123")));
        }
    }
}

// A table's bill before payment prints its service charge between the
// subtotal and the total whatever the UI language (the paper is Arabic);
// kept as rendered/pre_bill_service_<language>.png to look at.
TEST(ReceiptViewTest, APreBillPrintsItsServiceChargeBetweenTheSubtotalAndTheTotal)
{
    t1ui::registerFonts();
    PreBillOrder order;
    order.number = QStringLiteral("2");
    order.guests = 4;
    order.items = {
        PreBillItem{QStringLiteral("مشاوي مشكلة"), Dec::parse("1"), Dec::parse("70"), Dec::parse("9.13"), {}, std::nullopt},
        PreBillItem{QStringLiteral("عصير"), Dec::parse("2"), Dec::parse("12"), Dec::parse("1.57"), {}, std::nullopt},
    };
    order.serviceCharge = Dec::parse("10.25");
    order.serviceChargePct = Dec::parse("12.5");
    for (const bool arabic : {true, false}) {
        SCOPED_TRACE(arabic ? "ar" : "en");
        QLocale::setDefault(arabic ? QLocale(QLocale::Arabic, QLocale::SaudiArabia) : QLocale(QLocale::English));
        ReceiptView view(preBillReceipt(test::sampleSource(arabic), order, QStringLiteral("2"),
                                        QDateTime(QDate(2026, 3, 5), QTime(20, 15))),
                         PaperWidth::mm80, false);
        QStringList texts;
        for (const PaperText* t : view.findChildren<PaperText*>())
            texts << t->text();
        const qsizetype subtotal = texts.indexOf(QStringLiteral("المجموع"));
        const qsizetype service = texts.indexOf(QStringLiteral("رسوم خدمة 12.5%"));
        const qsizetype total = texts.indexOf(QStringLiteral("الإجمالي شامل الضريبة"));
        ASSERT_GE(subtotal, 0) << qPrintable(texts.join(QLatin1Char('|')));
        ASSERT_GT(service, subtotal) << qPrintable(texts.join(QLatin1Char('|')));
        EXPECT_GT(total, service) << qPrintable(texts.join(QLatin1Char('|')));
        const MonoBitmap raster = test::bandsOf(test::pageJob(view));
        test::keepPng(test::bitmapImage(raster), arabic ? QStringLiteral("pre_bill_service_ar")
                                                         : QStringLiteral("pre_bill_service_en"));
    }
    QLocale::setDefault(QLocale::c());
}

TEST(ReceiptViewTest, GiftReceiptHasNoPricesNoQr)
{
    LocalDoc sale = test::sampleSale();
    sale.json["callTrackUrl"] = "https://example.invalid/t/57";
    ReceiptView view(receiptFromDoc(test::sampleSource(), sale, false, true), PaperWidth::mm80, false);
    QStringList texts;
    for (const PaperText* t : view.findChildren<PaperText*>())
        texts << t->text();
    EXPECT_FALSE(texts.contains(QStringLiteral("المجموع")));
    EXPECT_TRUE(texts.contains(QStringLiteral("إيصال هدية — للاستبدال أو الإرجاع خلال المدة المحددة")));
    EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("receipt-call-qr")), nullptr);
    const MonoBitmap raster = test::bandsOf(test::pageJob(view));
    EXPECT_EQ(test::zbarRead(raster, QStringLiteral("gift")), QStringList{QStringLiteral("N01-D02-000123")});
}

// A name comes from the back office or a delivery app: whatever it holds
// (an override of the direction, control characters), the paper shows the
// name and its quantity as a plain name would.
TEST(ReceiptViewTest, AnOverrideOrControlsInANameChangeNothingBesideIt)
{
    t1ui::registerFonts();
    struct Case {
        const char* name;
        QString given;
        QString plain;
    };
    const Case cases[] = {
        {"override before", QStringLiteral("\u202eIced latte"), QStringLiteral("Iced latte")},
        {"override after", QStringLiteral("لاتيه بارد\u202e"), QStringLiteral("لاتيه بارد")},
        {"controls", QStringLiteral("Iced\u0001 latte\u001b\n"), QStringLiteral("Iced latte")},
    };
    const auto page = [](const QString& name) {
        ReceiptData data = receiptFromDoc(test::sampleSource(), test::sampleSale());
        data.lines.front().name = name;
        data.lines.front().quantity = QStringLiteral("12");
        data.lines.front().subLines = {name};
        ReceiptView view(data, PaperWidth::mm80, false);
        return test::bandsOf(test::pageJob(view));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(page(c.given) == page(c.plain));
    }
}

// A sale whose total differs from its subtotal less its discount by a
// halala prints that difference on its own line; one that adds up prints
// none.
TEST(ReceiptViewTest, TheRoundingLinePrintsOnlyWhereThereIsOne)
{
    const auto texts = [](const LocalDoc& doc) {
        ReceiptView view(receiptFromDoc(test::sampleSource(), doc), PaperWidth::mm80, false);
        QStringList out;
        for (const PaperText* t : view.findChildren<PaperText*>())
            out << t->text();
        return out;
    };
    LocalDoc sale = test::sampleSale();
    sale.json["subtotal"] = "12.00";
    sale.json["discountShown"] = "2.40";
    sale.json["payable"] = "9.59";
    EXPECT_TRUE(texts(sale).contains(QStringLiteral("فرق التقريب")));
    sale.json["payable"] = "9.60";
    EXPECT_FALSE(texts(sale).contains(QStringLiteral("فرق التقريب")));
}

TEST(ReceiptViewTest, CallTrackingBlockOnSales)
{
    LocalDoc sale = test::sampleSale();
    sale.json["callTrackUrl"] = "https://example.invalid/t/57";
    ReceiptView view(receiptFromDoc(test::sampleSource(), sale), PaperWidth::mm80, false);
    EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("receipt-call-qr")), nullptr);
    const MonoBitmap raster = test::bandsOf(test::pageJob(view));
    EXPECT_TRUE(test::zbarRead(raster, QStringLiteral("track")).contains(QStringLiteral("https://example.invalid/t/57")));
}

} // namespace

namespace {

// The tolerance still tells two different receipts apart.
TEST(GoldenCompareTest, AnotherReceiptDoesNotMatch)
{
    t1ui::registerFonts();
    if (!t1ui::missingFonts().isEmpty())
        GTEST_SKIP() << "the UI fonts are missing";
    LocalDoc other = test::sampleSale();
    other.json["lines"].erase(1);
    ReceiptView view(receiptFromDoc(test::sampleSource(), other), PaperWidth::mm80, false);
    const MonoBitmap raster = test::bandsOf(test::pageJob(view));
    EXPECT_FALSE(test::matchesGolden(raster, QStringLiteral("receipt_sale_80_ar")));
}

} // namespace
