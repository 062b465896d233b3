/*
 * Fills the cart through the controller, holds it, and checks what the held orders sheet lists,
 * deletes and recalls. Holding clears the counter, so the next addProduct starts a fresh cart.
 * Rows and delete buttons carry the id of their held cart in their names, which lets a test go
 * from controller->held() to the widget to tap and back.
 */
#include "sale/held_sheet.h"
#include "sale/sheets.h"

#include "sheets_fixture.h"

#include "t1_ui/states/t1_empty_state.h"

using namespace pos;
using namespace pos::test;

namespace {

class HeldSheetTest : public SheetsFixture {
protected:
    HeldSheet* openSheet() { return open<HeldSheet>(heldSheet(page), QStringLiteral("held-sheet")); }

    void addProduct(const QString& id, int times = 1)
    {
        const Product* product = controller->catalog().productById(id);
        // A failed ASSERT leaves just this helper; the calling test goes on with the cart
        // unchanged.
        ASSERT_NE(product, nullptr);
        for (int i = 0; i < times; ++i)
            controller->cart().add(*product);
        // The lines were added to the cart directly, so the controller has to be told of the
        // change.
        controller->cartChanged();
    }

    QStringList heldRows()
    {
        QStringList keys;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            // Rows share the held- prefix with the sheet, the empty state and the delete buttons,
            // so those are excluded by name. Another widget with this prefix would need its own
            // exclusion. The result is not sorted.
            if (w->objectName().startsWith(QLatin1String("held-")) && !w->objectName().startsWith(QLatin1String("held-delete-"))
                && w->objectName() != QLatin1String("held-sheet") && w->objectName() != QLatin1String("held-empty")
                && w->isVisible())
                keys << w->objectName();
        }
        return keys;
    }

    bool emptyShown()
    {
        auto* empty = find(QStringLiteral("held-empty"));
        return empty && empty->isVisible();
    }
};

} // namespace

TEST_F(HeldSheetTest, RowsNameTheCartAndItsCashier)
{
    addProduct(QStringLiteral("p1"));
    addProduct(QStringLiteral("p2"));
    controller->holdCart(QStringLiteral("طاولة ٣"));
    addProduct(QStringLiteral("p1"));
    controller->holdCart();
    // A cart stored without the label key at all, and without a cashier.
    store->putHeld(QStringLiteral("h-old"), Json{{"lines", Json::array({Json::object()})}});
    setLanguage(QStringLiteral("en"));
    openSheet();
    QStringList titles;
    for (const HeldCart& entry : controller->held()) {
        QWidget* row = find(QStringLiteral("held-") + entry.id);
        ASSERT_NE(row, nullptr);
        titles << textsOf(row).join(QStringLiteral(" | "));
    }
    // Sorted because the order of held() is not under test. A title that begins another sorts
    // first, so the cart without a cashier leads.
    titles.sort();
    // The label is set apart for the bidirectional text order.
    const auto isolated = [](const QString& label) { return QChar(0x2068) + label + QChar(0x2069); };
    EXPECT_EQ(titles, (QStringList{isolated(QStringLiteral("Held order")) + QStringLiteral(" · 1 item"),
                                   isolated(QStringLiteral("Held order")) + QStringLiteral(" · 1 item | أحمد الزهراني"),
                                   isolated(QStringLiteral("طاولة ٣")) + QStringLiteral(" · 2 items | أحمد الزهراني")}));
}

TEST_F(HeldSheetTest, DeletingTheLastCartShowsTheEmptyStateAndStaysOpen)
{
    addProduct(QStringLiteral("p1"));
    controller->holdCart();
    addProduct(QStringLiteral("p2"));
    controller->holdCart();
    HeldSheet* sheet = openSheet();
    EXPECT_FALSE(emptyShown());
    // A copy, because both ids are needed after the first deletion has changed the controller's
    // list.
    const std::vector<HeldCart> held = controller->held();
    ASSERT_EQ(held.size(), 2u);
    ASSERT_TRUE(tap(QStringLiteral("held-delete-") + held[0].id));
    QCoreApplication::processEvents();
    EXPECT_EQ(heldRows(), QStringList{QStringLiteral("held-") + held[1].id});
    ASSERT_TRUE(tap(QStringLiteral("held-delete-") + held[1].id));
    QCoreApplication::processEvents();
    EXPECT_TRUE(heldRows().isEmpty());
    EXPECT_TRUE(emptyShown());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(controller->held().empty());
    EXPECT_TRUE(controller->cart().isEmpty()) << "deleting recalls nothing";
    auto* empty = find<t1ui::T1EmptyState>(QStringLiteral("held-empty"));
    EXPECT_EQ(empty->args().title, QStringLiteral("ما فيه فواتير معلقة"));
}

TEST_F(HeldSheetTest, TappingACartRecallsItAndCloses)
{
    // Adding p1 three times makes a single line, so the recalled cart is expected to have one
    // line.
    addProduct(QStringLiteral("p1"), 3);
    controller->holdCart(QStringLiteral("A"));
    addProduct(QStringLiteral("p2"));
    const QString held = controller->held().front().id;
    openSheet();
    ASSERT_TRUE(tap(QStringLiteral("held-") + held));
    EXPECT_TRUE(closed());
    // The cart on the counter was held in its place.
    ASSERT_EQ(controller->cart().lines().size(), 1);
    EXPECT_EQ(controller->cart().lines().front().productId, QStringLiteral("p1"));
    ASSERT_EQ(controller->held().size(), 1u);
    // The one cart still held is the p2 order under a new id: the recalled entry is gone and the
    // two carts have changed places.
    EXPECT_NE(controller->held().front().id, held);
}

TEST_F(HeldSheetTest, NoHeldCartShowsTheEmptyState)
{
    setLanguage(QStringLiteral("en"));
    openSheet();
    EXPECT_TRUE(emptyShown());
    auto* empty = find<t1ui::T1EmptyState>(QStringLiteral("held-empty"));
    EXPECT_EQ(empty->args().title, QStringLiteral("No held orders"));
    EXPECT_EQ(empty->args().description,
              QStringLiteral("Hold the current order to serve another customer, then recall it here."));
}
