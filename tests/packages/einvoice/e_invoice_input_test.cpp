#include "einvoice/e_invoice_input.h"

#include "einvoice/errors.h"
#include "support.h"

#include <gtest/gtest.h>

#include <functional>

namespace einvoice {
namespace {

using Edit = std::function<void(InputMap&)>;

EInvoiceInput convert(const Edit& edit)
{
    InputMap m = test::sampleInputMap(2);
    edit(m);
    return EInvoiceInput::fromJson(m);
}

TEST(EInvoiceInputTest, ConvertsTheWholeTree)
{
    const EInvoiceInput in = EInvoiceInput::fromJson(test::sampleInputMap(2));
    EXPECT_EQ(in.number, "SME00010");
    EXPECT_EQ(in.icv, 10);
    EXPECT_EQ(in.seller.otherId.scheme, "CRN");
    EXPECT_EQ(in.seller.address.city, "Riyadh");
    EXPECT_EQ(in.seller.address.values().size(), 9);
    EXPECT_EQ(in.seller.address.values()[5], "Riyadh");
    ASSERT_EQ(in.lines.size(), 2);
    EXPECT_EQ(in.lines[1].id, "2");
    EXPECT_EQ(in.lines[0].quantity, "1.0000"); // texts are kept unchanged
    EXPECT_EQ(in.totals.subtotals.size(), 1);
    EXPECT_FALSE(in.buyer.has_value());
    EXPECT_TRUE(in.prepayments.isEmpty());
}

TEST(EInvoiceInputTest, FlagsAreTrueOnlyForJsonTrue)
{
    EXPECT_FALSE(convert([](InputMap&) {}).flags.exportFlag);
    const EInvoiceInput in = convert([](InputMap& m) {
        m["flags"] = {{"export", "true"}, {"nominal", true}, {"summary", 1}, {"thirdParty", nullptr}};
    });
    EXPECT_FALSE(in.flags.exportFlag);
    EXPECT_TRUE(in.flags.nominal);
    EXPECT_FALSE(in.flags.summary);
    EXPECT_FALSE(in.flags.thirdParty);
    EXPECT_FALSE(convert([](InputMap& m) { m["flags"] = "export"; }).flags.exportFlag);
}

TEST(EInvoiceInputTest, AcceptedVariants)
{
    EXPECT_EQ(convert([](InputMap& m) { m["icv"] = 7.9; }).icv, 7);
    EXPECT_FALSE(convert([](InputMap& m) { m["buyer"] = nullptr; }).buyer.has_value());
    const EInvoiceInput onlyAddress = convert([](InputMap& m) { m["buyer"] = {{"address", {{"city", "Jeddah"}}}}; });
    ASSERT_TRUE(onlyAddress.buyer.has_value());
    EXPECT_EQ(onlyAddress.buyer->address->city, "Jeddah");
    EXPECT_FALSE(onlyAddress.buyer->otherId.has_value());
    EXPECT_NO_THROW(convert([](InputMap& m) { m["fxRate"] = "3.75"; }));
    EXPECT_NO_THROW(convert([](InputMap& m) { m["lines"][0]["exemptionCode"] = "VATEX-SA-29"; }));
    const EInvoiceInput noLists = convert([](InputMap& m) {
        for (const char* k : {"prepayments", "paymentMeans", "allowances", "charges", "lines"})
            m.erase(k);
    });
    EXPECT_TRUE(noLists.lines.isEmpty());
    EXPECT_TRUE(noLists.paymentMeans.isEmpty());
    const EInvoiceInput ref = convert([](InputMap& m) { m["billingReference"] = {{"number", "INV-1"}}; });
    EXPECT_EQ(ref.billingReference->number, "INV-1");
    EXPECT_TRUE(ref.billingReference->issueDate.isEmpty());
    EXPECT_EQ(convert([](InputMap& m) { m["totals"]["payable"] = " 1.00"; }).totals.payable, " 1.00");
    EXPECT_TRUE(convert([](InputMap& m) { m["totals"]["subtotals"] = InputMap::array(); }).totals.subtotals.isEmpty());
}

TEST(EInvoiceInputTest, RejectedShapes)
{
    struct Case
    {
        const char* name;
        Edit edit;
    };
    const Case cases[] = {
        {"icv_as_text", [](InputMap& m) { m["icv"] = "7"; }},
        {"icv_missing", [](InputMap& m) { m.erase("icv"); }},
        {"icv_out_of_range", [](InputMap& m) { m["icv"] = 1e300; }},
        {"totals_missing", [](InputMap& m) { m.erase("totals"); }},
        {"subtotals_missing", [](InputMap& m) { m["totals"].erase("subtotals"); }},
        {"subtotals_null", [](InputMap& m) { m["totals"]["subtotals"] = nullptr; }},
        {"fx_rate_number", [](InputMap& m) { m["fxRate"] = 3.75; }},
        {"number_as_number", [](InputMap& m) { m["number"] = 5; }},
        {"notes_as_number", [](InputMap& m) { m["notes"] = 5; }},
        {"seller_missing", [](InputMap& m) { m.erase("seller"); }},
        {"seller_other_id_missing", [](InputMap& m) { m["seller"].erase("otherId"); }},
        {"reference_without_number", [](InputMap& m) { m["billingReference"] = {{"issueDate", "2024-01-01"}}; }},
        {"lines_not_a_list", [](InputMap& m) { m["lines"] = "x"; }},
        {"line_not_an_object", [](InputMap& m) { m["lines"][0] = 1; }},
        {"line_exemption_number", [](InputMap& m) { m["lines"][0]["exemptionReason"] = 2; }},
        {"line_price_missing", [](InputMap& m) { m["lines"][1].erase("netUnitPrice"); }},
        {"buyer_not_an_object", [](InputMap& m) { m["buyer"] = "walk-in"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(convert(c.edit), FormatError);
    }
    EXPECT_THROW(EInvoiceInput::fromJson(InputMap::array()), FormatError);
}

} // namespace
} // namespace einvoice
