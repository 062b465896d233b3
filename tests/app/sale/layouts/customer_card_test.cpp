/*
 * Tests the customer card alone, placed straight into the sale screen with no layout around it.
 * Customers are set on the real cart, settle() lets the card follow, and the tests read its texts
 * and which of its controls are enabled. The pick action is a callback that only counts, so taps
 * are checked by that count.
 */
#include "layout_fixture.h"

#include "sale/customer_card.h"

using namespace pos;
using namespace pos::test;

namespace {

class CustomerCardTest : public LayoutFixture {
protected:
    void SetUp() override
    {
        LayoutFixture::SetUp();
        setLanguage(QStringLiteral("en"));
        // The card is a child of screenWidget, so it is deleted with the screen in TearDown(),
        // before the base fixture is taken down.
        card = new CustomerCard(*controller, [this] { ++taps; }, screenWidget);
        screenWidget->layout()->addWidget(card);
        settle();
    }

    // For the two optional fields nullopt means no value, while an empty QString is a value that
    // happens to be blank. The tests pass both forms as the English name.
    Customer customer(const QString& ar, std::optional<QString> en, std::optional<QString> limit)
    {
        Customer c;
        c.id = QStringLiteral("cu-1");
        c.code = QStringLiteral("C-7");
        c.kind = QStringLiteral("individual");
        c.nameAr = ar;
        c.nameEn = std::move(en);
        c.creditLimit = std::move(limit);
        return c;
    }

    CustomerCard* card = nullptr;
    int taps = 0;
};

TEST_F(CustomerCardTest, ShowsTheCustomerOrTheButtonThatPicksOne)
{
    EXPECT_TRUE(enabled(QStringLiteral("pick-customer")));
    EXPECT_FALSE(enabled(QStringLiteral("customer-card")));
    ASSERT_TRUE(tap(QStringLiteral("pick-customer")));
    EXPECT_EQ(taps, 1);

    struct Case {
        const char* name;
        Customer customer;
        QString letter;
        QString title;
        QString detail;
    };
    const Case cases[] = {
        {"no Arabic name: a question mark", customer(QString(), QStringLiteral("Walk-in"), std::nullopt),
         QStringLiteral("؟"), QStringLiteral("Walk-in"), QStringLiteral("C-7")},
        {"with a credit limit", customer(QStringLiteral("مؤسسة النور"), QStringLiteral("Al Noor"), QStringLiteral("5000")),
         QStringLiteral("م"), QStringLiteral("Al Noor"), QStringLiteral("C-7 · Credit limit 5,000.00")},
        {"no English name: the Arabic one", customer(QStringLiteral("سعد"), QString(), std::nullopt), QStringLiteral("س"),
         QStringLiteral("سعد"), QStringLiteral("C-7")},
    };
    // One card goes through the cases in turn, and the customers share the id cu-1. The texts must
    // therefore follow the customer's data even when the id stays the same.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->cart().setCustomer(c.customer);
        settle();
        EXPECT_FALSE(enabled(QStringLiteral("pick-customer")));
        EXPECT_TRUE(enabled(QStringLiteral("customer-card")));
        EXPECT_EQ(card->avatarLetter(), c.letter);
        EXPECT_EQ(card->nameText(), c.title);
        EXPECT_EQ(card->detailText(), c.detail);
    }
    ASSERT_TRUE(tap(QStringLiteral("customer-card")));
    // The tap on pick-customer made it 1; the tap on the filled card runs the same callback and
    // makes it 2.
    EXPECT_EQ(taps, 2);
}

TEST_F(CustomerCardTest, RemovingTheCustomerKeepsTheLines)
{
    add(QStringLiteral("water"));
    controller->cart().setCustomer(customer(QStringLiteral("سعد"), std::nullopt, std::nullopt));
    settle();
    ASSERT_TRUE(tap(QStringLiteral("customer-remove")));
    settle();
    EXPECT_FALSE(controller->cart().customer());
    EXPECT_EQ(controller->cart().lines().size(), 1);
    EXPECT_TRUE(enabled(QStringLiteral("pick-customer")));
    EXPECT_EQ(taps, 0) << "removing is not picking";
}

} // namespace
