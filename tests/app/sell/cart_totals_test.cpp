/*
 * Puts lines and discounts into a cart and checks the amounts that totals() works out from them. A
 * discount has two faces: the amount shown on the cart, and the net amount taken off the taxable
 * base before VAT is added. Discounts come in through setCartDiscount, through stored JSON or
 * through a loaded quote, and the last two can fix the net amount directly. Prices include 15% VAT
 * unless a test switches that off, so expected values depend on where each rounding happens.
 */
#include "sell/cart.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

CartLine line(const char* qty, const char* price, TaxSpec tax = TaxSpec::standard(), bool weighed = false)
{
    // The counter is shared by the whole run, so each line gets its own key and two lines in one
    // cart cannot collide.
    static int n = 0;
    return CartLine{.key = QStringLiteral("l%1").arg(++n), .nameAr = QStringLiteral("x"), .quantity = Dec::parse(qty),
                    .unitPrice = Dec::parse(price), .tax = tax, .weighed = weighed};
}

const TaxSpec kZero(TaxCategory::Z, "0");

TEST(CartTotals, WorkedExample)
{
    struct Case {
        const char* discount;
        const char* net;
        const char* taxable;
        const char* vat;
        const char* payable;
    };
    // Two at 57.50 make 115.00 with VAT, 100.00 net. A discount of 10.00 is 10 / 1.15 = 8.6957,
    // rounded to 8.70; that leaves 91.30, VAT of 13.695 rounded to 13.70, and 105.00 to pay. The
    // second row divides evenly: 23 / 1.15 = 20.
    const Case cases[] = {
        {"10.00", "8.70", "91.30", "13.70", "105.00"},
        {"23.00", "20.00", "80.00", "12.00", "92.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.discount);
        Cart cart;
        cart.addLine(line("2", "57.50"));
        cart.setCartDiscount(Dec::parse(c.discount), std::nullopt, std::nullopt);
        const CartTotals t = cart.totals();
        EXPECT_EQ(cart.documentDiscountNet(), Dec::parse(c.net));
        ASSERT_EQ(t.doc.subtotals.size(), 1);
        EXPECT_EQ(t.doc.subtotals[0].taxable, c.taxable);
        EXPECT_EQ(t.doc.subtotals[0].tax, c.vat);
        EXPECT_EQ(t.doc.payable, c.payable);
        EXPECT_EQ(t.subtotal, Dec::parse("115"));
        EXPECT_EQ(t.lineDiscounts, Dec::zero());
        EXPECT_EQ(t.documentDiscount, Dec::parse(c.net));
        EXPECT_EQ(t.cartDiscount, Dec::parse(c.discount));
        EXPECT_EQ(t.discountsShown(), Dec::parse(c.discount));
    }
}

TEST(CartTotals, DiscountWithoutLinesChargesNothing)
{
    Cart cart;
    const CartLine l = cart.addLine(line("1", "10"));
    cart.setCartDiscount(Dec::parse("5"), std::nullopt, std::nullopt);
    // Removing the last line keeps the discount on the cart. It is still shown as 5, but with
    // nothing to reduce the document takes off zero and the payable amount does not go negative.
    cart.remove(l.key);
    const CartTotals t = cart.totals();
    EXPECT_EQ(t.documentDiscount, Dec::zero());
    EXPECT_EQ(t.doc.payable, "0.00");
    EXPECT_EQ(t.doc.allowanceTotal, "0.00");
    EXPECT_EQ(t.cartDiscount, Dec::parse("5"));
    EXPECT_EQ(t.discountsShown(), Dec::parse("5"));
}

TEST(CartTotals, DiscountTaxGroup)
{
    {
        SCOPED_TRACE("zero-rated only");
        Cart cart;
        cart.addLine(line("1", "50", kZero));
        cart.setCartDiscount(Dec::parse("10"), std::nullopt, std::nullopt);
        // With only zero-rated goods there is no VAT inside the discount, so the net is the full
        // 10.
        EXPECT_EQ(cart.documentDiscountNet(), Dec::parse("10"));
        const CartTotals t = cart.totals();
        EXPECT_EQ(t.doc.subtotals[0].taxable, "40.00");
        EXPECT_EQ(t.doc.taxTotal, "0.00");
    }
    {
        SCOPED_TRACE("standard-rated line second");
        Cart cart;
        cart.addLine(line("1", "50", kZero));
        cart.addLine(line("1", "115"));
        // The discount goes to the standard-rated group although that group comes second: 11.50 /
        // 1.15 = 10 comes off 100.00, and the zero-rated 50.00 stays whole.
        cart.setCartDiscount(Dec::parse("11.50"), std::nullopt, std::nullopt);
        const CartTotals t = cart.totals();
        ASSERT_EQ(t.doc.subtotals.size(), 2);
        EXPECT_EQ(t.doc.subtotals[0].taxable, "50.00");
        EXPECT_EQ(t.doc.subtotals[1].taxable, "90.00");
        EXPECT_EQ(t.doc.subtotals[1].tax, "13.50");
    }
}

TEST(CartTotals, PricesExcludingTax)
{
    Cart cart;
    Json stored = cart.toJson();
    // The tax mode is set by way of the stored form, together with the line, before the discount
    // is given.
    stored["pricesIncludeTax"] = false;
    stored["lines"] = Json::array({line("1", "100").toJson()});
    cart.loadJson(stored);
    cart.setCartDiscount(Dec::parse("10.005"), std::nullopt, std::nullopt);
    // Without VAT in the prices the discount is not divided, only rounded half up: 10.005 becomes
    // 10.01. Then 100 - 10.01 = 89.99, VAT is 13.50 and the sum is 103.49.
    EXPECT_EQ(cart.documentDiscountNet(), Dec::parse("10.01"));
    EXPECT_EQ(cart.totals().doc.payable, "103.49");
}

TEST(CartTotals, FixedNetDiscountWinsInVatOnly)
{
    Cart cart;
    cart.setCartDiscount(Dec::parse("10"), std::nullopt, std::nullopt);
    Json stored = cart.toJson();
    stored["lines"] = Json::array({line("2", "57.50").toJson()});
    // The stored net amount disagrees with the shown discount of 10 on purpose, to tell which one
    // is charged: 100 - 20 = 80, plus 12 VAT, gives 92.00, while the shown discount stays 10.
    stored["fixedDocDiscountNet"] = "20";
    cart.loadJson(stored);
    const CartTotals t = cart.totals();
    EXPECT_EQ(t.documentDiscount, Dec::parse("20"));
    EXPECT_EQ(t.doc.payable, "92.00");
    EXPECT_EQ(t.discountsShown(), Dec::parse("10"));

    // Giving a discount again drops the fixed net amount, even when the value is the same, so the
    // net is once more derived: 10 / 1.15 = 8.70.
    cart.setCartDiscount(Dec::parse("10"), std::nullopt, std::nullopt);
    EXPECT_EQ(cart.fixedDocDiscountNet(), std::nullopt);
    EXPECT_EQ(cart.totals().documentDiscount, Dec::parse("8.70"));
}

TEST(CartTotals, ItemCountSubtotalAndLineDiscounts)
{
    Cart cart;
    cart.addLine(line("0.750", "20", TaxSpec::standard(), true));
    cart.addLine(line("1.5", "2"));
    CartLine third = line("3", "0.333");
    third.discount = Dec::parse("0.10");
    cart.addLine(third);
    const CartTotals t = cart.totals();
    // A weighed line counts as one item whatever its weight, other lines count their quantity: 1 +
    // 1.5 + 3 = 5.5.
    EXPECT_DOUBLE_EQ(t.itemCount, 5.5);
    // Each line is rounded before adding: 15.00 + 3.00 + 1.00 (from 0.999). The line discount of
    // 0.10 is reported apart and not taken off here.
    EXPECT_EQ(t.subtotal, Dec::parse("19.00"));
    EXPECT_EQ(t.lineDiscounts, Dec::parse("0.10"));
}

} // namespace
} // namespace pos

