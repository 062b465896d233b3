/*
 * Checks how addToCart turns a product, with or without a scan hit, into a cart line, and when it
 * adds nothing. Most tests follow one path: start the task, wait for its dialog if one is
 * expected, answer it by tap, key or scan, then let finish run the task out and compare the
 * optional line it returns with what the test expects. Many also check the controller's cart,
 * because the returned line and the stored lines are separate results. The table-driven tests that
 * count lines clear the cart before each case. One test skips the dialogs and asks FigureUnit and
 * figureRefusal directly for the bounds of a quantity.
 */
#include "retail/add_to_cart.h"

#include "retail_fixture.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/states/t1_empty_state.h"

using namespace pos;
using namespace pos::test;

namespace {

class AddToCartTest : public RetailFixture {};

// Leaves everything but the product at its default, so each test sets only what its kind of scan
// carries: a variant, a unit, or a label's weight or price.
ScanHit hitOf(const Product& product)
{
    ScanHit hit;
    hit.product = product;
    return hit;
}

} // namespace

TEST_F(AddToCartTest, VariantComesFromTheScanElseFromThePicker)
{
    setLanguage(QStringLiteral("en"));
    // A variant barcode never asks.
    ScanHit scanned = hitOf(productOf(QStringLiteral("shirt")));
    scanned.variantId = QStringLiteral("v-blue");
    std::optional<CartLine> line = finish(addToCart(screen, productOf(QStringLiteral("shirt")), scanned));
    ASSERT_TRUE(line);
    EXPECT_FALSE(dialog(QStringLiteral("variant-dialog")));
    EXPECT_EQ(line->variantId, QStringLiteral("v-blue"));
    // Blue costs 55 and red 50, so the price shows which variant the line was built from.
    EXPECT_EQ(line->unitPrice, Dec::parse("55"));

    // A tap asks, listing every variant with its price (the product's when it has none).
    auto tapped = addToCart(screen, productOf(QStringLiteral("shirt")));
    // Has to be an ASSERT: the lines below dereference the dialog and its buttons without a null
    // check.
    ASSERT_TRUE(opened(QStringLiteral("variant-dialog")));
    EXPECT_EQ(static_cast<t1ui::T1Dialog*>(dialog(QStringLiteral("variant-dialog")))->title(),
              QStringLiteral("Choose the variant · Shirt"));
    EXPECT_EQ(find<t1ui::T1Button>(QStringLiteral("variant-v-red"))->label(), QStringLiteral("Red / M · 50.00"));
    EXPECT_EQ(find<t1ui::T1Button>(QStringLiteral("variant-v-blue"))->label(), QStringLiteral("Blue · 55.00"));
    ASSERT_TRUE(tap(QStringLiteral("variant-v-red")));
    line = finish(std::move(tapped));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->variantId, QStringLiteral("v-red"));
    EXPECT_EQ(line->variantLabel, QStringLiteral("Red / M"));
    EXPECT_EQ(line->unitPrice, Dec::parse("50"));
    // The blue line from the scan and the red one from the tap. The cart is not cleared in
    // between, so two variants of one product must stay separate lines.
    EXPECT_EQ(controller->cart().lines().size(), 2);
}

