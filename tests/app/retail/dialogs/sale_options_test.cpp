/*
 * Checks three ways of changing the sale in the controller's cart: switching the invoice subtype,
 * loading a quote and choosing a salesperson. The customers and quotes are put into the fake back
 * office before the base fixture starts. The subtype switch is a plain call, checked right after
 * it, while the quote dialog and the salesperson sheet are coroutines held in optionals until the
 * test has closed them. Outcomes are read from the cart, the held carts, the notice and the
 * look-up requests.
 */
#include "retail/sale_options.h"
#include "retail/salesperson_sheet.h"

#include "payment_fixture.h"

#include "sell/cart.h"

#include <algorithm>

using namespace pos;
using namespace pos::test;

namespace {

// Customers of every kind a standard invoice asks about, and a quote with
// one line in the back office.
class SaleOptionsTest : public PaymentFixture {
protected:
    void SetUp() override
    {
        // Seeded before the base SetUp, so the rows are in place when the fixture starts and
        // customer() can find them in the catalog. The first business has a VAT number, the second
        // has neither that nor another number to invoice with.
        office.state().sync.putRow(QStringLiteral("customers"),
                                   Json{{"id", "b-vat"}, {"code", "C-0002"}, {"kind", "business"},
                                        {"name_ar", "مؤسسة النخيل"}, {"name_en", "Palm Trading"},
                                        {"vat_number", "300000000000003"}});
        office.state().sync.putRow(QStringLiteral("customers"),
                                   Json{{"id", "b-bare"}, {"code", "C-0003"}, {"kind", "business"},
                                        {"name_ar", "ورشة الأمل"}, {"name_en", "Amal Workshop"}});
        office.state().tillOps.quotes.insert(
            QStringLiteral("QUO-2026-00001"),
            Json{{"id", 991},
                 {"number", "QUO-2026-00001"},
                 {"pricesIncludeTax", true},
                 {"lines", Json::array({{{"id", 5}, {"productId", "p-100"}, {"quantity", "2"}, {"unitPrice", "100"},
                                         {"taxCategory", "S"}, {"taxRate", "15"}}})}});
        // A quote that exists but has no lines left, which the till reports as fully invoiced.
        office.state().tillOps.quotes.insert(QStringLiteral("Q-EMPTY"),
                                             Json{{"id", 1}, {"number", "Q-EMPTY"}, {"lines", Json::array()}});
        PaymentFixture::SetUp();
    }

    void TearDown() override
    {
        // A test that stopped early may leave either dialog open, and its task would then not end.
        // Both are rejected first and awaited after that; a task the test has finished was reset
        // and is skipped.
        for (const char* key : {"quote-dialog", "salesperson-sheet"}) {
            if (QDialog* d = find<QDialog>(QString::fromLatin1(key)))
                d->reject();
        }
        if (quoting)
            await(std::move(*quoting));
        if (choosing)
            await(std::move(*choosing));
        PaymentFixture::TearDown();
    }

    std::optional<Customer> customer(const QString& id)
    {
        for (const Customer& c : controller->catalog().customers()) {
            if (c.id == id)
                return c;
        }
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded and
        // the test goes on without a customer.
        ADD_FAILURE() << "no customer " << id.toStdString();
        return std::nullopt;
    }

    bool isOpen(const QString& key)
    {
        auto* d = find<QDialog>(key);
        return d && d->isVisible();
    }

    // Types the number into the quote dialog, closes it the given way and
    // gives what quoteDialog answered.
    bool quote(const QString& typed, bool byEnter = false)
    {
        quoting.emplace(quoteDialog(page));
        // On this early return the task stays in quoting, and TearDown closes and awaits it.
        if (!waitFor([&] { return isOpen(QStringLiteral("quote-dialog")); }))
            return false;
        type(QStringLiteral("quote-number"), typed);
        if (byEnter)
            QTest::keyClick(find<QLineEdit>(QStringLiteral("quote-number")), Qt::Key_Return);
        else
            EXPECT_TRUE(tap(QStringLiteral("quote-load")));
        // Ends when quoteDialog has its answer, so the cart, the notice and the requests can be
        // checked as soon as this helper returns.
        const bool loaded = await(std::move(*quoting));
        quoting.reset();
        flush();
        return loaded;
    }

    std::optional<QCoro::Task<bool>> quoting;
    std::optional<QCoro::Task<void>> choosing;
};

} // namespace

