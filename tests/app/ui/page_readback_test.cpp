/*
 * Renders small pages to print jobs, takes the raster back out of the job bytes and has zbar read
 * the QR and Code 128 symbols from it, so a symbol spoiled by scaling or by the 1-bit reduction
 * fails a test. A test builds a page, passes it through pageJob and bandsOf, then compares what
 * was read with the texts put in. The fixture tests register the fonts before they build a page
 * and keep PNG files for viewing.
 */
#include "page_raster.h"
#include "symbol_reader.h"

#include "print/esc_pos.h"
#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_typography.h"
#include "t1_ui/t1_scope.h"
#include "ui/printing/code128_view.h"
#include "ui/printing/qr_matrix.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace pos;

namespace {

// Near black, 0x11 = 17 per channel, so it has to fall on the black side of the 1-bit reduction.
const QColor kInk(0xFF111111);

// A plain QWidget paints no background of its own, so autofill with a white Window colour makes
// the paper. The page has no parent: the caller owns it, and the widgets added through its layout
// are deleted with it.
QWidget* whitePage()
{
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Qt::white);
    page->setPalette(pal);
    return page;
}

// Symbols drawn as vector shapes inside a page survive rendering at 576/302
// dots per pixel, the 1-bit reduction and the job: zbarimg reads them back
// from the job's GS v 0 body.
TEST(PageReadback, QrAndCode128OfAPageOn80mmPaper)
{
    // 500 bytes become 668 Base64 characters (167 groups of 4), a long text that makes the modules
    // small on a 112 pixel symbol.
    const QString invoiceQr = QString::fromLatin1(QByteArray(500, '\x5a').toBase64());
    const QString number = QStringLiteral("N01-D02-000123");
    std::unique_ptr<QWidget> page(whitePage());
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(14, 18, 14, 22);
    layout->addWidget(new QrMatrix(invoiceQr, 112, kInk, {QStringLiteral("رمز QR للفاتورة"), QStringLiteral("Invoice QR code")}), 0,
                      Qt::AlignHCenter);
    layout->addSpacing(12);
    layout->addWidget(new Code128View(number, 30, 302 - 60), 0, Qt::AlignHCenter);

    const QByteArray job = test::pageJob(*page);
    const MonoBitmap raster = test::bandsOf(job);
    EXPECT_EQ(raster.width, 576);
    test::keepPng(test::bitmapImage(raster), QStringLiteral("symbols_80mm"));
    // The order in which symbols are found is not part of the check, so both lists are sorted.
    QStringList read = test::zbarRead(raster, QStringLiteral("page"));
    read.sort();
    QStringList expected{number, invoiceQr};
    expected.sort();
    EXPECT_EQ(read, expected);
}

TEST(PageReadback, QrOn58mmPaper)
{
    const QString url = QStringLiteral("https://example.invalid/track/8F3KQ2");
    std::unique_ptr<QWidget> page(whitePage());
    auto* layout = new QVBoxLayout(page.get());
    layout->addWidget(new QrMatrix(url, 92, kInk, {}), 0, Qt::AlignHCenter);
    // Here the scale is 384 / 220, about 1.745 dots per layout pixel.
    const MonoBitmap raster = test::bandsOf(test::pageJob(*page, 220, 384));
    EXPECT_EQ(raster.width, 384);
    EXPECT_EQ(test::zbarRead(raster, QStringLiteral("qr58")), QStringList{url});
}

// Pictures for a person to look at: T1Amount with the riyal sign in both digit
// shapes and both directions, and a small Arabic receipt, through the raster.
class RenderedPages : public ::testing::Test {
protected:
    void SetUp() override { t1ui::registerFonts(); }
};

