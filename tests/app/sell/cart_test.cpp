/*
 * Drives a cart through its public calls and checks the lines, discounts, promotions and header
 * that result, along with the changed signal and the revision counter. Adding a product either
 * merges into a matching line or opens a new one, and the key of the returned line is the handle
 * for later calls. Later changes can lower a discount already given, and a stored cart must come
 * back with the same behaviour. Steps within a test build on each other, so their order matters; a
 * separate Cart is made where a clean start is needed.
 */
#include "sell/cart.h"

#include "core/errors.h"
#include "core/pos_error.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace pos {
namespace {

// The result of fromRow is unwrapped without a check, so pass only rows that it accepts.
Product product(const char* row)
{
    return *Product::fromRow(Json::parse(row), std::nullopt);
}

// As with product(), the row must be one that fromRow accepts.
Customer customer(const char* row)
{
    return *Customer::fromRow(Json::parse(row));
}

// GoogleTest builds a new fixture for each test, so the cart starts out empty. The pen is an
// ordinary product that can merge; the phone has IMEI tracking, which keeps its pieces on separate
// lines.
class CartTest : public ::testing::Test {
protected:
    Product pen = product(R"({"id":"pen","name_ar":"قلم","sku":"PEN","sale_price":"10","min_sale_price":"8",
                              "category_id":"c","type":"stocked","barcodes":[{"code":"111"}],"tax_category":"S"})");
    Product phone = product(R"({"id":"phone","name_ar":"جوال","sale_price":"1000","tracking":"imei"})");
    Cart cart;
};

TEST_F(CartTest, NewLineTakesProductFields)
{
    // The spy must exist before the add, or the signal would go uncounted.
    QSignalSpy spy(&cart, &Cart::changed);
    const CartLine l = cart.add(pen);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(l.key.size(), 36);
    EXPECT_EQ(l.productId, QStringLiteral("pen"));
    // No barcode is passed here, so the product's own code is taken; the second add below passes
    // "999", which wins.
    EXPECT_EQ(l.barcode, QStringLiteral("111"));
    EXPECT_EQ(l.sku, QStringLiteral("PEN"));
    EXPECT_EQ(l.unitPrice, Dec::parse("10"));
    EXPECT_EQ(l.quantity, Dec::one());
    EXPECT_EQ(l.minPrice, QStringLiteral("8"));
    EXPECT_EQ(l.productType, QStringLiteral("stocked"));
    EXPECT_TRUE(l.promoEligible);
    EXPECT_TRUE(l.listPriced);

    // The variant's own SKU and price take the place of the product's: PEN-R and 12 instead of PEN
    // and 10. Its label comes from the attribute value.
    const Variant red = *Variant::fromRow(Json::parse(R"({"id":"v","product_id":"pen","sku":"PEN-R","sale_price":"12",
                                                         "attributes":{"colour":"Red"}})"));
    const Batch batch = Batch::fromRow(Json::parse(R"({"id":"b","code":"L1","expiry_date":"2030-01-01"})"));
    const CartLine v = cart.add(pen, {.barcode = QStringLiteral("999"), .batch = batch, .unitId = QStringLiteral("box"),
                                      .variant = red});
    EXPECT_EQ(v.sku, QStringLiteral("PEN-R"));
    EXPECT_EQ(v.variantLabel, QStringLiteral("Red"));
    EXPECT_EQ(v.unitPrice, Dec::parse("12"));
    EXPECT_EQ(v.barcode, QStringLiteral("999"));
    EXPECT_EQ(v.batchCode, QStringLiteral("L1"));
    EXPECT_EQ(v.batchExpiry, QStringLiteral("2030-01-01"));
}

