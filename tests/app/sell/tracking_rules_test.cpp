/*
 * Checks the rules a cart line must pass before it can be sold, and the exact texts of the
 * refusals. checkLine looks at one line against the catalog, a given day, the online state and a
 * set of serials already sold, and returns an error or nothing. checkSerials and checkMinPrice are
 * also called directly, for the choices that checkLine does not expose here. The fixture's
 * products cover batch, serial and IMEI tracking and a product with variants.
 */
#include "sell/tracking_rules.h"

#include <gtest/gtest.h>

#include <functional>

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
    // The tests judge expiry on 2025-03-31, so "fresh" ends on that very day and "old" one day
    // earlier. rice is tracked by batch but has no batch on the device, which the offline rule
    // depends on. KNOWN-1 is in the catalog without being marked as sold.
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

    // A null productId makes a free text line. No English name is set, so English messages show
    // the Arabic one unless a test adds nameEn.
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

    // Entries of sold have the form "product|serial", so the same serial under another product is
    // a different entry.
    std::optional<QString> codeOf(const CartLine& l, bool online = true, const QSet<QString>& sold = {}) const
    {
        const auto e = checkLine(l, catalog, QStringLiteral("2025-03-31"), online, sold);
        return e ? std::optional(e->code()) : std::nullopt;
    }

    Catalog catalog;
};

// Without a batch or serials, milk and tv would fail other checks too, so the expected code shows
// that the quantity is judged first. Free text lines get the same check.
TEST_F(TrackingRules, QuantityFirst)
{
    // The cast gives the null entry the same type as the literals; with a bare nullptr the list's
    // element type could not be deduced.
    for (const char* product : {"milk", "tv", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(product ? product : "free text");
        const auto e = checkLine(line(product, "0"), catalog, "2025-03-31", true, {});
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code(), "pos.qty_positive");
        EXPECT_EQ(e->messageEn(), "The quantity of \"صنف\" must be above zero. Use «Refund» for returns.");
    }
    EXPECT_EQ(codeOf(line(nullptr, "2")), std::nullopt);
    // A product the catalog does not know has no tracking rules to break.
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
    // A batch may still be sold on its expiry date itself.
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

    // milk has batches on the device to choose from, so a batch is required online and offline.
    // For rice the device knows none; the cashier could not pick one offline, and the line passes
    // there.
    EXPECT_EQ(codeOf(line("milk"), true), QStringLiteral("pos.batch_required"));
    EXPECT_EQ(codeOf(line("milk"), false), QStringLiteral("pos.batch_required"));
    EXPECT_EQ(codeOf(line("rice"), true), QStringLiteral("pos.batch_required"));
    EXPECT_EQ(codeOf(line("rice"), false), std::nullopt);
}

TEST_F(TrackingRules, SerialCounts)
{
    CartLine l = line("tv", "2");
    // Entries are trimmed and empty ones do not count, so this is one serial for two pieces.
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
    // The last argument tells whether every piece needs its serial already. With false, 3 pieces
    // without any serial pass, but a fraction of a piece is refused all the same.
    EXPECT_EQ(checkSerials(fraction, tv, catalog, {}, false)->code(), "pos.serial_qty");
    EXPECT_FALSE(checkSerials(line("tv", "3"), tv, catalog, {}, false));

    // A whole part past 64 bits is counted as text, not as a machine number.
    CartLine huge = line("tv", "12345678901234567890");
    l.serials = {QStringLiteral("A1")};
    const auto tooMany = checkSerials(huge, tv, catalog, {}, true);
    ASSERT_TRUE(tooMany);
    EXPECT_EQ(tooMany->messageEn(), "\"صنف\" needs a serial number per piece: enter 12345678901234567890 (entered 0). Scan it from the box or type it.");
    EXPECT_FALSE(checkSerials(huge, tv, catalog, {}, false));

    CartLine phone = line("phone");
    const auto imei = checkLine(phone, catalog, "2025-03-31", true, {});
    EXPECT_EQ(imei->messageEn(), "\"صنف\" needs a IMEI per piece: enter 1 (entered 0). Scan it from the box or type it.");
}

// A serial counts as sold through either source: the status in the catalog or the set passed in.
// KNOWN-1 is not sold by the catalog, so its refusal comes from the set.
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

// The last digit of an IMEI is a Luhn check digit. For 49015420323751, doubling every second digit
// and adding up the digits gives 52, so 8 completes it to 60, while a final 9 gives 61 and fails.
// KNOWN-1 does not have this form but passes, because the catalog lists it for the phone.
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
    // Arabic-Indic digits are refused even though they spell the valid number above.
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
    // The second argument lets the price pass below the minimum.
    EXPECT_FALSE(checkMinPrice(l, true));
    l.unitPrice = Dec::parse("10");
    // The minimum is compared with the unit price before discounts: 10 passes even with 5 taken
    // off the line.
    l.discount = Dec::parse("5");
    EXPECT_FALSE(checkMinPrice(l, false));
    // A minimum that is not a number counts as no minimum.
    l.minPrice = QStringLiteral("n/a");
    l.unitPrice = Dec::parse("1");
    EXPECT_FALSE(checkMinPrice(l, false));
}

