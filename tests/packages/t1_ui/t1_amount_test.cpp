/*
 * Checks the riyal sign and the amount label that shows it: the sign's outline and painted pixels,
 * the places of sign and number, the accessible name, the digits and the refusal of malformed
 * amounts. The pixel test draws one path in two ways, through the library's own painting and
 * through Qt Svg, so that a mistake in one reading shows as differing pixels. The other tests
 * build small widget trees, set a locale, direction, digit scope or style on them and read the
 * outcome back from the widgets.
 */
#include "t1_ui/foundation/t1_amount.h"

#include "t1_ui/core/t1_errors.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_sar_symbol.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_scope.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace t1ui;

namespace {

class AmountTest : public ::testing::Test {
protected:
    // Runs before each test, so registerFonts has to bear being called many times in one process.
    void SetUp() override { registerFonts(); }
};

TEST_F(AmountTest, SignOutlineFillsItsDesignBox)
{
    const QRectF box = T1SarSymbol::outline().boundingRect();
    EXPECT_NEAR(box.left(), 0, 1);
    // The rightmost point of the path lies at 884.906 + 31.297 = 916.203.
    EXPECT_NEAR(box.right(), 916.2, 1);
    EXPECT_GT(box.top(), -1);
    EXPECT_LT(box.bottom(), 1025);
    EXPECT_GT(box.height(), 900);
    // A point inside the left vertical stroke is filled, the gap beside it not.
    EXPECT_TRUE(T1SarSymbol::outline().contains(QPointF(330, 600)));

    T1SarSymbol sign(20, Qt::black);
    // The design box is 916.2 wide and 1024 high, so a height of 20 gives a width of 20 x 916.2 /
    // 1024 = 17.89.
    EXPECT_EQ(sign.sizeHint(), QSize(18, 20)); // 17.89 rounded up
    // Without a parent or a locale of its own the sign names itself in Arabic. The second sign
    // gets English from its parent, whose locale Qt hands down to children.
    EXPECT_EQ(sign.accessibleName(), QStringLiteral("ريال سعودي"));
    QWidget english;
    english.setLocale(QLocale(QStringLiteral("en")));
    T1SarSymbol en(20, Qt::black, &english);
    EXPECT_EQ(en.accessibleName(), QStringLiteral("Saudi riyal"));
}

// The sign's outline as Qt Svg draws the same path data (glyph units, y up,
// moved into the design box by x, 960 - y): an independent reading of the
// path that the painted sign must match.
QImage referenceSign(int width, int height)
{
    // The matrix maps (x, y) to (x, 960 - y): the start point (570.214, 52.851) lands on (570.214,
    // 907.149).
    const QByteArray svg =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 916 1024'>"
        "<g transform='matrix(1 0 0 -1 0 960)'><path fill='black' d='"
        "M570.214 52.851v0c-16.35-36.253-27.157-75.594-31.297-116.851l345.99 73.549c16.35 36.245 27.149 75.594 31.297 "
        "116.851l-345.99-73.549zM884.906 229.893c16.35 36.245 27.157 75.594 31.297 116.851l-269.515-57.321v110.193l238.21 "
        "50.622c16.35 36.245 27.157 75.594 31.297 116.851l-269.515-57.272v396.286c-41.298-23.188-77.974-54.053-107.788-"
        "90.461v-328.744l-107.788-22.911v496.013c-41.298-23.18-77.974-54.053-107.788-90.461v-428.455l-241.177-51.249c-"
        "16.35-36.245-27.165-75.594-31.314-116.851l272.49 57.908v-138.768l-292.027-62.057c-16.35-36.245-27.157-75.594-"
        "31.297-116.851l305.67 64.958c24.883 5.175 46.269 19.887 60.174 40.132l56.058 83.125c5.819 8.599 9.21 18.966 "
        "9.21 30.132v122.239l107.788 22.911v-220.385l346.006 73.581z'/></g></svg>";
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the caller counts dark ones as ink, so the ground
    // must be white before drawing.
    image.fill(Qt::white);
    QSvgRenderer renderer(svg);
    QPainter p(&image);
    renderer.render(&p, QRectF(0, 0, width, height));
    return image;
}

TEST_F(AmountTest, SignMatchesTheSvgReadingOfItsPath)
{
    const int w = 458, h = 512; // the design box at half size
    QImage painted(w, h, QImage::Format_ARGB32);
    painted.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved and read.
        QPainter p(&painted);
        p.setRenderHint(QPainter::Antialiasing);
        T1SarSymbol::paint(p, QRectF(0, 0, w, h), Qt::black);
    }
    const QImage reference = referenceSign(w, h);
    const QDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/rendered"));
    dir.mkpath(QStringLiteral("."));
    // Kept beside the test program for looking at; the checks below use only the images in memory.
    painted.save(dir.filePath(QStringLiteral("riyal_sign.png")));

