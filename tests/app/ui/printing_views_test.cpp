/*
 * Checks the printed symbols and the renderer on their own, without a print job. The tests work
 * out by hand how wide a module is, where the first bar or module falls and how large the image
 * gets, then look at single pixels. Code 128 leaves its background transparent while the QR paints
 * its own white, so the gaps of the one are tested by alpha and those of the other by colour.
 */
#include "ui/printing/code128_view.h"
#include "ui/printing/qr_matrix.h"
#include "ui/printing/render_widget_image.h"

#include "core/errors.h"
#include "t1_ui/foundation/t1_theme.h"

#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using pos::Code128View;
using pos::QrMatrix;

namespace {

TEST(Code128ViewTest, ModuleWidthHeldBetweenOneAndTwo)
{
    struct Case {
        const char* text;
        qreal maxWidth;
        qreal module;
        int width;
    };
    // Module width is maxWidth / 77 held to 1..2, and the hint is the total rounded up: 60 / 77 =
    // 0.78 becomes 1, and 115.5 / 77 = 1.5 gives 115.5, hence 116. The 77 for "A1" is 10 quiet +
    // 11 start + 22 data + 11 check + 13 stop + 10 quiet.
    const Case cases[] = {
        {"A1", 242, 2.0, 154},   // 77 modules would allow 3.14
        {"A1", 60, 1.0, 77},     // wider than asked
        {"A1", 115.5, 1.5, 116}, // 115.5 exactly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maxWidth);
        Code128View view(QString::fromLatin1(c.text), 30, c.maxWidth);
        EXPECT_DOUBLE_EQ(view.moduleWidth(), c.module);
        EXPECT_EQ(view.sizeHint(), QSize(c.width, 30));
    }
    EXPECT_THROW(Code128View(QStringLiteral("رقم"), 30, 200), pos::ArgumentError);
}

TEST(Code128ViewTest, BarsStartAfterTheQuietZone)
{
    // At a maximum of 77 a module is exactly one pixel, so pixel x is module x.
    Code128View view(QStringLiteral("A1"), 10, 77);
    const QImage image = pos::renderWidgetImage(view, 77, 1.0);
    ASSERT_EQ(image.width(), 77);
    EXPECT_EQ(qAlpha(image.pixel(9, 5)), 0);  // quiet zone
    EXPECT_EQ(image.pixel(10, 5), qRgb(0, 0, 0)); // start B begins with a bar 2 wide
    EXPECT_EQ(image.pixel(11, 5), qRgb(0, 0, 0));
    EXPECT_EQ(qAlpha(image.pixel(12, 5)), 0);
}

TEST(QrMatrixTest, ModulesInsideAOneModuleQuietZone)
{
    QrMatrix qr(QStringLiteral("x"), 112, QColor(0xFF111111), {QStringLiteral("رمز QR للفاتورة"), QStringLiteral("Invoice QR code")});
    ASSERT_TRUE(qr.code().has_value());
    EXPECT_EQ(qr.code()->size(), 21);
    EXPECT_DOUBLE_EQ(qr.moduleSize(), 112.0 / 23);
    EXPECT_EQ(qr.sizeHint(), QSize(112, 112));
    EXPECT_EQ(qr.accessibleName(), QStringLiteral("رمز QR للفاتورة"));

    const QImage image = pos::renderWidgetImage(qr, 112, 1.0);
    // The quiet zone ends at 4.87, so pixel 3 is still in it and pixel 5 is in the first module, a
    // finder corner, which is dark in any QR code.
    const int m = 112 / 23; // 4.87
    EXPECT_EQ(image.pixel(m - 1, m - 1), qRgb(255, 255, 255)); // quiet zone is white
    EXPECT_EQ(image.pixel(m + 1, m + 1), qRgb(0x11, 0x11, 0x11)); // row 0, column 0 is dark
}

TEST(QrMatrixTest, UnencodableTextLeavesAWhiteSquare)
{
    // 3000 bytes exceed the 2953 that the largest QR code holds.
    QrMatrix qr(QString(3000, QLatin1Char('a')), 92, QColor(0xFF111111), {QStringLiteral("ر"), QStringLiteral("Order tracking QR code")});
    EXPECT_FALSE(qr.code().has_value());
    const QImage image = pos::renderWidgetImage(qr, 92, 1.0);
    ASSERT_EQ(image.size(), QSize(92, 92));
    for (int y = 0; y < 92; y += 7)
        for (int x = 0; x < 92; x += 7)
            ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255));

    // Declared before labelled, so the child on the stack is destroyed first and its parent does
    // not delete it.
    QWidget english;
    english.setLocale(QLocale(QStringLiteral("en")));
    QrMatrix labelled(QStringLiteral("x"), 92, Qt::black, {QStringLiteral("ر"), QStringLiteral("Order tracking QR code")}, &english);
    EXPECT_EQ(labelled.accessibleName(), QStringLiteral("Order tracking QR code"));
}

TEST(RenderWidgetImage, PageWidthTimesRatioAndContentHeight)
{
    QWidget page;
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* qr = new QrMatrix(QStringLiteral("x"), 112, Qt::black, {});
    layout->addWidget(qr, 0, Qt::AlignHCenter);
    QWidget* const before = page.parentWidget();

    const QImage image = pos::renderWidgetImage(page, 302, 576.0 / 302);
    EXPECT_EQ(image.width(), 576);
    // 112 x 576 / 302 = 213.6, so 214 rows.
    EXPECT_EQ(image.height(), qRound(112 * 576.0 / 302));
    EXPECT_EQ(page.parentWidget(), before); // given back
    EXPECT_EQ(page.layoutDirection(), Qt::LeftToRight);
}

TEST(RenderWidgetImage, PaperIgnoresTheDarkScreenTheme)
{
    t1ui::T1Theme* screens = t1ui::T1Theme::installApp(t1ui::T1Mode::dark);
    QLabel label(QStringLiteral("HHHHHHHH"));
    label.setAlignment(Qt::AlignCenter);
    const QImage image = pos::renderWidgetImage(label, 100, 1.0);
    // Removed before the checks, since a failed ASSERT returns at once and would leave the dark
    // theme to later tests.
    delete screens;
    ASSERT_FALSE(image.isNull());
    // The text is drawn in the light theme's dark text colour.
    int dark = 0;
    // Alpha is tested too, because a fully transparent pixel has gray 0 and would count as dark.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128 && qGray(image.pixel(x, y)) < 100)
                ++dark;
    EXPECT_GT(dark, 50);
}

} // namespace
