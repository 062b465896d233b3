/*
 * Drives the dialogs that change a cart line, or look something up for a product, against a real
 * controller and cart. A typical test adds a line, starts the dialog's task, waits for the dialog
 * by object name, taps or scans, and only then finishes the task. The dialogs take CartLine by
 * value, so the outcome is read back from the cart by the line's key and not from the copy that
 * was passed in. Tests that open a dialog of the same name again call settle() in between.
 */
#include "retail/line_dialogs.h"

#include "pos_controller/pos_controller.h"

#include "retail_fixture.h"

#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/states/t1_empty_state.h"

using namespace pos;
using namespace pos::test;

namespace {

class LineDialogsTest : public RetailFixture {
protected:
    CartLine added(const QString& productId, const AddOptions& options = {})
    {
        return controller->cart().add(productOf(productId), options);
    }

    // Reads the line afresh from the cart. If the key is gone the test is marked failed, but it
    // goes on with a default CartLine, so the caller's comparisons still run without touching an
    // empty optional.
    CartLine current(const QString& key)
    {
        const std::optional<CartLine> line = controller->cart().line(key);
        EXPECT_TRUE(line.has_value());
        return line.value_or(CartLine());
    }

    // Replaces the catalog with one that lacks the product.
    void dropFromCatalog(const QString& productId)
    {
        // Changing the fixture's product list has no effect on the controller until the catalog is
        // pulled again, so the pull must follow the removal. The assertion then proves that the
        // product is really gone. It leaves only this helper when it fails, not the calling test.
        parts.products.removeIf([&](const Product& p) { return p.id == productId; });
        await(controller->pullCatalog());
        ASSERT_EQ(controller->catalog().productById(productId), nullptr);
    }

