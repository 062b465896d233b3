#include "t1_ui/foundation/t1_amount.h"

#include "t1_ui/core/t1_errors.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_sar_symbol.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_scope.h"

#include <QHBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace t1ui;

namespace {

class AmountTest : public ::testing::Test {
protected:
    void SetUp() override { registerFonts(); }
};

TEST_F(AmountTest, SignOutlineFillsItsDesignBox)
{
    const QRectF box = T1SarSymbol::outline().boundingRect();
    EXPECT_NEAR(box.left(), 0, 1);
    EXPECT_NEAR(box.right(), 916.2, 1);
    EXPECT_GT(box.top(), -1);
    EXPECT_LT(box.bottom(), 1025);
    EXPECT_GT(box.height(), 900);
    // A point inside the left vertical stroke is filled, the gap beside it not.
    EXPECT_TRUE(T1SarSymbol::outline().contains(QPointF(330, 600)));

    T1SarSymbol sign(20, Qt::black);
    EXPECT_EQ(sign.sizeHint(), QSize(18, 20)); // 17.89 rounded up
    EXPECT_EQ(sign.accessibleName(), QStringLiteral("ريال سعودي"));
    QWidget english;
    english.setLocale(QLocale(QStringLiteral("en")));
    T1SarSymbol en(20, Qt::black, &english);
    EXPECT_EQ(en.accessibleName(), QStringLiteral("Saudi riyal"));
}

TEST_F(AmountTest, SignLeftOfNumberAlsoRightToLeft)
{
    QWidget screen;
    screen.setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QHBoxLayout(&screen);
    auto* amount = new T1Amount(QStringLiteral("1234.5"));
    layout->addWidget(amount);
    screen.show();
    EXPECT_EQ(amount->layoutDirection(), Qt::LeftToRight);
    EXPECT_LT(amount->signRect().right(), amount->textRect().left());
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
    scope->setDigits(T1Digits::arabicIndic);
    EXPECT_EQ(amount.text(), QStringLiteral("١٬٢٣٤٬٥٦٧٫٨٩"));
    EXPECT_TRUE(amount.accessibleName().startsWith(QStringLiteral("١٬٢٣٤٬٥٦٧٫٨٩")));
    EXPECT_EQ(t1Format(&amount).digits(), T1Digits::arabicIndic);
}

TEST_F(AmountTest, StyleDefaultsAndMalformedAmount)
{
    T1Amount plain(QStringLiteral("5"), T1TextStyle{{}, 0, 400, 1.5, 0, QColor(), false}, 0);
    const T1TextStyle s = plain.effectiveStyle();
    EXPECT_EQ(s.size, 14);
    EXPECT_EQ(s.color, T1Palette::light().text);
    EXPECT_TRUE(s.tabular);
    EXPECT_EQ(plain.text(), QStringLiteral("5"));

    EXPECT_THROW(T1Amount(QStringLiteral("1e5")), T1FormatError);
    EXPECT_THROW(plain.setAmount(QStringLiteral("1,000")), T1FormatError);
    EXPECT_EQ(plain.amount(), QStringLiteral("5"));
}

} // namespace
