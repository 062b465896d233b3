#include "sell/tracking_rules.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

std::vector<Json> rowsOf(const char* text)
{
    std::vector<Json> out;
    for (const auto& r : Json::parse(text))
        out.push_back(r);
    return out;
}

class TrackingRules : public ::testing::Test {
protected:
    TrackingRules()
    {
        CatalogRows rows;
        rows.products = rowsOf(R"([
            {"id":"milk","name_ar":"حليب","tracking":"batch"},
            {"id":"rice","name_ar":"رز","tracking":"batch"},
            {"id":"shirt","name_ar":"قميص","type":"variant_parent"},
            {"id":"tv","name_ar":"تلفاز","tracking":"serial"},
            {"id":"phone","name_ar":"جوال","name_en":"Phone","tracking":"imei"}])");
        rows.batches = rowsOf(R"([
            {"id":"fresh","product_id":"milk","code":"L-1","expiry_date":"2025-03-31"},
            {"id":"old","product_id":"milk","code":"L-0","expiry_date":"2025-03-30"}])");
        rows.serials = rowsOf(R"([
            {"product_id":"tv","serial":"SOLD1","status":"sold"},
            {"product_id":"phone","serial":"KNOWN-1"}])");
        catalog = Catalog::fromRows(rows);
    }

    static CartLine line(const char* productId, const char* qty = "1")
    {
        CartLine l;
        l.key = QStringLiteral("k");
        if (productId)
            l.productId = QString::fromUtf8(productId);
        l.nameAr = QStringLiteral("صنف");
        l.quantity = Dec::parse(qty);
        l.unitPrice = Dec::parse("10");
        return l;
    }

    std::optional<QString> codeOf(const CartLine& l, bool online = true, const QSet<QString>& sold = {}) const
    {
        const auto e = checkLine(l, catalog, QStringLiteral("2025-03-31"), online, sold);
        return e ? std::optional(e->code()) : std::nullopt;
    }

    Catalog catalog;
};

TEST_F(TrackingRules, QuantityFirst)
{
    for (const char* product : {"milk", "tv", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(product ? product : "free text");
        const auto e = checkLine(line(product, "0"), catalog, "2025-03-31", true, {});
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code(), "pos.qty_positive");
        EXPECT_EQ(e->messageEn(), "The quantity of \"صنف\" must be above zero. Use «Refund» for returns.");
    }
    EXPECT_EQ(codeOf(line(nullptr, "2")), std::nullopt);
    EXPECT_EQ(codeOf(line("unknown")), std::nullopt);
}

TEST_F(TrackingRules, VariantRequired)
{
    CartLine l = line("shirt");
    EXPECT_EQ(codeOf(l), QStringLiteral("pos.variant_required"));
    l.variantId = QStringLiteral("v");
    EXPECT_EQ(codeOf(l), std::nullopt);
}

TEST_F(TrackingRules, Batches)
{
    CartLine l = line("milk");
    l.batchId = QStringLiteral("fresh");
    EXPECT_EQ(codeOf(l), std::nullopt);

    l.batchId = QStringLiteral("old");
    const auto e = checkLine(l, catalog, "2025-03-31", true, {});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), "pos.batch_expired");
    EXPECT_EQ(e->messageEn(), "Batch \"L-0\" of \"صنف\" expired on 2025-03-30 and cannot be sold. Choose a valid batch "
                              "and take the expired stock off the shelf.");
    EXPECT_TRUE(e->messageAr().contains("2025-03-30"));

    // A batch the device does not know is judged by the line's own expiry.
    l.batchId = QStringLiteral("elsewhere");
    l.batchCode = QStringLiteral("X-9");
    l.batchExpiry = QStringLiteral("2025-01-01");
    EXPECT_EQ(codeOf(l), QStringLiteral("pos.batch_expired"));
    l.batchExpiry.reset();
    EXPECT_EQ(codeOf(l), std::nullopt);

    EXPECT_EQ(codeOf(line("milk"), true), QStringLiteral("pos.batch_required"));
    EXPECT_EQ(codeOf(line("milk"), false), QStringLiteral("pos.batch_required"));
    EXPECT_EQ(codeOf(line("rice"), true), QStringLiteral("pos.batch_required"));
    EXPECT_EQ(codeOf(line("rice"), false), std::nullopt);
}