    // processEvents() does not carry out deferred deletions, so these are sent explicitly. Without
    // this a dialog that was closed but not yet deleted could still be found by its name when the
    // next one opens.
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

} // namespace

TEST_F(LineDialogsTest, CompletingSerialsAfterTheQuantityGrew)
{
    AddOptions options;
    options.serials = QStringList{QStringLiteral("490154203237518")};
    const CartLine line = added(QStringLiteral("phone"), options);
    // The line now has quantity 3 with one serial, so two are missing. The local line is a
    // snapshot from before this change, which is why the dialogs below get current(line.key).
    controller->cart().setQuantity(line.key, Dec::fromInt(3));

    // Cancelled: the line keeps its one number.
    auto cancelled = completeSerials(screen, current(line.key));
    ASSERT_TRUE(opened(QStringLiteral("serial-dialog")));
    // A row stands for a number already entered, not for a piece still to be filled: quantity 3
    // with one serial gives serial-0 and no serial-1.
    EXPECT_TRUE(find(QStringLiteral("serial-0")));
    EXPECT_FALSE(find(QStringLiteral("serial-1")));
    ASSERT_TRUE(tap(QStringLiteral("retail-cancel")));
    finish(std::move(cancelled));
    EXPECT_EQ(current(line.key).serials, QStringList{QStringLiteral("490154203237518")});
    settle();

    auto completed = completeSerials(screen, current(line.key));
    ASSERT_TRUE(opened(QStringLiteral("serial-dialog")));
    // Two scans on top of the number kept from before give 1 + 2 = 3, which matches the quantity
    // when OK is tapped.
    scan(QStringLiteral("111111111111111"));
    scan(QStringLiteral("356938035643809"));
    ASSERT_TRUE(tap(QStringLiteral("serial-ok")));
    finish(std::move(completed));
    EXPECT_EQ(current(line.key).serials.size(), 3);
    EXPECT_EQ(current(line.key).quantity, Dec::fromInt(3));
}

// Covers the cases where a dialog function has to return by itself. Nothing is tapped here, so the
// task must come to its end without any input, leaving no dialog and an unchanged line.
TEST_F(LineDialogsTest, NothingToOfferOpensNoDialog)
{
    struct Case {
        const char* name;
        const char* product;
        std::function<QCoro::Task<void>(QWidget*, CartLine)> action;
        bool dropProduct;
    };
    // The rows share one cart and one catalog, and a dropped product is not put back. A row that
    // needs cola, milk or phone in the catalog therefore has to stand before the row that drops
    // it.
    const Case cases[] = {
        {"unit_without_extra_units", "gum", changeUnit, false},
        {"unit_listing_only_the_base_unit", "soap", changeUnit, false},
        {"serials_already_complete", "cable", completeSerials, false},
        {"serials_of_untracked", "gum", completeSerials, false},
        {"unit_product_left_catalog", "cola", changeUnit, true},
        {"batch_product_left_catalog", "milk", changeBatch, true},
        {"serials_product_left_catalog", "phone", completeSerials, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddOptions options;
        // The cable line gets its serial when it is added, so completeSerials has nothing left to
        // ask for.
        if (QLatin1String(c.product) == QLatin1String("cable"))
            options.serials = QStringList{QStringLiteral("C-1")};
        const CartLine line = added(QString::fromLatin1(c.product), options);
        // The line is added before its product is dropped, so the action meets a line in the cart
        // whose product the catalog no longer knows.
        if (c.dropProduct)
            dropFromCatalog(QString::fromLatin1(c.product));
        // Taken after the catalog pull, so that a change made by the pull itself would not be
        // blamed on the action.
        const CartLine before = current(line.key);
        finish(c.action(screen, before));
        EXPECT_EQ(root->findChildren<QDialog*>().size(), 0);
        // Comparing the JSON form covers the fields it holds in one go, not just the unit, batch
        // or serials.
        EXPECT_EQ(current(line.key).toJson(), before.toJson());
    }
}

TEST_F(LineDialogsTest, UnitChoicesAndSwitchingBackToTheBaseUnit)
{
    // The dialog title and the unit names are compared as text, so the language has to be fixed
    // before the dialog is built.
    setLanguage(QStringLiteral("en"));
    const CartLine line = added(QStringLiteral("cola"));
    auto task = changeUnit(screen, line);
    ASSERT_TRUE(opened(QStringLiteral("unit-dialog")));
    EXPECT_EQ(static_cast<t1ui::T1Dialog*>(dialog(QStringLiteral("unit-dialog")))->title(), QStringLiteral("Unit · Cola"));
    struct Row {
        const char* key;
        QString name;
        bool selected;
    };
    const Row rows[] = {
        {"unit-pc", QStringLiteral("Piece"), true},
        // The factor without a point of zeros; a unit without an English name in Arabic.
        {"unit-ctn", QStringLiteral("Carton × 12"), false},
        {"unit-pack", QStringLiteral("ربطة × 6.50"), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        auto* row = find<t1ui::T1PosPressable>(QString::fromLatin1(r.key));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->label(), r.name);
        EXPECT_EQ(row->isSelected(), r.selected);
    }
    ASSERT_TRUE(tap(QStringLiteral("unit-ctn")));
    finish(std::move(task));
    CartLine carton = current(line.key);
    EXPECT_EQ(carton.unitId, QStringLiteral("ctn"));
    // The line stores the Arabic unit name even though the dialog was shown in English. The carton
    // price comes from the base price and the factor: 2.5 × 12 = 30.
    EXPECT_EQ(carton.unitLabel, QStringLiteral("كرتون"));
    EXPECT_EQ(carton.unitPrice, Dec::parse("30"));
    // The closed unit-dialog has to be gone before another one with the same name is opened and
    // searched for.
    settle();

    auto back = changeUnit(screen, carton);
    ASSERT_TRUE(opened(QStringLiteral("unit-dialog")));
    EXPECT_TRUE(find<t1ui::T1PosPressable>(QStringLiteral("unit-ctn"))->isSelected());
    ASSERT_TRUE(tap(QStringLiteral("unit-pc")));
    finish(std::move(back));
    const CartLine base = current(line.key);
    EXPECT_EQ(base.unitId, QStringLiteral("pc"));
    // The base unit carries no label at all, so switching back must clear the one left by the
    // carton and not replace it with the name of the piece.
    EXPECT_FALSE(base.unitLabel.has_value());
    EXPECT_EQ(base.unitPrice, Dec::parse("2.5"));
    settle();

    // A unit with its own price.
    auto pack = changeUnit(screen, base);
    ASSERT_TRUE(opened(QStringLiteral("unit-dialog")));
    ASSERT_TRUE(tap(QStringLiteral("unit-pack")));
    finish(std::move(pack));
    // The factor would give 2.5 × 6.5 = 16.25, so 15 shows that the unit's own price wins over the
    // calculated one.
    EXPECT_EQ(current(line.key).unitPrice, Dec::parse("15"));
}

TEST_F(LineDialogsTest, BatchChoiceAndExpiredBatchesRefused)
{
    setLanguage(QStringLiteral("en"));
    AddOptions options;
    // The line starts on a dated batch. This gives the dialog a row to mark as current, and gives
    // the line an expiry that the last choice has to remove.
    options.batch = shopBatch(QStringLiteral("b-soon"), QStringLiteral("milk"), QStringLiteral("M-SOON"), QStringLiteral("2026-01-01"));
    const CartLine line = added(QStringLiteral("milk"), options);
    auto task = changeBatch(screen, line);
    ASSERT_TRUE(opened(QStringLiteral("batch-dialog")));

    // Earliest expiry first, undated last; the current one marked.
    const QList<QDialog*> dialogs{dialog(QStringLiteral("batch-dialog"))};
    QStringList order;
    // findChildren walks the children in their order in the object tree, so the names come out in
    // the order the rows were added. The prefix keeps other pressable controls out of the list.
    for (auto* row : dialogs.first()->findChildren<t1ui::T1PosPressable*>()) {
        if (row->objectName().startsWith(QStringLiteral("batch-")))
            order << row->objectName();
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("batch-b-old"), QStringLiteral("batch-b-soon"),
                                  QStringLiteral("batch-b-late"), QStringLiteral("batch-b-keep")}));
    EXPECT_TRUE(find<t1ui::T1PosPressable>(QStringLiteral("batch-b-soon"))->isSelected());