namespace pos {
namespace {

TEST(CartQuote, NetDiscountChargedExactlyAndShownWithVat)
{
    Cart cart;
    // This line and the subtype below are leftovers that loading the quote must replace.
    cart.addLine(line("9", "9"));
    cart.setInvoiceSubtype("standard");
    Customer business;
    business.id = QStringLiteral("b");
    business.kind = QStringLiteral("business");
    CartLine quoted = line("2", "57.50");
    quoted.sourceLineId = QStringLiteral("ql1");
    cart.loadQuote(business, Dec::parse("8.695"), QStringLiteral("doc-1"), {line("1", "50", kZero), quoted},
                   QStringLiteral("Q-000123"), true);
    EXPECT_EQ(cart.lines().size(), 2);
    EXPECT_EQ(cart.invoiceSubtype(), "simplified");
    EXPECT_EQ(cart.sourceDocumentId(), QStringLiteral("doc-1"));
    EXPECT_EQ(cart.quoteNumber(), QStringLiteral("Q-000123"));
    EXPECT_EQ(cart.customer()->id, "b");
    EXPECT_EQ(cart.fixedDocDiscountNet(), Dec::parse("8.70"));
    // The shown amount is built from the net after rounding: 8.695 becomes 8.70, and 8.70 * 1.15 =
    // 10.005 becomes 10.01. Starting from the unrounded 8.695 would show 10.00.
    EXPECT_EQ(cart.cartDiscount(), Dec::parse("10.01"));
    EXPECT_EQ(cart.cartDiscountLabel(), QStringLiteral("Q-000123"));
    EXPECT_EQ(cart.totals().documentDiscount, Dec::parse("8.70"));

    // A second quote with no discount must clear both forms of the first one's discount, and the
    // last argument sets whether prices include tax.
    cart.loadQuote(std::nullopt, Dec::zero(), QStringLiteral("doc-2"), {line("1", "10")}, QStringLiteral("Q-2"), false);
    EXPECT_FALSE(cart.pricesIncludeTax());
    EXPECT_EQ(cart.cartDiscount(), std::nullopt);
    EXPECT_EQ(cart.fixedDocDiscountNet(), std::nullopt);
}

} // namespace
} // namespace pos
