/*
 * Pins down how one sale line turns its decimals into text, adds up its discounts, makes changed
 * copies of itself and moves to and from JSON. Two JSON forms are checked: the stored form,
 * written by toJson and read back by fromJson, and the payload, which leaves out what is not set.
 * Several tests start from the same sample line and alter a few fields, so its values stand behind
 * many of the expected numbers.
 */
#include "sell/cart_line.h"

#include "core/errors.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

// Gross is 3 x 9.99 = 29.97, with no discount and no promotion. The tax is left at its default,
// which the stored form shows as category S at 15. Changing a value here shifts expected texts and
// sums in several tests.
CartLine productLine()
{
    CartLine l;
    l.key = QStringLiteral("k1");
    l.productId = QStringLiteral("p1");
    l.nameAr = QStringLiteral("قلم");
    l.quantity = Dec::parse("3");
    l.unitPrice = Dec::parse("9.99");
    l.promoEligible = true;
    l.listPriced = true;
    return l;
}

TEST(WireTexts, PriceWire)
{
    // At least two decimals are written and at most six: "3" is padded to "3.00", "1.23456" keeps
    // its five, and the seventh digit of "0.1234567" rounds it to "0.123457".
    const std::pair<const char*, const char*> cases[] = {
        {"12.5", "12.50"}, {"3", "3.00"}, {"2.1", "2.10"}, {"1.23456", "1.23456"},
        {"0.1234567", "0.123457"}, {"7.000001", "7.000001"}, {"-12.5", "-12.50"}, {"0", "0.00"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(priceWire(Dec::parse(in)), out);
    }
}

TEST(WireTexts, QtyWire)
{
    // Quantities get no padding and at most four decimals. "2.00005" becomes "2.0001", so a half
    // rounds up, and "0.00004" shrinks to plain "0".
    const std::pair<const char*, const char*> cases[] = {
        {"2.5", "2.5"}, {"3", "3"}, {"1.23456", "1.2346"}, {"0.00004", "0"},
        {"0.25", "0.25"}, {"2.00005", "2.0001"}, {"10", "10"}, {"-1.5", "-1.5"},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(qtyWire(Dec::parse(in)), out);
    }
}

TEST(CartLineValues, DiscountsAndTotals)
{
    CartLine l = productLine();
    // The manual discount and the promotion add up: 1 + 2.5 = 3.5, which leaves 29.97 - 3.5 =
    // 26.47.
    l.discount = Dec::parse("1");
    l.promo = Dec::parse("2.5");
    EXPECT_EQ(l.gross(), Dec::parse("29.97"));
    EXPECT_EQ(l.totalDiscount(), Dec::parse("3.5"));
    EXPECT_EQ(l.lineTotal(), Dec::parse("26.47"));
    // The discount handed on is the sum of both parts, so a reader of input() must not subtract
    // the promotion again.
    EXPECT_EQ(l.input().discount, QStringLiteral("3.50"));
    EXPECT_EQ(l.input().quantity, "3");
    EXPECT_EQ(l.input().unitPrice, "9.99");
    EXPECT_EQ(l.toPayload()["discount"], "3.50");

    // With neither part set, the discount is absent rather than "0.00", and the payload has no
    // such key.
    const CartLine plain = productLine();
    EXPECT_EQ(plain.input().discount, std::nullopt);
    EXPECT_FALSE(plain.toPayload().contains("discount"));
}

TEST(CartLineValues, NameFallsBackToArabic)
{
    CartLine l = productLine();
    // A name that is present but empty counts as missing, so the fallback must test for empty text
    // and not just for an unset value.
    l.nameEn = QString("");
    EXPECT_EQ(l.name(false), l.nameAr);
    l.nameEn = QStringLiteral("Pen");
    EXPECT_EQ(l.name(false), "Pen");
    EXPECT_EQ(l.name(true), l.nameAr);
}

TEST(CartLineCopy, KeepsWhatIsNotChanged)
{
    CartLine l = productLine();
    l.discount = Dec::parse("4");
    l.promo = Dec::parse("1");
    l.promoNames = {QStringLiteral("Promo")};

    // The clear flag wins over a value in the same call: 5 is passed, yet no discount is left. The
    // flag is needed because leaving the value out means "keep".
    const CartLine cleared = l.copyWith({.clearDiscount = true, .discount = Dec::parse("5")});
    EXPECT_EQ(cleared.discount, std::nullopt);

    const CartLine twice = l.copyWith({.quantity = Dec::parse("2")});
    EXPECT_EQ(twice.quantity, Dec::parse("2"));
    EXPECT_EQ(twice.key, l.key);
    EXPECT_TRUE(twice.listPriced);
    EXPECT_EQ(twice.promo, l.promo);
    // Comparing the whole stored form catches a stored field that copyWith forgets to carry over,
    // not just those named above.
    Json expected = l.toJson();
    expected["quantity"] = "2";
    EXPECT_EQ(twice.toJson(), expected);

    // Clearing the promotion takes its names along, even when new ones are passed.
    const CartLine noPromo = l.copyWith({.clearPromo = true, .promo = Dec::parse("9"), .promoNames = QStringList{"x"}});
    EXPECT_EQ(noPromo.promo, std::nullopt);
    EXPECT_TRUE(noPromo.promoNames.isEmpty());
}

TEST(CartLineStoredForm, KeyOrderAndConditionalKeys)
{
    CartLine l = productLine();
    // A false listPriced is left out of the stored form, as are empty serials and promoNames.
    l.listPriced = false;
    const Json j = l.toJson();
    // Comparing the dumped text fixes the key order too. Decimals are stored as texts, flags as
    // JSON booleans.
    EXPECT_EQ(j.dump(),
              R"({"key":"k1","productId":"p1","nameAr":"قلم","nameEn":null,"sku":null,"barcode":null,"quantity":"3",)"
              R"("unitPrice":"9.99","discount":null,"unitId":null,"unitLabel":null,)"
              R"("tax":{"category":"S","rate":"15","exemptionCode":null},"weighed":false,"note":null,"minPrice":null,)"
              R"("description":null,"categoryId":null,"variantId":null,"variantLabel":null,"tracking":"none",)"
              R"("productType":null,"batchId":null,"batchCode":null,"batchExpiry":null,"promo":null,)"
              R"("promoEligible":true,"sourceLineId":null})");
    // The keys left out must read back as empty or false, or writing the line again would give a
    // different form.
    const CartLine back = CartLine::fromJson(j);
    EXPECT_TRUE(back.serials.isEmpty());
    EXPECT_TRUE(back.promoNames.isEmpty());
    EXPECT_FALSE(back.listPriced);
    EXPECT_EQ(back.toJson(), j);
}

TEST(CartLineStoredForm, RoundTripOfEveryField)
{
    CartLine l = productLine();
    l.nameEn = QStringLiteral("Pen");
    l.discount = Dec::parse("1.5");
    l.promo = Dec::parse("0.25");
    l.promoNames = {"A", "B"};
    l.serials = {"S1", "S2", "S3"};
    l.bookingId = QStringLiteral("bk");
    l.tax = TaxSpec(TaxCategory::E, "0", QStringLiteral("VATEX-SA-29"));
    l.weighed = true;
    l.note = QStringLiteral("note");
    l.batchExpiry = QStringLiteral("2026-01-01");
    const Json j = l.toJson();
    // Once they hold something, the conditional keys do appear; listPriced is true from the sample
    // line.
    EXPECT_TRUE(j.contains("serials"));
    EXPECT_EQ(j["listPriced"], true);
    EXPECT_EQ(CartLine::fromJson(j).toJson(), j);
}

TEST(CartLineStoredForm, ReadingOldOrOddForms)
{
    // An unreadable discount is dropped and a text "true" does not count as the boolean, while a
    // bad quantity makes the load fail. Absent tax and tracking take their defaults.
    Json j = Json::parse(R"({"key":"k","nameAr":"x","quantity":"1","unitPrice":"2","discount":"abc","weighed":"true"})");
    CartLine l = CartLine::fromJson(j);
    EXPECT_EQ(l.tax, TaxSpec::standard());
    EXPECT_EQ(l.discount, std::nullopt);
    EXPECT_FALSE(l.weighed);
    EXPECT_EQ(l.tracking, "none");

    j["tax"] = Json::parse(R"({"category":"Z","rate":"0"})");
    l = CartLine::fromJson(j);
    EXPECT_EQ(l.tax.category(), TaxCategory::Z);
    EXPECT_EQ(l.tax.percent(), "0");

    // Any category but the texts Z, E and O reads as standard, the percent as written.
    for (const char* tax : {R"({"category":"z","rate":"5"})", R"({"category":5,"rate":"5"})",
                            R"({"category":null,"rate":"5"})"}) {
        SCOPED_TRACE(tax);
        j["tax"] = Json::parse(tax);
        l = CartLine::fromJson(j);
        EXPECT_EQ(l.tax.category(), TaxCategory::S);
        EXPECT_EQ(l.tax.percent(), "5");
    }
}

TEST(CartLineStoredForm, Refusals)
{
    // These four keys are the least a line needs to load. Each round spoils a fresh copy, so one
    // fault is tested at a time.
    const Json good = Json::parse(R"({"key":"k","nameAr":"x","quantity":"1","unitPrice":"2"})");
    for (const char* key : {"key", "nameAr", "quantity", "unitPrice"}) {
        SCOPED_TRACE(key);
        Json missing = good;
        missing.erase(key);
        EXPECT_THROW(CartLine::fromJson(missing), TypeError);
        // Even quantity and unitPrice must be texts: the number 1 is refused where "1" is
        // accepted.
        Json number = good;
        number[key] = 1;
        EXPECT_THROW(CartLine::fromJson(number), TypeError);
    }
    Json badNumber = good;
    // The right type with unreadable content gives FormatError, which keeps it apart from a wrong
    // type.
    badNumber["quantity"] = "1,5";
    EXPECT_THROW(CartLine::fromJson(badNumber), FormatError);
    Json badText = good;
    // An optional key may be missing, but when present it must have the right type.
    badText["sku"] = 12;
    EXPECT_THROW(CartLine::fromJson(badText), TypeError);
}

TEST(CartLinePayload, FreeTextAndProductLines)
{
    // The quantity is never set, so the "1" in the payload is the default. Without a product the
    // Arabic name serves as description and the line carries its own tax.
    CartLine custom;
    custom.key = "c";
    custom.nameAr = QStringLiteral("رسوم");
    custom.unitPrice = Dec::parse("12.5");
    custom.tax = TaxSpec(TaxCategory::Z, "0", QStringLiteral("VATEX-SA-32"));
    EXPECT_EQ(custom.toPayload().dump(),
              R"({"description":"رسوم","quantity":"1","unitPrice":"12.50","taxCategory":"Z","exemptionCode":"VATEX-SA-32"})");
    // The standard category sends its rate, while the Z line above sends an exemption code and no
    // taxRate.
    custom.tax = TaxSpec::standard();
    EXPECT_EQ(custom.toPayload()["taxRate"], "15");

    // With a productId, neither name nor tax is sent, and the line's own description is passed on.
    CartLine p = productLine();
    p.description = QStringLiteral("with extra cheese");
    p.unitId = "box";
    p.variantId = "v";
    p.batchId = "b";
    p.serials = {"S"};
    p.sourceLineId = "q1";
    p.bookingId = "bk";
    EXPECT_EQ(p.toPayload().dump(),
              R"({"productId":"p1","description":"with extra cheese","quantity":"3","unitPrice":"9.99","unitId":"box",)"
              R"("variantId":"v","batchId":"b","serials":["S"],"sourceLineId":"q1","bookingId":"bk"})");
}

} // namespace
} // namespace pos
