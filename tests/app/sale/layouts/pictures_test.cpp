/*
 * Fills one mixed cart for a named customer, then walks it through the sell layouts in Arabic and
 * English, taking a picture at each stop. The cart is built once and carried through every round
 * while language, layout and width change around it. Nothing here compares the pictures; the
 * assertions only cover opening the cart sheet.
 */
#include "layout_fixture.h"

#include "sale/cart_sheet.h"

using namespace pos;
using namespace pos::test;

namespace {

// Every layout with a few lines in the cart, in both languages, wide and
// narrow, saved for a person to look at.
class LayoutPicturesTest : public LayoutFixture {};

TEST_F(LayoutPicturesTest, EveryLayoutInBothLanguages)
{
    signIn();
    add(QStringLiteral("water"), {.quantity = Dec::fromInt(2)});
    add(QStringLiteral("apples"), {.quantity = Dec::parse("1.25"), .weighed = true});
    add(QStringLiteral("loose"));
    Customer customer;
    customer.id = QStringLiteral("cu-1");
    customer.code = QStringLiteral("C-7");
    customer.nameAr = QStringLiteral("مؤسسة النور");
    customer.nameEn = QStringLiteral("Al Noor");
    customer.creditLimit = QStringLiteral("5000");
    controller->cart().setCustomer(customer);
    settle();
    const struct {
        const char* name;
        SellLayout* (*maker)(SellView&, QWidget*);
    } layouts[] = {{"photo", makePhotoLayout}, {"compact", makeCompactLayout}, {"classic", makeClassicLayout}};
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        setLanguage(language);
        for (const auto& l : layouts) {
            for (const int width : {1280, 420}) {
                use(l.maker, width);
                picture(QStringLiteral("layout-%1-%2-%3").arg(QLatin1String(l.name), language).arg(width));
            }
        }
        use(makeClassicLayout, 1280);
        view->setQuery(QStringLiteral("Juice"));
        picture(QStringLiteral("layout-classic-results-") + language);
        view->setQuery(QStringLiteral("xyz"));
        picture(QStringLiteral("layout-classic-noresults-") + language);
        // Emptied so that the query doesn't outlast these two pictures.
        view->setQuery(QString());

        use(makeCompactLayout, 420);
        ASSERT_TRUE(tap(QStringLiteral("compact-pay")));
        CartSheet* sheet = nullptr;
        // The pointer is set inside the wait, so it may be used only once the wait has succeeded.
        ASSERT_TRUE(waitFor([&] {
            sheet = find<CartSheet>(QStringLiteral("cart-sheet"));
            return sheet && sheet->isVisible();
        }));
        settle();
        pictureOf(sheet, QStringLiteral("layout-cart-sheet-") + language);
        // Closed before the next language starts, so the sheet doesn't lie over the layout
        // pictures.
        sheet->reject();
        settle();
    }
    SUCCEED();
}

} // namespace