TEST_F(CartTest, MergeRules)
{
    cart.add(pen);
    // Same price and no unit, variant or batch on either side, so the quantities join: 1 + 2 = 3.
    cart.add(pen, {.quantity = Dec::parse("2")});
    ASSERT_EQ(cart.lines().size(), 1);
    EXPECT_EQ(cart.lines()[0].quantity, Dec::parse("3"));

    // The price 9 differs from the first line's 10, so a second line opens.
    cart.add(pen, {.unitPrice = QStringLiteral("9")});
    EXPECT_EQ(cart.lines().size(), 2);
    // An explicit price equal to the line's merges too.
    cart.add(pen, {.unitPrice = QStringLiteral("9.00")});
    EXPECT_EQ(cart.lines().size(), 2);
    // Prices are compared by value and not as text: "9.00" finds the line at "9", giving 1 + 1 =
    // 2.
    EXPECT_EQ(cart.lines()[1].quantity, Dec::parse("2"));

    // Two equal weighings stay apart, which takes the count from 2 to 4.
    cart.add(pen, {.quantity = Dec::parse("0.5"), .weighed = true});
    cart.add(pen, {.quantity = Dec::parse("0.5"), .weighed = true});
    EXPECT_EQ(cart.lines().size(), 4);

    // Tracked pieces do not merge either, so the count goes from 4 to 6.
    cart.add(phone);
    cart.add(phone);
    EXPECT_EQ(cart.lines().size(), 6);
}

TEST_F(CartTest, NoMergeIntoDiscountedOrQuoteLines)
{
    const CartLine first = cart.add(pen);
    // The discount makes the otherwise matching line closed to merging, so the next pen gets its
    // own line.
    cart.setLineDiscount(first.key, Dec::parse("1"));
    cart.add(pen);
    EXPECT_EQ(cart.lines().size(), 2);

    Cart quote;
    // The returned line is a copy. It gets its source id there and is put back with replace, which
    // finds the line by key.
    CartLine q = quote.add(pen);
    q.sourceLineId = QStringLiteral("ql");
    quote.replace(q);
    quote.add(pen);
    EXPECT_EQ(quote.lines().size(), 2);
}