    int ink = 0, differ = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int a = qGray(painted.pixel(x, y));
            const int b = qGray(reference.pixel(x, y));
            // Ink is counted in the reference alone, so the limits below do not move with a
            // mistake in the painted sign. Smoothed edges may differ by some grey: only a gap of
            // more than 128 out of 255 counts as a wrong pixel.
            ink += b < 128;
            differ += std::abs(a - b) > 128;
        }
    }
    // More than 234496 / 10 = 23449 dark pixels show that the reference was really drawn. The next
    // limit is half a percent of that ink.
    EXPECT_GT(ink, w * h / 10);
    EXPECT_LT(differ, ink / 200) << "painted sign differs from the path data in " << differ << " pixels";
}

TEST_F(AmountTest, SignLeftOfNumberAlsoRightToLeft)
{
    QWidget screen;
    screen.setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QHBoxLayout(&screen);
    auto* amount = new T1Amount(QStringLiteral("1234.5"));
    layout->addWidget(amount);
    screen.show();
    // The amount must not take over the direction its parent hands down: the sign stays on the
    // left in an Arabic screen too.
    EXPECT_EQ(amount->layoutDirection(), Qt::LeftToRight);
    EXPECT_LT(amount->signRect().right(), amount->textRect().left());
    // Gap and sign height follow the default text size of 14: 0.28 x 14 = 3.92 and 0.82 x 14 =
    // 11.48.
    EXPECT_NEAR(amount->textRect().left() - amount->signRect().right(), 0.28 * 14, 0.01);
    EXPECT_NEAR(amount->signRect().height(), 0.82 * 14, 0.01);
    EXPECT_EQ(amount->text(), QStringLiteral("1,234.50"));
}

TEST_F(AmountTest, ReadAsOneLabelInTheUiLanguage)
{
    struct Case {
        const char* locale; // empty: none
        const char* label;
    };
    // Urdu is written right to left in Arabic script as well, yet reads in English here: the
    // choice goes by language, not by script.
    const Case cases[] = {{"", "12.00 ريال سعودي"}, {"ar", "12.00 ريال سعودي"}, {"en", "12.00 Saudi riyals"},
                          {"ur", "12.00 Saudi riyals"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        QWidget screen;
        if (*c.locale)
            screen.setLocale(QLocale(QString::fromLatin1(c.locale)));
        T1Amount amount(QStringLiteral("12"), std::nullopt, 2, &screen);
        EXPECT_EQ(amount.accessibleName(), QString::fromUtf8(c.label));
    }
}

TEST_F(AmountTest, FollowsTheDigitScope)
{
    QWidget root;
    T1Scope* scope = T1Scope::installOn(&root, T1Digits::latin);
    T1Amount amount(QStringLiteral("1234567.891"), std::nullopt, 2, &root);
    root.show();
    EXPECT_EQ(amount.text(), QStringLiteral("1,234,567.89"));
    // Nothing is called on the amount itself: it has to follow its scope, in the text and in the
    // accessible name. The group and decimal separators change along with the digits.
    scope->setDigits(T1Digits::arabicIndic);
    EXPECT_EQ(amount.text(), QStringLiteral("١٬٢٣٤٬٥٦٧٫٨٩"));
    EXPECT_TRUE(amount.accessibleName().startsWith(QStringLiteral("١٬٢٣٤٬٥٦٧٫٨٩")));
    EXPECT_EQ(t1Format(&amount).digits(), T1Digits::arabicIndic);
}

TEST_F(AmountTest, StyleDefaultsAndMalformedAmount)
{
    // A zero size and an invalid colour count as not set, so the amount fills in 14 and the light
    // palette's text colour. With 0 decimals the text stays a bare 5.
    T1Amount plain(QStringLiteral("5"), T1TextStyle{{}, 0, 400, 1.5, 0, QColor(), false}, 0);
    const T1TextStyle s = plain.effectiveStyle();
    EXPECT_EQ(s.size, 14);
    EXPECT_EQ(s.color, T1Palette::light().text);
    EXPECT_TRUE(s.tabular);
    EXPECT_EQ(plain.text(), QStringLiteral("5"));

    EXPECT_THROW(T1Amount(QStringLiteral("1e5")), T1FormatError);
    // Group separators are refused on input although the text shows them. The throw must come
    // before the stored amount changes, hence the check for 5 below.
    EXPECT_THROW(plain.setAmount(QStringLiteral("1,000")), T1FormatError);
    EXPECT_EQ(plain.amount(), QStringLiteral("5"));
}

} // namespace