TEST_F(TrackingRules, SerialCounts)
{
    CartLine l = line("tv", "2");
    l.serials = {QStringLiteral("  A1 "), QString()};
    const auto e = checkLine(l, catalog, "2025-03-31", true, {});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), "pos.serial_required");
    EXPECT_EQ(e->messageEn(), "\"صنف\" needs a serial number per piece: enter 2 (entered 1). Scan it from the box or type it.");
    EXPECT_EQ(e->messageAr(), "«صنف» يحتاج الرقم التسلسلي لكل قطعة: أدخل 2 (المُدخل 1). امسحه من العلبة أو اكتبه.");

    l.serials = {QStringLiteral("A1"), QStringLiteral("A1")};
    EXPECT_EQ(codeOf(l), QStringLiteral("pos.serial_duplicate"));

    const Product& tv = *catalog.productById("tv");
    CartLine fraction = line("tv", "1.5");
    EXPECT_EQ(checkSerials(fraction, tv, catalog, {}, false)->code(), "pos.serial_qty");
    EXPECT_FALSE(checkSerials(line("tv", "3"), tv, catalog, {}, false));

    CartLine phone = line("phone");
    const auto imei = checkLine(phone, catalog, "2025-03-31", true, {});
    EXPECT_EQ(imei->messageEn(), "\"صنف\" needs a IMEI per piece: enter 1 (entered 0). Scan it from the box or type it.");
}

TEST_F(TrackingRules, SoldSerials)
{
    CartLine l = line("tv");
    l.serials = {QStringLiteral("SOLD1")};
    EXPECT_EQ(codeOf(l), QStringLiteral("pos.serial_sold"));
    l.serials = {QStringLiteral("FRESH")};
    EXPECT_EQ(codeOf(l), std::nullopt);
    EXPECT_EQ(codeOf(l, true, {QStringLiteral("tv|FRESH")}), QStringLiteral("pos.serial_sold"));

    CartLine known = line("phone");
    known.serials = {QStringLiteral("KNOWN-1")};
    EXPECT_EQ(codeOf(known, true, {QStringLiteral("phone|KNOWN-1")}), QStringLiteral("pos.serial_sold"));
}

TEST_F(TrackingRules, ImeiForm)
{
    struct Case {
        const char* entry;
        bool passes;
    };
    const Case cases[] = {
        {"490154203237518", true}, {"490154203237519", false}, {"000000000000000", true},
        {"49015420323751", false}, {"49015420323751A", false}, {"KNOWN-1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        CartLine l = line("phone");
        l.serials = {QString::fromUtf8(c.entry)};
        EXPECT_EQ(codeOf(l), c.passes ? std::nullopt : std::optional(QStringLiteral("pos.imei_invalid")));
    }
    EXPECT_FALSE(validImei(QStringLiteral("٤٩٠١٥٤٢٠٣٢٣٧٥١٨")));
}

TEST_F(TrackingRules, MinimumPrice)
{
    CartLine l = line("milk");
    l.nameEn = QStringLiteral("Milk");
    l.minPrice = QStringLiteral("10");
    l.unitPrice = Dec::parse("9.99");
    const auto e = checkMinPrice(l, false);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), "document.below_min_price");
    EXPECT_EQ(e->messageEn(), "The price of \"Milk\" (9.99) is below the minimum 10.00. Use the approved price or ask a "
                              "manager allowed to override prices.");
    EXPECT_FALSE(checkMinPrice(l, true));
    l.unitPrice = Dec::parse("10");
    l.discount = Dec::parse("5");
    EXPECT_FALSE(checkMinPrice(l, false));
    l.minPrice = QStringLiteral("n/a");
    l.unitPrice = Dec::parse("1");
    EXPECT_FALSE(checkMinPrice(l, false));
}

TEST_F(TrackingRules, TypedTextIsShownAsTyped)
{
    CartLine l = line("phone");
    l.serials = {QStringLiteral("{1}")};
    const auto e = checkLine(l, catalog, "2025-03-31", true, {});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->messageEn(), "IMEI \"{1}\" is not valid (15 digits with a check digit). Scan it from the box or dial "
                              "*#06# on the phone.");
}

} // namespace
} // namespace pos