    ASSERT_TRUE(tap(QStringLiteral("batch-b-old")));
    // Lets pending events run first, so that a dialog about to close would have done so before it
    // is checked. The refused tap leaves the task waiting, and the next tap goes to the same
    // dialog.
    QCoreApplication::processEvents();
    EXPECT_TRUE(isOpen(QStringLiteral("batch-dialog")));
    EXPECT_EQ(noticeText(), QStringLiteral("Batch M-OLD expired on 2025-12-01 — it cannot be sold. Pick another and take it "
                                           "off the shelf."));

    // A batch without expiry takes the expiry off the line.
    ASSERT_TRUE(tap(QStringLiteral("batch-b-keep")));
    finish(std::move(task));
    const CartLine changed = current(line.key);
    EXPECT_EQ(changed.batchId, QStringLiteral("b-keep"));
    EXPECT_EQ(changed.batchCode, QStringLiteral("M-KEEP"));
    EXPECT_FALSE(changed.batchExpiry.has_value());
}

TEST_F(LineDialogsTest, PickBatchWithoutBatchesShowsTheEmptyState)
{
    // pickBatch takes a product instead of a cart line and returns the choice. Cancelling must
    // give an empty optional, which is checked after the empty state has been seen.
    auto task = pickBatch(screen, productOf(QStringLiteral("salt")), std::nullopt);
    ASSERT_TRUE(opened(QStringLiteral("batch-dialog")));
    EXPECT_TRUE(find<t1ui::T1EmptyState>(QStringLiteral("batch-empty")));
    ASSERT_TRUE(tap(QStringLiteral("retail-cancel")));
    EXPECT_FALSE(finish(std::move(task)).has_value());
}

TEST_F(LineDialogsTest, ALineRemovedWhileTheDialogIsOpenStaysRemoved)
{
    const CartLine line = added(QStringLiteral("milk"));
    auto task = changeBatch(screen, line);
    ASSERT_TRUE(opened(QStringLiteral("batch-dialog")));
    // The waiting task still holds its own copy of the line. Choosing a batch afterwards must not
    // bring that copy back into the cart, so the cart has to stay empty.
    controller->cart().remove(line.key);
    ASSERT_TRUE(tap(QStringLiteral("batch-b-late")));
    finish(std::move(task));
    EXPECT_TRUE(controller->cart().isEmpty());
}

TEST_F(LineDialogsTest, StockInOtherBranches)
{
    setLanguage(QStringLiteral("en"));
    // The two rows differ in form on purpose of coverage: the branch id is a number or a string,
    // the quantity a string or a number, and the second branch has no English name, so its Arabic
    // one is shown.
    office.state().tillOps.stock = Json::array(
        {Json{{"branch_id", 7}, {"name_ar", "الرياض"}, {"name_en", "Riyadh"}, {"qty", "12.6"}, {"price", "6.50"}, {"current", true}},
         Json{{"branch_id", "b-9"}, {"name_ar", "جدة"}, {"qty", 3}}});
    auto task = stockElsewhereDialog(screen, productOf(QStringLiteral("milk")));
    ASSERT_TRUE(opened(QStringLiteral("stock-dialog")));
    auto* own = find<t1ui::T1PosPressable>(QStringLiteral("stock-7"));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->label(), QStringLiteral("Riyadh · this branch"));
    auto* other = find<t1ui::T1PosPressable>(QStringLiteral("stock-b-9"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->label(), QStringLiteral("جدة"));
    // The quantity is in a child text of the row, not in its label, so the texts are searched.
    // 12.6 is shown rounded to 13.
    bool roundedQty = false;
    for (auto* text : own->findChildren<t1ui::T1Text*>())
        roundedQty = roundedQty || text->text() == QStringLiteral("In stock: 13");
    EXPECT_TRUE(roundedQty);
    ASSERT_TRUE(tap(QStringLiteral("stock-done")));
    finish(std::move(task));

    // Offline the lookup is refused with a notice and no dialog opens.
    settle();
    controller->networkDown();
    finish(stockElsewhereDialog(screen, productOf(QStringLiteral("milk"))));
    // The dialog from the first lookup would be found under the same name had settle() not deleted
    // it, so a null result here means that no new one was opened.
    EXPECT_FALSE(dialog(QStringLiteral("stock-dialog")));
    EXPECT_EQ(noticeText(), QStringLiteral("Looking up other branches needs a connection. Connect, then retry."));
}