TEST_F(RenderedPages, AmountsWithTheRiyalSign)
{
    std::unique_ptr<QWidget> page(whitePage());
    auto* rows = new QVBoxLayout(page.get());
    const auto style = t1ui::T1Typography::build(kInk).heading2;
    struct Variant {
        t1ui::T1Digits digits;
        Qt::LayoutDirection direction;
    };
    // Digit shape and direction vary independently, 2 x 2 = 4 rows. The label's language follows
    // the direction, so Latin digits also appear beside Arabic text.
    for (const Variant v : {Variant{t1ui::T1Digits::latin, Qt::LeftToRight}, Variant{t1ui::T1Digits::latin, Qt::RightToLeft},
                            Variant{t1ui::T1Digits::arabicIndic, Qt::LeftToRight},
                            Variant{t1ui::T1Digits::arabicIndic, Qt::RightToLeft}}) {
        auto* row = new QWidget;
        row->setLayoutDirection(v.direction);
        t1ui::T1Scope::installOn(row, v.digits);
        auto* h = new QHBoxLayout(row);
        auto* label = new QLabel(v.direction == Qt::RightToLeft ? QStringLiteral("الإجمالي") : QStringLiteral("Total"));
        label->setFont(style.font());
        h->addWidget(label);
        h->addStretch();
        h->addWidget(new t1ui::T1Amount(QStringLiteral("-12345.678"), style));
        h->addWidget(new t1ui::T1Amount(QStringLiteral("15"), style, 0));
        rows->addWidget(row);
    }
    const MonoBitmap raster = test::bandsOf(test::pageJob(*page));
    ASSERT_GT(raster.height, 100);
    const QString path = test::keepPng(test::bitmapImage(raster), QStringLiteral("t1_amount"));
    std::cout << "rendered: " << path.toStdString() << std::endl;
}

TEST_F(RenderedPages, ArabicReceipt)
{
    const t1ui::T1Typography type = t1ui::T1Typography::build(kInk);
    std::unique_ptr<QWidget> page(whitePage());
    auto* v = new QVBoxLayout(page.get());
    v->setContentsMargins(14, 18, 14, 22);
    v->setSpacing(4);
    // The label wraps, so a long text makes the page taller instead of running past the paper's
    // edge.
    auto text = [&](const QString& s, t1ui::T1TextStyle style, Qt::Alignment align = Qt::AlignCenter) {
        auto* l = new QLabel(s);
        l->setFont(style.font());
        l->setAlignment(align);
        l->setWordWrap(true);
        v->addWidget(l);
    };
    // A copy, so the size change stays out of type.
    t1ui::T1TextStyle shop = type.display3;
    shop.size = 18;
    text(QStringLiteral("مقهى الرياض"), shop);
    text(QStringLiteral("فرع العليا"), type.body.withWeight(400));
    text(QStringLiteral("فاتورة ضريبية مبسطة"), type.heading3.withWeight(600));
    // The name takes the spare width (stretch 1), which pushes the amount to the far edge of the
    // row.
    auto line = [&](const QString& name, const QString& amount) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* l = new QLabel(name);
        l->setFont(type.bodySm.font());
        h->addWidget(l, 1);
        h->addWidget(new t1ui::T1Amount(amount, type.bodySm));
        v->addWidget(row);
    };
    // The figures agree: 30.00 + 12.50 = 42.50, and the 15% tax contained in it is 42.50 x 15 /
    // 115 = 5.54.
    line(QStringLiteral("قهوة عربية ×2"), QStringLiteral("30.00"));
    line(QStringLiteral("كعكة التمر ×1"), QStringLiteral("12.50"));
    line(QStringLiteral("ضريبة القيمة المضافة 15%"), QStringLiteral("5.54"));
    line(QStringLiteral("الإجمالي شامل الضريبة"), QStringLiteral("42.50"));
    v->addWidget(new QrMatrix(QStringLiteral("AQ1Ti2Kq2Kkg2KfZhNix2YrYp9i2"), 112, kInk, {}), 0, Qt::AlignHCenter);
    text(QStringLiteral("شكرًا لزيارتكم"), type.bodySm);
    v->addWidget(new Code128View(QStringLiteral("N01-D02-000123"), 30, 242), 0, Qt::AlignHCenter);

    const QByteArray job = test::pageJob(*page);
    const MonoBitmap raster = test::bandsOf(job);
    ASSERT_GT(raster.height, 300);
    const QString path = test::keepPng(test::bitmapImage(raster), QStringLiteral("arabic_receipt"));
    std::cout << "rendered: " << path.toStdString() << std::endl;
    // The picture is what the printer gets.
    EXPECT_EQ(rasterOf(job), raster);
    QStringList read = test::zbarRead(raster, QStringLiteral("receipt"));
    // Sorted to match the expected list, which is written in sorted order: "A" comes before "N".
    read.sort();
    EXPECT_EQ(read, (QStringList{QStringLiteral("AQ1Ti2Kq2Kkg2KfZhNix2YrYp9i2"), QStringLiteral("N01-D02-000123")}));
}

} // namespace