TEST_F(CartTest, MergeNeedsTheSameUnitVariantAndBatch)
{
    const Variant red = *Variant::fromRow(Json::parse(R"({"id":"r","product_id":"pen","sku":"PEN-R"})"));
    const Variant blue = *Variant::fromRow(Json::parse(R"({"id":"b","product_id":"pen","sku":"PEN-B"})"));
    const Batch lot1 = Batch::fromRow(Json::parse(R"({"id":"l1","product_id":"pen"})"));
    const Batch lot2 = Batch::fromRow(Json::parse(R"({"id":"l2","product_id":"pen"})"));
    struct Case {
        const char* name;
        AddOptions first;
        AddOptions second;
        bool merges;
    };
    // The first row is the control: with unit, variant and batch alike the two adds merge, so the
    // other rows stay apart because of the difference they name.
    const Case cases[] = {
        {"same everything", {.batch = lot1, .unitId = QStringLiteral("box"), .variant = red},
         {.batch = lot1, .unitId = QStringLiteral("box"), .variant = red}, true},
        {"unit and no unit", {.unitId = QStringLiteral("box")}, {}, false},
        {"other unit", {.unitId = QStringLiteral("box")}, {.unitId = QStringLiteral("pack")}, false},
        {"variant and no variant", {.variant = red}, {}, false},
        {"other variant", {.variant = red}, {.variant = blue}, false},
        {"batch and no batch", {}, {.batch = lot1}, false},
        {"other batch", {.batch = lot1}, {.batch = lot2}, false},
        {"into a weighed line", {.quantity = Dec::parse("0.5"), .weighed = true}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new cart for each row keeps lines of earlier rows from being merge targets.
        Cart fresh;
        const CartLine first = fresh.add(pen, c.first);
        const CartLine second = fresh.add(pen, c.second);
        EXPECT_EQ(fresh.lines().size(), c.merges ? 1 : 2);
        // On a merge, add returns the existing line with its old key, so equal keys show that no
        // new line was opened.
        EXPECT_EQ(second.key == first.key, c.merges);
    }
}

TEST_F(CartTest, AutomaticAddMergesIntoRepricedListLine)
{
    Dec listPrice = Dec::parse("10");
    // The hook holds listPrice by reference, so assigning the variable changes the price the cart
    // gets without setting a new hook.
    cart.setListPriceHook([&](const QString&, const ListPriceQuery&) { return std::optional(listPrice); });
    cart.add(pen);
    listPrice = Dec::parse("9");
    cart.add(pen);
    ASSERT_EQ(cart.lines().size(), 1);
    // Both prices came from the list, so the second add merges although 10 became 9, and the whole
    // line moves to the new price: 2 at 9. An explicit price of 9 would open a second line, as in
    // MergeRules.
    EXPECT_EQ(cart.lines()[0].quantity, Dec::parse("2"));
    EXPECT_EQ(cart.lines()[0].unitPrice, Dec::parse("9"));
}

TEST_F(CartTest, QuantityChanges)
{
    const CartLine l = cart.add(pen, {.quantity = Dec::parse("5"), .unitPrice = QStringLiteral("3")});
    cart.setLineDiscount(l.key, Dec::parse("8"));
    // The gross falls from 5 x 3 = 15 to 2 x 3 = 6, so the discount of 8 is cut to 6 and the line
    // total cannot go below zero.
    cart.setQuantity(l.key, Dec::parse("2"));
    EXPECT_EQ(cart.line(l.key)->discount, Dec::parse("6"));

    const CartLine s = cart.add(phone, {.quantity = Dec::parse("5"), .serials = QStringList{"1", "2", "3", "4", "5"}});
    // Serials are cut to the whole pieces: 2.5 leaves room for two, and the first two are kept.
    cart.setQuantity(s.key, Dec::parse("2.5"));
    EXPECT_EQ(cart.line(s.key)->serials, QStringList({"1", "2"}));

    // A negative quantity removes the line instead of being stored.
    cart.setQuantity(s.key, Dec::parse("-1"));
    EXPECT_FALSE(cart.line(s.key));
    cart.setQuantity(l.key, Dec::parse("1"));
    // The step takes 1 down to 0, which removes the line as well.
    cart.increment(l.key, -1);
    EXPECT_TRUE(cart.isEmpty());

    QSignalSpy spy(&cart, &Cart::changed);
    // Calls with an unknown key do nothing and send no signal.
    cart.setQuantity("nope", Dec::one());
    cart.increment("nope");
    cart.setLineDiscount("nope", Dec::one());
    cart.replace(CartLine{.key = QStringLiteral("nope")});
    EXPECT_EQ(spy.count(), 0);
    // Remove is the exception: it notifies even when no line has the key.
    cart.remove("nope");
    EXPECT_EQ(spy.count(), 1);
}

// Twenty digits typed or scanned into the quantity: refused where they enter,
// while a line that already holds such a quantity (a stored cart) leaves
// every operation working.
TEST_F(CartTest, QuantityBeyond64BitsIsRefusedAtEntry)
{
    // Greater than 9223372036854775807, the largest signed 64-bit integer.
    const Dec huge = Dec::parse("12345678901234567890");
    // True just for a PosError with this code and both messages. No exception gives false, and an
    // exception of another type passes through and fails the test.
    const auto refused = [](const std::function<void()>& operation) {
        try {
            operation();
        } catch (const PosError& e) {
            return e.code() == QLatin1String("pos.qty_too_large") && !e.messageAr().isEmpty()
                && e.messageEn() == QLatin1String("The quantity is too large. Check the number typed or scanned and enter the right quantity.");
        }
        return false;
    };
    const CartLine l = cart.add(pen);
    // The pen would merge into the existing line and the phone would open a new one, so both ways
    // through add are covered.
    EXPECT_TRUE(refused([&] { cart.add(pen, {.quantity = huge}); }));
    EXPECT_TRUE(refused([&] { cart.add(phone, {.quantity = huge}); }));
    EXPECT_TRUE(refused([&] { cart.setQuantity(l.key, huge); }));
    // The step itself fits into 64 bits but the sum 1 + 9223372036854775807 does not, so the check
    // has to look at the resulting quantity.
    EXPECT_TRUE(refused([&] { cart.increment(l.key, std::numeric_limits<qint64>::max()); }));
    CartLine big = l;
    big.key = QStringLiteral("big");
    big.quantity = huge;
    EXPECT_TRUE(refused([&] { cart.addLine(big); }));
    // A refusal must come before any change: still one line, still one piece.
    ASSERT_EQ(cart.lines().size(), 1);
    EXPECT_EQ(cart.lines()[0].quantity, Dec::one());
    // Just inside the range is a quantity like any other.
    cart.setQuantity(l.key, Dec::parse("9223372036854775807.5"));
    // The limit concerns the whole part, which is exactly the largest 64-bit value here; the extra
    // half does not count against it.
    EXPECT_EQ(cart.line(l.key)->quantity, Dec::parse("9223372036854775807.5"));

    // A stored cart holding such a line, with a promotion active: the
    // operations go on and the line can be put right.
    Json stored = cart.toJson();
    // The quantity is edited in the JSON because the cart's own calls would refuse it, whereas
    // loading accepts it.
    stored["lines"][0]["quantity"] = "12345678901234567890";
    // The second line pairs the huge quantity with a serial list, so the code that fits serials to
    // the quantity is exercised too.
    Json serialLine = stored["lines"][0];
    serialLine["key"] = "serial";
    serialLine["tracking"] = "imei";
    serialLine["serials"] = Json::array({"1"});
    stored["lines"].push_back(serialLine);
    cart.setPromotions({Json::parse(R"({"id":"pr","name":"10%","type":"item_discount","rules":{"percent":10}})")});
    // A fixed clock keeps the promotion result independent of the day the test runs.
    cart.setPromoContext(PromoContext{QStringLiteral("b1"), [] { return QDateTime(QDate(2025, 3, 5), QTime(9, 0), Qt::UTC); }});
    // Promotions and context are set beforehand, so they are in place when the oversized lines
    // arrive.
    ASSERT_NO_THROW(cart.loadJson(stored));
    const CartLine other = cart.add(pen, {.unitPrice = QStringLiteral("4")});
    // 10% of 4 is 0.4: the ordinary line still gets its promotion next to the oversized ones.
    EXPECT_EQ(cart.line(other.key)->promo, Dec::parse("0.4"));
    EXPECT_NO_THROW(cart.setQuantity(other.key, Dec::parse("2")));
    EXPECT_NO_THROW(cart.setQuantity(QStringLiteral("serial"), Dec::parse("2")));
    // Raising the quantity above the number of serials adds none; the list is cut when too long
    // but not filled up.
    EXPECT_EQ(cart.line(QStringLiteral("serial"))->serials, QStringList{"1"});
    EXPECT_NO_THROW(cart.setQuantity(l.key, Dec::parse("3")));
    EXPECT_EQ(cart.line(l.key)->quantity, Dec::parse("3"));
    EXPECT_NO_THROW(cart.totals());
}

TEST_F(CartTest, LineDiscount)
{
    // Gross is 2 x 30 = 60, the most that a line discount can reach.
    const CartLine l = cart.add(pen, {.quantity = Dec::parse("2"), .unitPrice = QStringLiteral("30")});
    cart.setLineDiscount(l.key, Dec::parse("100"));
    EXPECT_EQ(cart.line(l.key)->discount, Dec::parse("60"));
    // Amounts are rounded to two decimals, with a half going up.
    cart.setLineDiscount(l.key, Dec::parse("2.345"));
    EXPECT_EQ(cart.line(l.key)->discount, Dec::parse("2.35"));
    // Zero means removal: the discount becomes unset and is not kept as 0.
    cart.setLineDiscount(l.key, Dec::zero());
    EXPECT_EQ(cart.line(l.key)->discount, std::nullopt);
}

TEST_F(CartTest, CartDiscount)
{
    // The cart has no lines yet, and the discount is accepted all the same, rounded from 5.555 to
    // 5.56.
    cart.setCartDiscount(Dec::parse("5.555"), QStringLiteral("sup1"), QStringLiteral("VIP"));
    EXPECT_EQ(cart.cartDiscount(), Dec::parse("5.56"));
    EXPECT_EQ(cart.cartDiscountLabel(), QStringLiteral("VIP"));
    // The two empty arguments act differently: a missing approver keeps the earlier "sup1", while
    // a missing label clears "VIP".
    cart.setCartDiscount(Dec::parse("3"), std::nullopt, std::nullopt);
    EXPECT_EQ(cart.discountApprovedBy(), QStringLiteral("sup1"));
    EXPECT_EQ(cart.cartDiscountLabel(), std::nullopt);
    cart.setCartDiscount(Dec::parse("3"), std::nullopt, QStringLiteral("again"));
    // A zero amount drops the discount and its label, and the label passed along is ignored.
    cart.setCartDiscount(Dec::zero(), std::nullopt, QStringLiteral("ignored"));
    EXPECT_EQ(cart.cartDiscount(), std::nullopt);
    EXPECT_EQ(cart.cartDiscountLabel(), std::nullopt);
}

TEST_F(CartTest, CustomerAndInvoiceSubtype)
{
    cart.setInvoiceSubtype("standard");
    // A business with a VAT number leaves the standard subtype in place.
    cart.setCustomer(customer(R"({"id":"b","kind":"business","vat_number":"300000000000003"})"));
    EXPECT_EQ(cart.invoiceSubtype(), "standard");
    // Switching to an individual falls back to simplified by itself, with no call to
    // setInvoiceSubtype.
    cart.setCustomer(customer(R"({"id":"i","kind":"individual"})"));
    EXPECT_EQ(cart.invoiceSubtype(), "simplified");
    // The match is case-sensitive, so "Standard" does not select the standard subtype.
    cart.setInvoiceSubtype("Standard");
    EXPECT_EQ(cart.invoiceSubtype(), "simplified");
    cart.setInvoiceSubtype("standard");
    // Taking the customer away resets the subtype too.
    cart.setCustomer(std::nullopt);
    EXPECT_EQ(cart.invoiceSubtype(), "simplified");

    // A salesperson name is kept only together with a user id.
    cart.setSalesperson(std::nullopt, QStringLiteral("Ali"));
    EXPECT_EQ(cart.salespersonName(), std::nullopt);
    cart.setSalesperson(QStringLiteral("u1"), QStringLiteral("Ali"));
    EXPECT_EQ(cart.salespersonName(), QStringLiteral("Ali"));
}

TEST_F(CartTest, CustomLineAndAddLine)
{
    // A free-text line has no product to take data from, so it gets the standard tax and stays out
    // of promotions and list pricing.
    const CartLine c = cart.addCustom(QStringLiteral("توصيل"), Dec::parse("15"));
    EXPECT_EQ(c.productId, std::nullopt);
    EXPECT_EQ(c.tax, TaxSpec::standard());
    EXPECT_FALSE(c.promoEligible);
    EXPECT_FALSE(c.listPriced);

    // A ready-made line goes in with its own key. A quantity of zero is accepted here, although
    // setting an existing line to zero removes it.
    CartLine booked{.key = QStringLiteral("bk"), .nameAr = QStringLiteral("موعد"), .quantity = Dec::zero()};
    EXPECT_EQ(cart.addLine(booked).key, "bk");
    EXPECT_EQ(cart.lines().size(), 2);
}

TEST_F(CartTest, ClearKeepsPromotionSetup)
{
    cart.setPromotions({Json::parse(R"({"id":1,"type":"item_discount","rules":{"percent":10}})")});
    cart.setPromoContext(PromoContext{std::nullopt, [] { return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC); }});
    cart.add(pen);
    // Stops the test if the promotion did not apply, as the later checks on the kept result would
    // then prove nothing.
    ASSERT_EQ(cart.promotionsResult().applied.size(), 1);
    cart.setCustomer(customer(R"({"id":"k"})"));
    cart.setCartDiscount(Dec::one(), QStringLiteral("s"), QStringLiteral("l"));
    cart.setOrderNo(7);

    QSignalSpy spy(&cart, &Cart::changed);
    // The false argument holds back the signal; lines, customer, order number and approver are
    // emptied all the same.
    cart.clear(false);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(cart.isEmpty());
    EXPECT_EQ(cart.customer(), std::nullopt);
    EXPECT_EQ(cart.orderNo(), std::nullopt);
    EXPECT_EQ(cart.discountApprovedBy(), std::nullopt);
    // After the quiet clear the last promotion result is still there. It becomes empty with the
    // notifying clear below, so a caller of clear(false) can still read the old result.
    EXPECT_EQ(cart.promotionsResult().applied.size(), 1);
    EXPECT_EQ(cart.promotions().size(), 1u);
    EXPECT_TRUE(cart.promoContext());

    cart.clear();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(cart.promotionsResult().applied.isEmpty());
}

