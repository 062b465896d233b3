#include "payment_fixture.h"

#include "fit_check.h"

using namespace pos;
using namespace pos::test;

// Pictures of the payment dialog and its done view in both languages, on a
// wide and a narrow window, for a person to look at (build folder, pictures/).
class PaymentPicturesTest : public PaymentFixture {};

TEST_F(PaymentPicturesTest, DialogAndDoneView)
{
    struct Case {
        const char* name;
        const char* language;
        int width;
        int height;
    };
    const Case cases[] = {
        {"ar_wide", "ar", 1280, 820},
        {"en_wide", "en", 1280, 820},
        {"ar_narrow", "ar", 700, 760},
        {"en_narrow", "en", 700, 760},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setLanguage(QString::fromLatin1(c.language));
        root->resize(c.width, c.height);
        sell(QStringLiteral("p-12345"));
        IssueSale withTip = [this](QList<Tender> tenders) {
            SaleExtras extras;
            extras.tips = Dec::parse("5");
            return controller->issueSale(tenders, extras);
        };
        ASSERT_TRUE(open(withTip, Dec::parse("5")));
        key(QStringLiteral("50"));
        ASSERT_TRUE(tap(QStringLiteral("pay-add")));
        key(QStringLiteral("100"));
        pictureOf(dialog(), QStringLiteral("payment_%1").arg(QString::fromLatin1(c.name)));
        ASSERT_TRUE(tap(QStringLiteral("pay-add")));
        ASSERT_TRUE(waitFor([&] { return find(QStringLiteral("sale-done")) != nullptr; }));
        QCoreApplication::processEvents();
        pictureOf(dialog(), QStringLiteral("done_%1").arg(QString::fromLatin1(c.name)));
        ASSERT_TRUE(tap(QStringLiteral("done-new")));
        ASSERT_TRUE(result().has_value());
    }
}

// On a short window the keypad scrolls, but the main button never leaves
// the dialog: the cashier can always complete the sale.
TEST_F(PaymentPicturesTest, MainButtonStaysInViewOnShortWindows)
{
    struct Case {
        const char* name;
        int width;
        int height;
    };
    const Case cases[] = {{"wide_short", 1280, 720}, {"narrow_short", 700, 600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        root->resize(c.width, c.height);
        sell(QStringLiteral("p-12345"));
        ASSERT_TRUE(open());
        QCoreApplication::processEvents();
        QWidget* main = find<QWidget>(QStringLiteral("pay-add"));
        ASSERT_TRUE(main);
        const QRect inDialog(main->mapTo(dialog(), QPoint(0, 0)), main->size());
        EXPECT_TRUE(dialog()->rect().contains(inDialog)) << inDialog.y() << "+" << inDialog.height() << " in "
                                                         << dialog()->height();
        EXPECT_FALSE(main->visibleRegion().isEmpty());
        ASSERT_TRUE(tap(QStringLiteral("pay-back")));
        ASSERT_TRUE(waitFor([&] { return closed(); }));
    }
}

// At the till's own window sizes the whole keypad, the method tiles and the
// main button are in view without scrolling, in both languages, with the
// change line shown (the tallest state of the entry).
TEST_F(PaymentPicturesTest, TheKeypadAndTheMainButtonFitTheTillsWindows)
{
    QStringList keys{QStringLiteral("pay-add"), QStringLiteral("pay-back"), QLatin1String(t1ui::keys::NumpadDecimal),
                     QLatin1String(t1ui::keys::NumpadBackspace), QLatin1String(t1ui::keys::NumpadDisplay)};
    for (int digit = 0; digit <= 9; ++digit)
        keys << QLatin1String(t1ui::keys::NumpadKeyPrefix) + QString::number(digit);
    for (const char* method : {"cash", "mada", "card", "onAccount", "giftCard", "wallet", "points"})
        keys << QLatin1String(t1ui::keys::PaymentPrefix) + QLatin1String(method);
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        for (const QSize size : tillWindowSizes()) {
            SCOPED_TRACE((language + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            setLanguage(language);
            root->resize(size);
            sell(QStringLiteral("p-12345"));
            ASSERT_TRUE(open());
            key(QStringLiteral("500"));
            flush();
            EXPECT_TRUE(allWhollyShown(dialog(), keys));
            EXPECT_LE(dialog()->height(), size.height());
            pictureOf(dialog(), QStringLiteral("payment_fit_%1_%2").arg(language).arg(size.width()));
            ASSERT_TRUE(tap(QStringLiteral("pay-back")));
            ASSERT_TRUE(waitFor([&] { return closed(); }));
            controller->cart().clear();
        }
    }
}