TEST_F(SaleOptionsTest, StandardInvoiceRefusalsInTheirOrder)
{
    setLanguage(QStringLiteral("en"));
    sell(QStringLiteral("p-100"));
    struct Case {
        const char* name;
        std::optional<QString> customerId;
        bool offline;
        QString notice; // empty: switched to standard
    };
    // The cases fix which refusal wins. Without a customer the customer notice comes first even
    // when offline; a customer without numbers is refused next; the connection matters last, for
    // b-vat. A refusal must leave the subtype on simplified.
    const Case cases[] = {
        {"no_customer_online", std::nullopt, false, QStringLiteral("Choose the business customer first.")},
        {"no_customer_offline", std::nullopt, true, QStringLiteral("Choose the business customer first.")},
        {"individual", QStringLiteral("c1"), false,
         QStringLiteral("\"Khalid Al-Omari\" has no VAT number or CR. Add it on the customer card in the dashboard.")},
        {"business_without_numbers", QStringLiteral("b-bare"), false,
         QStringLiteral("\"Amal Workshop\" has no VAT number or CR. Add it on the customer card in the dashboard.")},
        {"business_with_vat_offline", QStringLiteral("b-vat"), true, QStringLiteral("Standard invoices are issued online only.")},
        {"business_with_vat_online", QStringLiteral("b-vat"), false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        online();
        await(controller->tick());
        // Resets the cart so that no case depends on what the one before it left behind.
        controller->cart().setInvoiceSubtype(QStringLiteral("simplified"));
        controller->cart().setCustomer(c.customerId ? customer(*c.customerId) : std::nullopt);
        if (c.offline) {
            offline();
            await(controller->tick());
        }
        // The first two cases expect the same text, so a notice left over from the first could
        // pass for the second.
        NoticeHost::maybeOf(root.get())->hide();
        toggleStandardInvoice(page);
        if (c.notice.isEmpty()) {
            EXPECT_EQ(controller->cart().invoiceSubtype(), QStringLiteral("standard"));
        } else {
            EXPECT_EQ(noticeText(), c.notice);
            EXPECT_EQ(controller->cart().invoiceSubtype(), QStringLiteral("simplified"));
        }
    }
}

TEST_F(SaleOptionsTest, AStandardSaleAlwaysGoesBackToSimplified)
{
    sell(QStringLiteral("p-100"));
    struct Case {
        const char* name;
        bool offline;
        bool dropCustomer;
    };
    const Case cases[] = {{"online", false, false}, {"offline", true, false}, {"without_customer", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        online();
        await(controller->tick());
        controller->cart().setCustomer(customer(QStringLiteral("b-vat")));
        // Set on the cart directly, so the starting state does not depend on the checks that
        // toggleStandardInvoice makes on the way to standard.
        controller->cart().setInvoiceSubtype(QStringLiteral("standard"));
        if (c.offline) {
            offline();
            await(controller->tick());
        }
        // Dropped after the subtype is set, which gives a standard sale with no customer. Going
        // back must need neither a customer nor a connection.
        if (c.dropCustomer)
            controller->cart().setCustomer(std::nullopt);
        toggleStandardInvoice(page);
        EXPECT_EQ(controller->cart().invoiceSubtype(), QStringLiteral("simplified"));
    }
}

TEST_F(SaleOptionsTest, AQuoteReplacesTheCartAfterHoldingIt)
{
    setLanguage(QStringLiteral("en"));
    sell(QStringLiteral("p-40"));
    EXPECT_TRUE(quote(QStringLiteral("  QUO-2026-00001 ")));
    // The number was typed with spaces around it and must reach the back office trimmed.
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/pos/quotes/lookup")).last().queryValue(QStringLiteral("number")),
              std::optional<QString>(QStringLiteral("QUO-2026-00001")));
    EXPECT_EQ(controller->cart().quoteNumber(), QStringLiteral("QUO-2026-00001"));
    // One line, p-100, means the quote took the place of the p-40 sold before and was not added to
    // it.
    ASSERT_EQ(controller->cart().lines().size(), 1);
    EXPECT_EQ(controller->cart().lines().first().productId, QStringLiteral("p-100"));
    EXPECT_EQ(noticeText(), QStringLiteral("Quote QUO-2026-00001 loaded"));
    const std::vector<HeldCart> held = controller->held();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held.front().cart.value("label", Json()), "Before the quote");

    // Into an empty cart (the number sent by Enter) nothing is held.
    controller->cart().clear();
    // The held count stays at 1 from the first load, as an empty cart leaves nothing to hold.
    EXPECT_TRUE(quote(QStringLiteral("QUO-2026-00001"), /*byEnter=*/true));
    EXPECT_EQ(controller->held().size(), 1u);
}