// A discount given within a percentage limit keeps to it whatever the cart
// does next; one given without a limit (approved) stays as given.
struct LimitCase {
    const char* name;
    // True puts the discount on the first line, false on the whole cart.
    bool onLine;
    // Highest share in percent; none stands for an approved discount without a limit.
    std::optional<const char*> limit;
    const char* given;
    // Receives the keys of both lines and makes the change after which the discount is checked.
    std::function<void(Cart&, const QString& first, const QString& second)> change;
    std::optional<const char*> after; // none: no discount left
};

TEST_F(CartTest, DiscountLimitHoldsWhateverTheCartDoes)
{
    const auto lower = [](Cart& c, const QString& first, const QString&) { c.setQuantity(first, Dec::parse("1")); };
    const auto removeSecond = [](Cart& c, const QString&, const QString& second) { c.remove(second); };
    // One piece at 33.35 allows 3.335. It is cut to 3.33, since rounding to 3.34 would go over
    // 10%. This case also takes the path through replace instead of setQuantity.
    const auto cheaper = [](Cart& c, const QString& first, const QString&) {
        c.replace(c.line(first)->copyWith({.quantity = Dec::one(), .unitPrice = Dec::parse("33.35")}));
    };
    const auto removeBoth = [](Cart& c, const QString& first, const QString& second) {
        c.remove(first);
        c.remove(second);
    };
    const auto grow = [](Cart& c, const QString& first, const QString&) { c.setQuantity(first, Dec::parse("5")); };
    const LimitCase cases[] = {
        {"line_quantity_lowered", true, "10", "20", lower, "10"},
        {"line_price_lowered_cuts_to_the_cent_below", true, "10", "20", cheaper, "3.33"},
        {"line_approved_stays", true, std::nullopt, "150", lower, "100"}, // only the gross caps it
        {"order_line_removed", false, "10", "40", removeSecond, "20"},
        {"order_quantity_lowered", false, "10", "40", lower, "30"},
        {"order_approved_stays", false, std::nullopt, "150", removeSecond, "150"},
        {"order_left_without_lines_drops_it", false, "10", "40", removeBoth, std::nullopt},
        {"never_raised_again", false, "10", "20", grow, "20"},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share the fixture's cart, so lines and discounts of the previous row have to go
        // first.
        cart.clear();
        // Two pieces of 100 on the first line, one of 200 on the second.
        const CartLine first = cart.addCustom(QStringLiteral("A"), Dec::parse("100"));
        cart.setQuantity(first.key, Dec::parse("2"));
        const CartLine second = cart.addCustom(QStringLiteral("B"), Dec::parse("200"));
        const std::optional<Dec> limit = c.limit ? std::optional<Dec>(Dec::parse(*c.limit)) : std::nullopt;
        // The discount is given after both lines are complete, so 20 of 200 and 40 of 400 are
        // exactly 10% at that moment.
        if (c.onLine)
            cart.setLineDiscount(first.key, Dec::parse(c.given), limit);
        else
            cart.setCartDiscount(Dec::parse(c.given), std::nullopt, QStringLiteral("VIP"), limit);
        c.change(cart, first.key, second.key);
        const std::optional<Dec> expected = c.after ? std::optional<Dec>(Dec::parse(*c.after)) : std::nullopt;
        if (c.onLine) {
            EXPECT_EQ(cart.line(first.key)->discount, expected);
        } else {
            EXPECT_EQ(cart.cartDiscount(), expected);
            // The label goes with the discount: it is there exactly as long as an amount is left.
            EXPECT_EQ(cart.cartDiscountLabel().has_value(), expected.has_value());
        }
    }
}

