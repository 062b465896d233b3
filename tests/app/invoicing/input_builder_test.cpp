#include "invoicing/input_builder.h"

#include "core/errors.h"
#include "core/tax_calc.h"

#include "einvoice/e_invoice_input.h"
#include "einvoice/ubl_writer.h"

#include <gtest/gtest.h>

using namespace pos;

namespace {

Json with(Json base, const Json& patch)
{
    base.update(patch);
    return base;
}

Json signable(const Json& input)
{
    return with(input, Json{{"uuid", "u"}, {"icv", 1}, {"pih", "p"}});
}

const Json kSeller = sellerFromSettings(Json{{"tenant", {{"legalName", "Shop"}, {"vatNumber", "399999999900003"}, {"crNumber", "1010"}}}});

// Lines and totals as the till computes them.
struct Doc {
    QList<EInvoiceLine> lines;
    DocResult totals;
};

Doc document(const QList<LineInput>& inputs, const std::optional<AmountWithTax>& allowance = std::nullopt,
             bool pricesIncludeTax = false, const QList<std::optional<Dec>>& discounts = {})
{
    Doc d;
    d.totals = calcDocument(allowance, inputs, pricesIncludeTax);
    for (int i = 0; i < inputs.size(); ++i) {
        EInvoiceLine line;
        line.lineNo = i + 1;
        line.name = QStringLiteral("Item %1").arg(i + 1);
        line.quantity = Dec::parse(inputs[i].quantity);
        line.result = d.totals.lines[i];
        line.tax = inputs[i].spec;
        line.discount = i < discounts.size() ? discounts[i] : std::nullopt;
        d.lines.append(line);
    }
    return d;
}

Json build(const Doc& d, const QStringList& tenders = {QStringLiteral("cash")}, const Dec& discount = Dec())
{
    return buildEInvoiceInput(discount, QStringLiteral("2026-03-01"), QStringLiteral("10:05:00.123"), d.lines,
                              QStringLiteral("S-1"), tenders, kSeller, d.totals, QStringLiteral("388"));
}

LineInput lineIn(const char* quantity, const char* price, TaxSpec spec = TaxSpec::standard(), std::optional<QString> discount = {})
{
    return LineInput{QString::fromLatin1(quantity), QString::fromLatin1(price), discount, spec};
}

TEST(InputBuilderTest, KeysOfTheDocumentInOrder)
{
    const Json in = build(document({lineIn("1", "10")}));
    std::vector<std::string> keys;
    for (auto it = in.begin(); it != in.end(); ++it)
        keys.push_back(it.key());
    const std::vector<std::string> expected = {"number", "issueDate", "issueTime", "typeCode", "subtype", "flags",
                                               "currency", "seller", "buyer", "supplyDate", "notes", "billingReference",
                                               "reason", "paymentMeans", "allowances", "charges", "lines", "totals"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(in["issueTime"], "10:05:00");
    EXPECT_EQ(in["subtype"], "02");
    EXPECT_TRUE(in["buyer"].is_null());
    EXPECT_TRUE(in["billingReference"].is_null());
    EXPECT_EQ(in["totals"]["taxTotalSar"], in["totals"]["taxTotal"]);
}

TEST(InputBuilderTest, PaymentMeansCodes)
{
    struct Case { const char* name; QStringList tenders; std::vector<std::string> codes; };
    const Case cases[] = {
        {"cash_and_mada", {"cash", "mada"}, {"10", "48"}},
        {"two_cards_once", {"card", "card"}, {"48"}},
        {"unknown_method", {"wallet"}, {"1"}},
        {"no_tenders", {}, {"10"}},
        {"first_use_order", {"cheque", "bank_transfer", "softpos", "payment_link", "cash"}, {"20", "30", "48", "10"}},
    };
    const Doc d = document({lineIn("1", "10")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json in = build(d, c.tenders);
        std::vector<std::string> codes;
        for (const Json& m : in["paymentMeans"])
            codes.push_back(m["code"].get<std::string>());
        EXPECT_EQ(codes, c.codes);
    }
}

TEST(InputBuilderTest, QuantitiesAndDiscountsOfLines)
{
    struct Case { const char* name; const char* quantity; std::optional<Dec> discount; const char* written; bool hasDiscount; };
    const Case cases[] = {
        {"whole", "3", std::nullopt, "3", false},
        {"weighed", "1.2345", std::nullopt, "1.2345", false},
        {"rounded_to_four", "0.33333", std::nullopt, "0.3333", false},
        {"zero_discount", "1", Dec(), "1", false},
        {"discount", "2", Dec::parse("1.5"), "2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> discountText = c.discount ? std::optional<QString>(c.discount->toFixed(2)) : std::nullopt;
        const Doc d = document({lineIn(c.quantity, "10", TaxSpec::standard(), discountText)}, std::nullopt, false, {c.discount});
        const Json line = build(d)["lines"][0];
        EXPECT_EQ(line["quantity"], c.written);
        EXPECT_EQ(line["lineDiscount"].is_null(), !c.hasDiscount);
        EXPECT_EQ(line["taxRate"], "15.00");
        EXPECT_EQ(line["taxCategory"], "S");
    }
}

// quantity x price - discount must give the line's net at two decimals, as
// the written invoice is checked line by line.
TEST(InputBuilderTest, WrittenQuantityPriceAndNetAgree)
{
    struct Case { const char* name; const char* quantity; const char* price; std::optional<QString> discount; bool inclusive; };
    const Case cases[] = {
        {"plain", "3", "12.50", std::nullopt, false},
        {"quantity_rounded_to_four", "0.33333", "99.99", std::nullopt, false},
        {"inclusive_price", "7", "11.50", std::nullopt, true},
        {"inclusive_with_shelf_discount", "3", "23.00", QStringLiteral("2.30"), true},
        {"weighed_inclusive", "1.237", "45.75", std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Dec> discount = c.discount ? std::optional<Dec>(Dec::parse(*c.discount)) : std::nullopt;
        const Doc d = document({lineIn(c.quantity, c.price, TaxSpec::standard(), c.discount)}, std::nullopt, c.inclusive, {discount});
        const Json line = build(d)["lines"][0];
        const Dec q = Dec::parse(line["quantity"].get<std::string>());
        const Dec p = Dec::parse(line["netUnitPrice"].get<std::string>());
        const Dec lineDiscount = line["lineDiscount"].is_null() ? Dec() : Dec::parse(line["lineDiscount"].get<std::string>());
        EXPECT_EQ((q * p - lineDiscount).toFixed(2), qstr(line["net"].get<std::string>()));
    }
}

TEST(InputBuilderTest, DocumentAllowanceGoesToTheGroupItReduced)
{
    const TaxSpec zero(TaxCategory::Z, QStringLiteral("0"), QStringLiteral("VATEX-SA-32"));
    struct Case { const char* name; TaxSpec allowanceSpec; const char* category; const char* rate; };
    const Case cases[] = {
        {"standard", TaxSpec::standard(), "S", "15.00"},
        {"zero_rated", zero, "Z", "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Doc d = document({lineIn("2", "50"), lineIn("1", "40", zero)}, AmountWithTax{QStringLiteral("10"), c.allowanceSpec});
        const Json in = build(d, {"cash"}, Dec::parse("10"));
        ASSERT_EQ(in["allowances"].size(), 1u);
        const Json& a = in["allowances"][0];
        EXPECT_EQ(a["amount"], "10.00");
        EXPECT_EQ(a["taxCategory"], c.category);
        EXPECT_EQ(a["taxRate"], c.rate);
        EXPECT_EQ(a["reason"], "خصم");
        EXPECT_EQ(a["reasonCode"], "95");
        // The written invoice carries it under that category.
        const QString xml = einvoice::buildInvoiceXml(einvoice::EInvoiceInput::fromJson(signable(in)));
        EXPECT_TRUE(xml.contains(QStringLiteral("<cbc:AllowanceChargeReason>خصم</cbc:AllowanceChargeReason>")));
    }
    const Doc none = document({lineIn("1", "10")});
    EXPECT_TRUE(build(none)["allowances"].empty());
}

TEST(InputBuilderTest, DiscountNotInTheTotalsIsRefused)
{
    Doc d = document({lineIn("1", "10")}, AmountWithTax{QStringLiteral("2")});
    d.totals.allowanceTotal = QStringLiteral("3.00");
    EXPECT_THROW(build(d, {"cash"}, Dec::parse("3")), ArgumentError);
}

TEST(InputBuilderTest, RefundCarriesBillingReferenceAndReason)
{
    const Doc d = document({lineIn("1", "10")});
    const Json in = buildEInvoiceInput(Dec(), QStringLiteral("2026-03-02"), QStringLiteral("11:00:00"), d.lines, QStringLiteral("R-1"),
                                       {QStringLiteral("cash")}, kSeller, d.totals, QStringLiteral("381"),
                                       EInvoiceBillingReference{QStringLiteral("S-1"), QStringLiteral("2026-03-01")},
                                       QStringLiteral("Damaged"));
    EXPECT_EQ(in["billingReference"], (Json{{"number", "S-1"}, {"issueDate", "2026-03-01"}}));
    EXPECT_EQ(in["reason"], "Damaged");
    const QString xml = einvoice::buildInvoiceXml(einvoice::EInvoiceInput::fromJson(signable(in)));
    EXPECT_TRUE(xml.contains(QStringLiteral("<cbc:InstructionNote>Damaged</cbc:InstructionNote>")));
}

TEST(InputBuilderTest, ShortIssueTimeIsARangeError)
{
    const Doc d = document({lineIn("1", "10")});
    EXPECT_THROW(buildEInvoiceInput(Dec(), QStringLiteral("2026-03-01"), QStringLiteral("10:05"), d.lines, QStringLiteral("S-1"), {},
                                    kSeller, d.totals, QStringLiteral("388")),
                 RangeError);
}

TEST(InputBuilderTest, Price6)
{
    EXPECT_EQ(price6(QStringLiteral("12.5")), QStringLiteral("12.50"));
    EXPECT_EQ(price6(QStringLiteral("1.234560")), QStringLiteral("1.23456"));
    EXPECT_EQ(price6(QStringLiteral("7")), QStringLiteral("7.00"));
    EXPECT_EQ(price6(QStringLiteral("0.1234567")), QStringLiteral("0.123457"));
    EXPECT_THROW(price6(QStringLiteral("abc")), FormatError);
}

TEST(InputBuilderTest, SellerFromSettings)
{
    const Json tenant = {{"nameAr", "متجر"}, {"vatNumber", 399999999900003}, {"crNumber", "1010"}, {"city", "Jeddah"},
                         {"nationalAddress", {{"street", "Tahlia"}, {"buildingNumber", "1111"}, {"postalCode", "22222"},
                                              {"district", "Rawdah"}, {"additionalNumber", 0}, {"region", "Makkah"}}}};
    const auto branchWith = [](bool buildingNumber) {
        Json address = {{"street", "Olaya"}, {"postalCode", "1"}, {"city", "Riyadh"}};
        if (buildingNumber)
            address["buildingNumber"] = "9";
        return Json{{"address", address}};
    };
    struct Case { const char* name; Json settings; Json expectName; const char* street; const char* city; Json plot; };
    const Case cases[] = {
        {"national_address", {{"tenant", tenant}}, "متجر", "Tahlia", "Jeddah", "0"},
        {"branch_address", {{"tenant", tenant}, {"branch", branchWith(true)}}, "متجر", "Olaya", "Riyadh", nullptr},
        {"branch_without_building_number", {{"tenant", tenant}, {"branch", branchWith(false)}}, "متجر", "Tahlia", "Jeddah", "0"},
        {"empty_legal_name", {{"tenant", with(tenant, Json{{"legalName", ""}})}}, "", "Tahlia", "Jeddah", "0"},
        {"legal_name", {{"tenant", with(tenant, Json{{"legalName", "Legal Co"}})}}, "Legal Co", "Tahlia", "Jeddah", "0"},
        {"nothing", Json::object(), "", "", "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json seller = sellerFromSettings(c.settings);
        EXPECT_EQ(seller["name"], c.expectName);
        EXPECT_EQ(seller["address"]["street"], c.street);
        EXPECT_EQ(seller["address"]["city"], c.city);
        EXPECT_EQ(seller["address"]["plotIdentification"], c.plot);
        EXPECT_EQ(seller["address"]["country"], "SA");
        EXPECT_EQ(seller["otherId"]["scheme"], "CRN");
    }
    EXPECT_EQ(sellerFromSettings({{"tenant", tenant}})["vatNumber"], "399999999900003");
    EXPECT_EQ(sellerFromSettings({{"tenant", tenant}})["address"]["region"], "Makkah");
}

TEST(InputBuilderTest, SettingsOfTheWrongTypeAreRefused)
{
    const Json bad[] = {
        {{"tenant", "x"}},
        {{"branch", 1}},
        {{"branch", {{"address", "x"}}}},
        {{"tenant", {{"nationalAddress", Json::array()}}}},
        {{"tenant", {{"legalName", 5}}}},
    };
    for (const Json& settings : bad) {
        SCOPED_TRACE(settings.dump());
        EXPECT_THROW(sellerFromSettings(settings), TypeError);
    }
}

} // namespace