TEST_F(SaleOptionsTest, QuotesThatDoNotLoad)
{
    setLanguage(QStringLiteral("en"));
    struct Case {
        const char* name;
        QString typed;
        bool offline;
        QString notice; // empty: no look-up at all
    };
    // Length is judged after trimming: "  Q1  " has six characters but counts as two, so no
    // request goes out and the cart is not held. The other two cases get past that check.
    const Case cases[] = {
        {"two_characters", QStringLiteral("Q1"), false, QString()},
        {"two_in_spaces", QStringLiteral("  Q1  "), false, QString()},
        {"fully_invoiced", QStringLiteral("Q-EMPTY"), false,
         QStringLiteral("This quote is fully invoiced already — nothing is left to sell.")},
        {"offline", QStringLiteral("QUO-2026-00001"), true,
         QStringLiteral("Finding the quote needs a connection. Connect, then retry.")},
    };
    int heldBefore = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        online();
        await(controller->tick());
        if (c.offline) {
            offline();
            await(controller->tick());
        }
        sell(QStringLiteral("p-40"));
        // The request list grows over the whole test, so the count is taken before each case and
        // compared afterwards.
        const qsizetype lookups = office.requestsTo(QStringLiteral("/v1/pos/quotes/lookup")).size();
        NoticeHost::maybeOf(root.get())->hide();
        EXPECT_FALSE(quote(c.typed));
        if (c.notice.isEmpty()) {
            // Closed and nothing done: the cart stays.
            EXPECT_EQ(controller->cart().lines().size(), 1);
            EXPECT_EQ(int(controller->held().size()), heldBefore);
            EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/pos/quotes/lookup")).size(), lookups);
            // Without this the next case would sell a second p-40 into the same cart, and the
            // count of one line would no longer hold.
            controller->cart().clear();
        } else {
            // The cart went to the held orders and stays there.
            EXPECT_EQ(noticeText(), c.notice);
            EXPECT_TRUE(controller->cart().isEmpty());
            // The cart is held even though the quote then fails to load, and it is not brought
            // back. The count goes from 0 to 1 for the invoiced quote and from 1 to 2 for the
            // offline one.
            EXPECT_EQ(int(controller->held().size()), ++heldBefore);
        }
    }

    // Closed without an answer.
    quoting.emplace(quoteDialog(page));
    ASSERT_TRUE(waitFor([&] { return isOpen(QStringLiteral("quote-dialog")); }));
    ASSERT_TRUE(tap(QStringLiteral("retail-cancel")));
    EXPECT_FALSE(await(std::move(*quoting)));
    // The moved-from task would otherwise be awaited again in TearDown.
    quoting.reset();
}

TEST_F(SaleOptionsTest, TheSalespersonIsChosenFromTheBranchStaff)
{
    setLanguage(QStringLiteral("en"));
    const auto openSheet = [&] {
        choosing.emplace(salespersonSheet(page));
        return waitFor([&] { return isOpen(QStringLiteral("salesperson-sheet")); });
    };
    // Relies on the tap before it to close the sheet; without a choice made the await would not
    // end.
    const auto closeSheet = [&] {
        await(std::move(*choosing));
        choosing.reset();
        flush();
    };
    ASSERT_TRUE(openSheet());
    for (const StaffMember& member : controller->staff())
        EXPECT_NE(find(QStringLiteral("salesperson-") + member.id), nullptr) << member.id.toStdString();
    // The row for clearing the choice is missing while no salesperson is set; it is there to tap
    // once u-super has been chosen.
    EXPECT_EQ(find(QStringLiteral("salesperson-none")), nullptr);
    ASSERT_TRUE(tap(QStringLiteral("salesperson-u-super")));
    closeSheet();
    EXPECT_EQ(controller->cart().salespersonUserId(), QStringLiteral("u-super"));
    const auto super = std::find_if(controller->staff().begin(), controller->staff().end(),
                                    [](const StaffMember& member) { return member.id == QStringLiteral("u-super"); });
    ASSERT_NE(super, controller->staff().end());
    // The cart keeps the name beside the id, so both must come from the same staff member.
    EXPECT_EQ(controller->cart().salespersonName(), super->name);

    // The marked member chosen again keeps it.
    ASSERT_TRUE(openSheet());
    EXPECT_TRUE(find<t1ui::T1PosPressable>(QStringLiteral("salesperson-u-super"))->isSelected());
    EXPECT_FALSE(find<t1ui::T1PosPressable>(QStringLiteral("salesperson-u-owner"))->isSelected());
    pictureOf(find<QDialog>(QStringLiteral("salesperson-sheet")), QStringLiteral("salesperson-sheet-en"));
    // A tap on the marked row must not work as a toggle; clearing goes through the
    // salesperson-none row.
    ASSERT_TRUE(tap(QStringLiteral("salesperson-u-super")));
    closeSheet();
    EXPECT_EQ(controller->cart().salespersonUserId(), QStringLiteral("u-super"));

    ASSERT_TRUE(openSheet());
    ASSERT_TRUE(tap(QStringLiteral("salesperson-none")));
    closeSheet();
    // Id and name are cleared together, so no name is left without its id.
    EXPECT_FALSE(controller->cart().salespersonUserId().has_value());
    EXPECT_FALSE(controller->cart().salespersonName().has_value());
}