TEST_F(CartTest, DiscountLimitsGoWithAHeldCart)
{
    const CartLine first = cart.addCustom(QStringLiteral("A"), Dec::parse("100"));
    cart.setQuantity(first.key, Dec::parse("2"));
    cart.setLineDiscount(first.key, Dec::parse("20"), Dec::parse("10"));
    // The limit of the cart discount is measured after line discounts: 200 - 20 = 180, of which
    // 10% is 18.
    cart.setCartDiscount(Dec::parse("18"), std::nullopt, std::nullopt, Dec::parse("10"));
    const Json stored = cart.toJson();

    Cart recalled;
    recalled.loadJson(stored);
    EXPECT_EQ(recalled.toJson(), stored);
    // One piece leaves 100, so the line discount falls to 10 and the cart discount to 10% of 90 =
    // 9. This works only if the limits were stored along with the amounts.
    recalled.setQuantity(first.key, Dec::parse("1"));
    EXPECT_EQ(recalled.line(first.key)->discount, std::optional<Dec>(Dec::parse("10")));
    EXPECT_EQ(recalled.cartDiscount(), std::optional<Dec>(Dec::parse("9")));

    // Removing a discount removes its limit; a cart without limits keeps
    // its stored form as it was.
    recalled.setLineDiscount(first.key, Dec::zero());
    recalled.setCartDiscount(Dec::zero(), std::nullopt, std::nullopt);
    EXPECT_FALSE(recalled.toJson().contains("discountLimits"));

    Json odd = stored;
    // An array in this place is refused as a wrong type instead of being read as "no limits".
    odd["discountLimits"]["lines"] = Json::array();
    EXPECT_THROW(recalled.loadJson(odd), TypeError);
}