// Every refusal of the line checks, whole, in both languages: the Arabic
// text names the line by its Arabic name, the English one by its English name.
TEST_F(TrackingRules, RefusalTextsInBothLanguages)
{
    struct Case {
        const char* name;
        CartLine line;
        const char* code;
        const char* ar;
        const char* en;
    };
    // Works on its own copy of the line, gives it an English name that differs from the Arabic
    // one, and then applies the change. An empty std::function throws when called, hence the test
    // before the call.
    const auto named = [](CartLine l, const std::function<void(CartLine&)>& change = {}) {
        l.nameEn = QStringLiteral("Item");
        if (change)
            change(l);
        return l;
    };
    // Each line passes the checks that come before the one it is meant to fail. The bad IMEI has
    // one serial for one piece, so the count is right and the form is judged; the padded IMEI
    // counts as one of two.
    const Case cases[] = {
        {"quantity", named(line("milk", "0")), "pos.qty_positive",
         "كمية «صنف» لازم تكون أكبر من صفر. للإرجاع استخدم «مرتجع».",
         "The quantity of \"Item\" must be above zero. Use «Refund» for returns."},
        {"variant", named(line("shirt")), "pos.variant_required",
         "اختر المقاس أو اللون لـ«صنف» قبل البيع.",
         "Choose the size or colour of \"Item\" before selling."},
        {"expired batch", named(line("milk"), [](CartLine& l) { l.batchId = QStringLiteral("old"); }), "pos.batch_expired",
         "تشغيلة «L-0» من «صنف» انتهت صلاحيتها في 2025-03-30 — ما تنباع. اختر تشغيلة صالحة واسحب المنتهي من الرف.",
         "Batch \"L-0\" of \"Item\" expired on 2025-03-30 and cannot be sold. Choose a valid batch and take the expired stock off the shelf."},
        {"no batch", named(line("milk")), "pos.batch_required",
         "الصنف «صنف» يُتتبع بالتشغيلة: اختر التشغيلة المباعة (الأقرب انتهاءً تُقترح تلقائيًا). إذا ما ظهرت تشغيلات، حدّث المنتجات وأنت متصل.",
         "\"Item\" is batch-tracked: choose the batch sold (the earliest expiry is suggested). If no batch shows, refresh products while online."},
        {"fraction of a piece", named(line("tv", "1.5")), "pos.serial_qty",
         "«صنف» يُباع بالقطعة (رقم تسلسلي لكل قطعة) — الكمية لازم تكون رقمًا صحيحًا.",
         "\"Item\" is sold by the piece (one serial each) — the quantity must be a whole number."},
        {"IMEI count", named(line("phone", "2"), [](CartLine& l) { l.serials = {QStringLiteral(" 490154203237518 ")}; }), "pos.serial_required",
         "«صنف» يحتاج IMEI لكل قطعة: أدخل 2 (المُدخل 1). امسحه من العلبة أو اكتبه.",
         "\"Item\" needs a IMEI per piece: enter 2 (entered 1). Scan it from the box or type it."},
        {"duplicate", named(line("tv", "2"), [](CartLine& l) { l.serials = {QStringLiteral("A1"), QStringLiteral("A1")}; }), "pos.serial_duplicate",
         "الرقم «A1» مكرر في الفاتورة — لكل قطعة رقم مختلف.",
         "Serial \"A1\" is entered twice — each piece has its own number."},
        {"sold before", named(line("tv"), [](CartLine& l) { l.serials = {QStringLiteral("SOLD1")}; }), "pos.serial_sold",
         "الرقم «SOLD1» من «صنف» مُباع من قبل — القطعة الواحدة ما تنباع مرتين. تأكد من القطعة اللي بيدك أو راجع المرتجعات.",
         "Serial \"SOLD1\" of \"Item\" was already sold — one piece cannot be sold twice. Check the piece in hand or look at the returns."},
        {"bad IMEI", named(line("phone"), [](CartLine& l) { l.serials = {QStringLiteral("123")}; }), "pos.imei_invalid",
         "رقم IMEI «123» غير صحيح (15 رقمًا مع رقم تحقق). امسحه من علبة الجهاز أو اطلب *#06# على الجهاز.",
         "IMEI \"123\" is not valid (15 digits with a check digit). Scan it from the box or dial *#06# on the phone."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto e = checkLine(c.line, catalog, QStringLiteral("2025-03-31"), true, {});
        ASSERT_TRUE(e);
        EXPECT_EQ(e->code(), QString::fromUtf8(c.code));
        EXPECT_EQ(e->messageAr(), QString::fromUtf8(c.ar));
        EXPECT_EQ(e->messageEn(), QString::fromUtf8(c.en));
    }

    // The minimum price is a check of its own, so the line needs no batch here.
    CartLine cheap = named(line("milk"));
    cheap.minPrice = QStringLiteral("10");
    cheap.unitPrice = Dec::parse("9.99");
    const auto e = checkMinPrice(cheap, false);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->code(), "document.below_min_price");
    EXPECT_EQ(e->messageAr(),
              QString::fromUtf8("سعر «صنف» (9.99) أقل من الحد الأدنى 10.00. ارجع للسعر المعتمد أو اطلب من مدير صلاحيته تعديل السعر."));
    EXPECT_EQ(e->messageEn(),
              QString::fromUtf8("The price of \"Item\" (9.99) is below the minimum 10.00. Use the approved price or ask a manager allowed to override prices."));
}

TEST_F(TrackingRules, TypedTextIsShownAsTyped)
{
    CartLine l = line("phone");
    // The serial looks like a numbered placeholder. It must come out unchanged, which fails if
    // texts already inserted into the message are searched for placeholders again.
    l.serials = {QStringLiteral("{1}")};
    const auto e = checkLine(l, catalog, "2025-03-31", true, {});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->messageEn(), "IMEI \"{1}\" is not valid (15 digits with a check digit). Scan it from the box or dial "
                              "*#06# on the phone.");
}

} // namespace
} // namespace pos