TEST_F(AddToCartTest, PickerCases)
{
    struct Case {
        const char* name;
        const char* product;
        bool emptyState;
        const char* variant; // tapped; none: Cancel
    };
    const Case cases[] = {
        // Not a variant parent, but the catalog holds a variant of it.
        {"stocked_with_variants", "mug", false, "v-big"},
        {"parent_without_variants_on_device", "hoodie", true, nullptr},
        {"cancelled", "shirt", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->cart().clear();
        auto task = addToCart(screen, productOf(QString::fromLatin1(c.product)));
        ASSERT_TRUE(opened(QStringLiteral("variant-dialog")));
        // Compares presence in both directions, so the row also fails if the empty state appears
        // beside variants that can be chosen.
        EXPECT_EQ(find<t1ui::T1EmptyState>(QStringLiteral("variant-empty")) != nullptr, c.emptyState);
        // "v-big" becomes the key "variant-v-big". A null variant presses Cancel, which is also
        // the way out of the empty picker.
        ASSERT_TRUE(tap(c.variant ? QStringLiteral("variant-") + QString::fromLatin1(c.variant)
                                  : QStringLiteral("retail-cancel")));
        const std::optional<CartLine> line = finish(std::move(task));
        EXPECT_EQ(line.has_value(), c.variant != nullptr);
        EXPECT_EQ(controller->cart().lines().size(), c.variant ? 1 : 0);
        // Objects given to deleteLater can linger while the test body keeps control, and a
        // leftover dialog could answer the next row's lookup under the same key. Flushing them
        // here keeps the rows apart.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(AddToCartTest, WeighedByLabelOrByPrompt)
{
    struct Case {
        const char* name;
        // With neither a weight nor a price the row is a plain tap, and addToCart gets an empty
        // hit.
        std::optional<QString> kg;
        std::optional<QString> price;
        const char* typed; // on the weight prompt; none: no prompt expected
        std::optional<const char*> quantity; // none: nothing added
        // Read only when a line is expected, so the refused rows leave it empty.
        const char* unitPrice;
        // Last and defaulted so that rows can omit it. An empty notice is not compared, so those
        // rows say nothing about what the cashier is told.
        QString notice = QString(); // the notice shown when nothing was added
    };
    // The upper bound is inclusive: 300.000 is taken and 300.001 is not. Zero adds nothing,
    // whether printed or typed. A label that carries a price sells as quantity 1 at 12.40; it is
    // not converted back to a weight at 8 per kilogram, which would give 1.55.
    const Case cases[] = {
        {"label_with_weight", QStringLiteral("1.250"), std::nullopt, nullptr, "1.25", "8"},
        {"label_at_a_scales_bound", QStringLiteral("300.000"), std::nullopt, nullptr, "300", "8"},
        // Misread or misprinted: no such weight reaches the cart.
        {"label_past_a_scales_bound", QStringLiteral("6281.000"), std::nullopt, nullptr, std::nullopt, "",
         QStringLiteral("The weight label of \"Apples\" reads 6281 kg, more than a scale weighs (at most 300 kg). "
                        "Weigh it again and print a new label.")},
        {"label_just_past_a_scales_bound", QStringLiteral("300.001"), std::nullopt, nullptr, std::nullopt, "",
         QStringLiteral("The weight label of \"Apples\" reads 300.001 kg, more than a scale weighs (at most 300 kg). "
                        "Weigh it again and print a new label.")},
        {"label_with_price", std::nullopt, QStringLiteral("12.40"), nullptr, "1", "12.40"},
        {"label_weighing_nothing", QStringLiteral("0.000"), std::nullopt, nullptr, std::nullopt, ""},
        {"tapped_and_typed", std::nullopt, std::nullopt, "0.755", "0.755", "8"},
        {"typed_zero", std::nullopt, std::nullopt, "0", std::nullopt, ""},
    };
    setLanguage(QStringLiteral("en"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->cart().clear();
        std::optional<ScanHit> hit;
        if (c.kg || c.price) {
            hit = hitOf(productOf(QStringLiteral("apples")));
            hit->kg = c.kg;
            hit->price = c.price;
            hit->weighed = true;
        }
        auto task = addToCart(screen, productOf(QStringLiteral("apples")), hit);
        if (c.typed) {
            ASSERT_TRUE(opened(QStringLiteral("number-dialog")));
            keys(QStringLiteral("number-pad"), QString::fromLatin1(c.typed));
            ASSERT_TRUE(tap(QStringLiteral("number-ok")));
        }
        const std::optional<CartLine> line = finish(std::move(task));
        // Checked only for rows that expect no prompt. Where a weight was typed, the answered
        // dialog may still exist, because deferred deletions are flushed only at the end of the
        // row.
        EXPECT_FALSE(!c.typed && dialog(QStringLiteral("number-dialog")));
        // Stops the test on a mismatch, because the block below reads c.quantity, which is valid
        // only when both sides agree.
        ASSERT_EQ(line.has_value(), c.quantity.has_value());
        if (line) {
            EXPECT_EQ(line->quantity, Dec::parse(*c.quantity));
            EXPECT_EQ(line->unitPrice, Dec::parse(c.unitPrice));
            // Holds for the priced label too: the line counts as weighed although its quantity is
            // 1.
            EXPECT_TRUE(line->weighed);
        }
        EXPECT_EQ(controller->cart().lines().size(), line ? 1 : 0);
        if (!c.notice.isEmpty()) {
            EXPECT_EQ(noticeText(), c.notice);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Each line's quantity is bounded by the unit it is sold in: kilograms by
// what a scale weighs, the base unit by 9,999 whole pieces, a pack by as many
// as hold 9,999 pieces; the refusal names the unit (its English name, else
// its Arabic one).
TEST_F(AddToCartTest, AQuantityIsBoundedByTheUnitOfItsLine)
{
    setLanguage(QStringLiteral("en"));
    struct Case {
        const char* name;
        std::optional<QString> product;
        std::optional<QString> unitId;
        bool weighed;
        // The largest quantity accepted and a figure just above it, so each row pins the bound
        // from both sides.
        const char* most;
        const char* past;
        QString said; // of the figure past the bound
        QString inParts; // of half a unit; empty: taken
    };
    // For the carton, 9,999 / 12 = 833.25: 833 cartons hold 9,996 pieces, while 834 would hold
    // 10,008. For the pack, 1,538 hold 9,997 pieces and 1,539 would hold 10,003.5. The product
    // that left the catalog still carries the unit "ctn", yet is bounded at 9,999 plain pieces,
    // since the carton's size can no longer be looked up.
    const Case cases[] = {
        {"weighed", QStringLiteral("apples"), std::nullopt, true, "300", "300.001",
         QStringLiteral("300.001 kg is more than a scale weighs (at most 300 kg). Check the weight."), QString()},
        {"named_base_unit", QStringLiteral("cola"), std::nullopt, false, "9999", "10000",
         QStringLiteral("10000 Piece is more than one line takes (at most 9999 Piece). Check the quantity."),
         QStringLiteral("0.5 is not a whole number — the unit \"Piece\" is not sold in parts. Type a whole number.")},
        {"carton_of_12", QStringLiteral("cola"), QStringLiteral("ctn"), false, "833", "834",
         QStringLiteral("834 Carton is more than one line takes (at most 833 Carton). Check the quantity."),
         QStringLiteral("0.5 is not a whole number — the unit \"Carton\" is not sold in parts. Type a whole number.")},
        // 9,999 / 6.5 = 1,538.3; the unit has no English name.
        {"pack_of_six_and_a_half", QStringLiteral("cola"), QStringLiteral("pack"), false, "1538", "1539",
         QStringLiteral("1539 ربطة is more than one line takes (at most 1538 ربطة). Check the quantity."),
         QStringLiteral("0.5 is not a whole number — the unit \"ربطة\" is not sold in parts. Type a whole number.")},
        {"unit_named_as_the_base_unit", QStringLiteral("soap"), QStringLiteral("pc"), false, "9999", "10000",
         QStringLiteral("10000 Piece is more than one line takes (at most 9999 Piece). Check the quantity."),
         QStringLiteral("0.5 is not a whole number — the unit \"Piece\" is not sold in parts. Type a whole number.")},
        {"no_unit", QStringLiteral("gum"), std::nullopt, false, "9999", "10000",
         QStringLiteral("10000 pieces is more than one line takes (at most 9999). Check the quantity."),
         QStringLiteral("0.5 is not a whole number — pieces are not sold in parts. Type a whole number.")},
        {"product_left_the_catalog", QStringLiteral("gone"), QStringLiteral("ctn"), false, "9999", "10000",
         QStringLiteral("10000 pieces is more than one line takes (at most 9999). Check the quantity."),
         QStringLiteral("0.5 is not a whole number — pieces are not sold in parts. Type a whole number.")},
        {"free_text_line", std::nullopt, std::nullopt, false, "9999", "10000",
         QStringLiteral("10000 pieces is more than one line takes (at most 9999). Check the quantity."),
         QStringLiteral("0.5 is not a whole number — pieces are not sold in parts. Type a whole number.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built by hand rather than through addToCart, which allows lines whose product is absent
        // or no longer in the catalog.
        CartLine line;
        line.productId = c.product;
        line.unitId = c.unitId;
        line.weighed = c.weighed;
        const FigureUnit unit = FigureUnit::of(line, controller->catalog());
        EXPECT_EQ(unit.most(), Dec::parse(c.most));
        const auto said = [&](const char* figure) {
            // No refusal becomes an empty string, so accepted and refused figures go through the
            // same comparison. Standard strings keep the Arabic text readable when a check fails.
            return figureRefusal(screen, Dec::parse(figure), unit).value_or(QString()).toStdString();
        };
        EXPECT_EQ(said(c.most), "");
        EXPECT_EQ(said(c.past), c.said.toStdString());
        EXPECT_EQ(said("0.5"), c.inParts.toStdString());
    }
}

// A keyboard-wedge scanner types a product's barcode into the open weight
// pad (the till's clock stands still between its keys, as 10 ms do): it is
// told as a barcode and never becomes a weight; what the cashier types after
// it, a key at a time, is taken. A weight past a scale's is refused.
TEST_F(AddToCartTest, AScanIntoTheWeightPadIsNoWeight)
{
    setLanguage(QStringLiteral("en"));
    auto task = addToCart(screen, productOf(QStringLiteral("apples")));
    ASSERT_TRUE(opened(QStringLiteral("number-dialog")));
    auto* pad = find<t1ui::T1Numpad>(QStringLiteral("number-pad"));
    // The clock moves before each key, so the gap is the time the pad sees since the previous key:
    // 0 for a scanner's burst, hundreds of milliseconds for a hand.
    const auto keyIn = [&](const QString& text, qint64 gapMs) {
        for (const QChar c : text) {
            clock.advance(gapMs);
            QTest::keyClick(pad, c.toLatin1());
            QCoreApplication::processEvents();
        }
    };
    // Enter needs a gap as well, because it closes the scanner's burst at 0 ms but follows the
    // cashier's digits at 250 ms.
    const auto enter = [&](qint64 gapMs) {
        clock.advance(gapMs);
        QTest::keyClick(pad, Qt::Key_Return);
        QCoreApplication::processEvents();
    };

    // A weight typed first stays when a scan follows it.
    keyIn(QStringLiteral("2"), 500);
    // The pause separates the typed 2 from the burst. Without it the first digit of the barcode
    // would follow at once and the two could be read as one run.
    clock.advance(2000);
    keyIn(QStringLiteral("6281007000014"), 0);
    enter(0);
    // Had the burst been kept as digits, Enter would have submitted 26281007000014. The streamed
    // value(0) yields a default line when the cart is empty, so building the message needs no line
    // to exist.
    EXPECT_TRUE(controller->cart().isEmpty()) << controller->cart().lines().value(0).quantity.toString().toStdString();
    ASSERT_TRUE(isOpen(QStringLiteral("number-dialog")));
    // Only the burst is dropped; the digit typed before it is still there.
    EXPECT_EQ(pad->args().value, QStringLiteral("2"));
    auto* error = find<t1ui::T1InlineAlert>(QStringLiteral("number-error"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisibleTo(dialog(QStringLiteral("number-dialog"))));
    EXPECT_TRUE(error->message().contains(QStringLiteral("6281007000014"))) << error->message().toStdString();
    EXPECT_TRUE(error->message().contains(QStringLiteral("barcode"))) << error->message().toStdString();
    EXPECT_TRUE(controller->cart().isEmpty());

    // A weight past what a scale weighs is refused on the error line.
    keys(QStringLiteral("number-pad"), QStringLiteral("⌫"));
    // The backspace above removed the kept 2, so the pad now reads 301, one past the bound. Typing
    // at a hand's pace also has to hide the barcode message, which the next check confirms.
    keyIn(QStringLiteral("301"), 400);
    EXPECT_FALSE(error->isVisibleTo(dialog(QStringLiteral("number-dialog"))));
    ASSERT_TRUE(tap(QStringLiteral("number-ok")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(isOpen(QStringLiteral("number-dialog")));
    EXPECT_TRUE(error->message().contains(QStringLiteral("300"))) << error->message().toStdString();
    EXPECT_TRUE(controller->cart().isEmpty());

    // Typed by hand, four keys and more, Enter answers.
    for (int i = 0; i < 3; ++i)
        keys(QStringLiteral("number-pad"), QStringLiteral("⌫"));
    // The three backspaces take away the digits of 301 one by one. This entry is five keys long
    // plus Enter, so length alone must not mark it as a barcode; the 250 ms gaps do the telling.
    keyIn(QStringLiteral("1.250"), 250);
    enter(250);
    const std::optional<CartLine> line = finish(std::move(task));
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->quantity, Dec::parse("1.25"));
}

TEST_F(AddToCartTest, WeighedLinesNeverMerge)
{
    ScanHit hit = hitOf(productOf(QStringLiteral("apples")));
    hit.kg = QStringLiteral("0.500");
    hit.weighed = true;
    finish(addToCart(screen, productOf(QStringLiteral("apples")), hit));
    finish(addToCart(screen, productOf(QStringLiteral("apples")), hit));
    // The same hit twice gives two lines of 0.5 kg, not one of 1 kg.
    EXPECT_EQ(controller->cart().lines().size(), 2);
}

TEST_F(AddToCartTest, BatchByEarliestExpiryNotYetPast)
{
    setLanguage(QStringLiteral("en"));
    struct Case {
        const char* name;
        const char* product;
        bool added;
        std::optional<QString> batch;
    };
    // Having no batches differs from having only expired ones: salt is sold with no batch on its
    // line, while yogurt is refused.
    const Case cases[] = {
        // Expiring today is still sellable; the expired and the later ones are passed over.
        {"earliest_unexpired", "milk", true, QStringLiteral("b-soon")},
        {"all_expired", "yogurt", false, std::nullopt},
        {"no_batches_on_device", "salt", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller->cart().clear();
        const std::optional<CartLine> line = finish(addToCart(screen, productOf(QString::fromLatin1(c.product))));
        ASSERT_EQ(line.has_value(), c.added);
        if (line) {
            EXPECT_EQ(line->batchId, c.batch);
        }
        EXPECT_EQ(controller->cart().lines().size(), c.added ? 1 : 0);
    }
    // The refusal was raised by the yogurt row. The salt row after it succeeds without a notice of
    // its own, so the earlier text is still the one read here.
    EXPECT_EQ(noticeText(), QStringLiteral("Every batch of \"Yogurt\" on the device has expired — it cannot be sold. "
                                           "Take it off the shelf or refresh products."));
    // Dereferenced without a check because the first row above has already required that milk can
    // be added.
    const CartLine milk = *finish(addToCart(screen, productOf(QStringLiteral("milk"))));
    EXPECT_EQ(milk.batchCode, QStringLiteral("M-SOON"));
    EXPECT_EQ(milk.batchExpiry, QStringLiteral("2026-01-01"));
}

TEST_F(AddToCartTest, SerialProductsAskOneNumberPerPieceAndNeverMerge)
{
    // The cart is deliberately not cleared between rounds: the serials C-100 and C-101 must end up
    // on two lines, which the count after the loop confirms.
    for (int round = 0; round < 2; ++round) {
        auto task = addToCart(screen, productOf(QStringLiteral("cable")));
        ASSERT_TRUE(opened(QStringLiteral("serial-dialog")));
        scan(QStringLiteral("C-10") + QString::number(round));
        ASSERT_TRUE(tap(QStringLiteral("serial-ok")));
        const std::optional<CartLine> line = finish(std::move(task));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->serials, QStringList{QStringLiteral("C-10") + QString::number(round)});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_EQ(controller->cart().lines().size(), 2);

    // Weighed and serial-tracked: one number per whole kilogram of the label.
    ScanHit hit = hitOf(productOf(QStringLiteral("wire")));
    // 2.7 kg holds two whole kilograms, so two serials are asked for. The fraction needs none, yet
    // stays in the quantity, which is still 2.7 at the end.
    hit.kg = QStringLiteral("2.700");
    hit.weighed = true;
    auto wire = addToCart(screen, productOf(QStringLiteral("wire")), hit);
    ASSERT_TRUE(opened(QStringLiteral("serial-dialog")));
    scan(QStringLiteral("W-1"));
    // One serial of two is not enough, so OK stays disabled until W-2 is scanned.
    EXPECT_FALSE(enabled(QStringLiteral("serial-ok")));
    scan(QStringLiteral("W-2"));
    ASSERT_TRUE(tap(QStringLiteral("serial-ok")));
    const std::optional<CartLine> line = finish(std::move(wire));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->serials, (QStringList{QStringLiteral("W-1"), QStringLiteral("W-2")}));
    EXPECT_EQ(line->quantity, Dec::parse("2.7"));
}

TEST_F(AddToCartTest, ClosingTheScreenDuringADialogAddsNothing)
{
    struct Case {
        const char* name;
        const char* product;
        const char* dialogKey;
    };
    const Case cases[] = {
        {"variant", "shirt", "variant-dialog"},
        {"weight", "apples", "number-dialog"},
        {"serial", "cable", "serial-dialog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A child widget plays the sale screen, so it can be destroyed while the fixture's own
        // screen lives on for the next row.
        auto* sale = new QWidget(screen);
        sale->show();
        auto task = addToCart(sale, productOf(QString::fromLatin1(c.product)));
        ASSERT_TRUE(opened(QString::fromLatin1(c.dialogKey)));
        // The task is still waiting on its dialog here. Finishing it afterwards must give an empty
        // result, without touching the deleted widget.
        delete sale;
        EXPECT_FALSE(finish(std::move(task)).has_value());
        EXPECT_TRUE(controller->cart().isEmpty());
    }
}

TEST_F(AddToCartTest, ListPricesAreInstalledOnFirstAdd)
{
    // Has to precede the first add, since that add installs the hook.
    EXPECT_FALSE(controller->cart().hasListPriceHook());
    const std::optional<CartLine> line = finish(addToCart(screen, productOf(QStringLiteral("gum"))));
    ASSERT_TRUE(line);
    EXPECT_TRUE(controller->cart().hasListPriceHook());
    EXPECT_TRUE(line->listPriced);
    EXPECT_EQ(line->unitPrice, Dec::parse("1"));
}

TEST_F(AddToCartTest, UnitBarcodeLabelsTheLineWithTheArabicUnitName)
{
    setLanguage(QStringLiteral("en"));
    ScanHit hit = hitOf(productOf(QStringLiteral("cola")));
    hit.unitId = QStringLiteral("ctn");
    const std::optional<CartLine> line = finish(addToCart(screen, productOf(QStringLiteral("cola")), hit));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->unitId, QStringLiteral("ctn"));
    // The line keeps the Arabic name even though the language is English, unlike the quantity
    // refusals, which prefer the English one.
    EXPECT_EQ(line->unitLabel, QStringLiteral("كرتون"));
    // The price of a whole carton, because the line is sold by the scanned unit.
    EXPECT_EQ(line->unitPrice, Dec::parse("30"));
}