TEST_F(CartTest, StoredFormRoundTrip)
{
    cart.add(pen, {.quantity = Dec::parse("2")});
    cart.addCustom(QStringLiteral("خدمة"), Dec::parse("5"));
    cart.setCustomer(customer(R"({"id":"b","kind":"business","vat_number":"300000000000003","name_ar":"ش"})"));
    cart.setInvoiceSubtype("standard");
    cart.setCartDiscount(Dec::parse("4"), QStringLiteral("sup"), QStringLiteral("VIP"));
    cart.setSalesperson(QStringLiteral("u1"), QStringLiteral("Ali"));
    cart.setOrderNo(12);
    cart.setDiscountApproval(Json::parse(R"({"by":"sup","at":"x"})"));
    const Json stored = cart.toJson();
    // Collected in the order of iteration, because the order of keys is part of the stored form.
    // There is no discountLimits key, since the discount was given without a limit.
    QStringList keys;
    for (auto it = stored.begin(); it != stored.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    EXPECT_EQ(keys, QStringList({"lines", "customer", "cartDiscount", "cartDiscountLabel", "fixedDocDiscountNet",
                                 "discountApprovedBy", "discountApproval", "orderNo", "salespersonUserId",
                                 "salespersonName", "invoiceSubtype", "sourceDocumentId", "quoteNumber",
                                 "pricesIncludeTax"}));
    // Fields missing from the customer row are written out too, the code as an empty text and the
    // others as null.
    EXPECT_EQ(stored["customer"].dump(),
              R"({"id":"b","code":"","kind":"business","name_ar":"ش","name_en":null,"phone":null,)"
              R"("vat_number":"300000000000003","credit_limit":null,"other_id_scheme":null,"other_id":null,)"
              R"("price_list_id":null})");
    // Amounts are stored as texts, while the order number is a JSON number.
    EXPECT_EQ(stored["cartDiscount"], "4");
    EXPECT_EQ(stored["orderNo"], 12);
    // The last value is that of pricesIncludeTax, by the key order checked above.
    EXPECT_EQ(stored.back(), true);

    Cart restored;
    QSignalSpy spy(&restored, &Cart::changed);
    restored.loadJson(stored);
    // Loading sends one signal for the whole cart, not one per line.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(restored.toJson(), stored);

    Json odd = stored;
    // A missing tax flag reads as true, and an unknown subtype falls back to simplified even
    // though the customer is a business.
    odd.erase("pricesIncludeTax");
    odd["invoiceSubtype"] = "Standard";
    restored.loadJson(odd);
    EXPECT_TRUE(restored.pricesIncludeTax());
    EXPECT_EQ(restored.invoiceSubtype(), "simplified");
}

TEST_F(CartTest, BadStoredFormLeavesHeaderAndNoLines)
{
    cart.add(pen);
    cart.setCartDiscount(Dec::parse("2"), std::nullopt, QStringLiteral("kept"));
    QSignalSpy spy(&cart, &Cart::changed);

    // The line and the new discount are readable; the label, a number instead of a text, is what
    // makes the load fail.
    Json bad = Json::parse(R"({"lines":[{"key":"k","nameAr":"x","quantity":"1","unitPrice":"2"}],
                               "cartDiscount":"9","cartDiscountLabel":42})");
    EXPECT_THROW(cart.loadJson(bad), TypeError);
    // A failed load leaves neither old nor new lines, but the header stays as it was: the readable
    // "9" is not taken over while the label is bad.
    EXPECT_TRUE(cart.isEmpty());
    EXPECT_EQ(cart.cartDiscountLabel(), QStringLiteral("kept"));
    EXPECT_EQ(cart.cartDiscount(), Dec::parse("2"));

    bad = Json::parse(R"({"lines":[{"key":"k","nameAr":"x","quantity":"one","unitPrice":"2"}]})");
    EXPECT_THROW(cart.loadJson(bad), FormatError);
    // A failed load sends no signal although the lines are gone, so the caller has to refresh its
    // view itself.
    EXPECT_EQ(spy.count(), 0);
}

// An order number that no 64-bit integer holds is damaged data: refused,
// never converted (a float beyond the range has no integer value).
TEST_F(CartTest, StoredOrderNumberOutOfRangeIsAFormatError)
{
    // 9223372036854775808.0 is one above the largest signed 64-bit integer, and
    // 18446744073709551615 is the largest unsigned one, which does not fit either.
    for (const char* text : {R"({"orderNo": 1e300})", R"({"orderNo": -1e300})",
                             R"({"orderNo": 9223372036854775808.0})", R"({"orderNo": 18446744073709551615})"}) {
        SCOPED_TRACE(text);
        // Set anew in each round, so that finding 7 afterwards shows the failed load did not touch
        // it.
        cart.setOrderNo(7);
        EXPECT_THROW(cart.loadJson(Json::parse(text)), FormatError);
        EXPECT_EQ(cart.orderNo(), 7);
    }
    // A float with a whole value inside the range is accepted and becomes the integer 12.
    cart.loadJson(Json::parse(R"({"orderNo": 12.0})"));
    EXPECT_EQ(cart.orderNo(), 12);
}

TEST_F(CartTest, BadPriceLeavesCartUnchanged)
{
    cart.add(pen);
    // The pen is already in the cart, so the price text has to be read before any line is touched.
    EXPECT_THROW(cart.add(pen, {.unitPrice = QStringLiteral("ten")}), FormatError);
    // The product row itself loads with an unreadable price; the error comes up when the product
    // is added.
    const Product broken = product(R"({"id":"x","sale_price":"abc"})");
    EXPECT_THROW(cart.add(broken), FormatError);
    EXPECT_EQ(cart.lines().size(), 1);
}

// A view that remembers the revision must see every change, the quiet
// ones too, and nothing else.
TEST_F(CartTest, RevisionMovesOnWithEveryChangeAndOnlyThen)
{
    // Hides the fixture's cart; the steps and checks below work on this one.
    Cart cart;
    const CartLine line = cart.add(pen);
    // The steps run in this order on one cart and depend on it: the line must still be there until
    // "remove". The last step expects an exception, yet the revision must move on, because a
    // failed load can still empty the cart.
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"add", [&] { cart.add(phone); }},
        {"a merge into a line", [&] { cart.add(pen); }},
        {"increment", [&] { cart.increment(line.key, 1); }},
        {"set quantity", [&] { cart.setQuantity(line.key, Dec::fromInt(5)); }},
        {"line discount", [&] { cart.setLineDiscount(line.key, Dec::fromInt(1)); }},
        {"cart discount", [&] { cart.setCartDiscount(Dec::fromInt(2), std::nullopt, std::nullopt); }},
        {"order number, set quietly", [&] { cart.setOrderNo(7); }},
        {"approval, set quietly", [&] { cart.setDiscountApprovedBy(QStringLiteral("u-1")); }},
        {"remove", [&] { cart.remove(line.key); }},
        {"clear without a notification", [&] { cart.clear(false); }},
        {"a stored cart that fails to load", [&] { EXPECT_ANY_THROW(cart.loadJson(Json::array())); }},
    };
    for (const auto& c : cases) {
        // Only a difference is required, not a step of one, so a view should compare for
        // inequality.
        const quint64 before = cart.revision();
        c.change();
        EXPECT_NE(cart.revision(), before) << c.name;
    }

    // The steps above left the cart empty, so a line is added to give the reading calls something
    // to work on.
    cart.add(pen);
    const quint64 now = cart.revision();
    (void)cart.toJson();
    (void)cart.totals();
    (void)cart.lines();
    // An unknown key changes nothing, so the revision must stand still, or views would redraw for
    // no reason.
    cart.increment(QStringLiteral("no-such-line"), 1);
    EXPECT_EQ(cart.revision(), now) << "reading, or a step on a line the cart does not hold";

    // A frozen cart refuses the add with an exception, and that must happen before the revision is
    // touched.
    cart.setFrozen(true);
    EXPECT_ANY_THROW(cart.add(pen));
    EXPECT_EQ(cart.revision(), now) << "an add refused while issuing";
}

} // namespace
} // namespace pos
