/*
 * Checks the short notes shown for a cart line: which ones appear, in what order and with what
 * wording. Lines are built by hand and handed straight to lineNotes without going through the
 * cart. Every case is compared as a whole list in English and then in Arabic, so a missing, extra
 * or misplaced note fails.
 */
#include "retail/line_dialogs.h"

#include "retail_fixture.h"

using namespace pos;
using namespace pos::test;

namespace {

class LineNotesTest : public RetailFixture {};

// Fills in only the key, product id and Arabic name, then lets the case set what it is about. The
// "plain" case leaves it at that and expects no notes.
CartLine lineWith(const std::function<void(CartLine&)>& set)
{
    CartLine line;
    line.key = QStringLiteral("k");
    line.productId = QStringLiteral("p");
    line.nameAr = QStringLiteral("صنف");
    set(line);
    return line;
}

} // namespace

TEST_F(LineNotesTest, BadgesInDisplayOrder)
{
    struct Case {
        const char* name;
        CartLine line;
        QStringList english;
        QStringList arabic;
    };
    const Case cases[] = {
        {"plain", lineWith([](CartLine&) {}), {}, {}},
        {"bundle_weighed_variant_unit",
         lineWith([](CartLine& l) {
             // Four notes at once fix their order: product type, weighed, variant, unit. The
             // variant and unit labels are data of the line and stay the same in both languages.
             l.productType = QStringLiteral("recipe");
             l.weighed = true;
             l.variantLabel = QStringLiteral("Red / M");
             l.unitLabel = QStringLiteral("كرتون");
         }),
         {QStringLiteral("Bundle"), QStringLiteral("Weighed"), QStringLiteral("Red / M"), QStringLiteral("كرتون")},
         {QStringLiteral("مركّب"), QStringLiteral("وزن · باركود الوزن أو الميزان"), QStringLiteral("Red / M"),
          QStringLiteral("كرتون")}},
        {"service", lineWith([](CartLine& l) { l.productType = QStringLiteral("service"); }), {QStringLiteral("Service")},
         {QStringLiteral("خدمة")}},
        {"batch_with_expiry",
         lineWith([](CartLine& l) {
             l.batchCode = QStringLiteral("M-7");
             l.batchExpiry = QStringLiteral("2026-03-01");
         }),
         {QStringLiteral("Batch M-7 · exp. 2026-03-01")},
         {QStringLiteral("تشغيلة M-7 · ينتهي 2026-03-01")}},
        {"batch_without_expiry", lineWith([](CartLine& l) { l.batchCode = QStringLiteral("M-8"); }),
         {QStringLiteral("Batch M-8")}, {QStringLiteral("تشغيلة M-8")}},
        {"imei_partly_entered",
         lineWith([](CartLine& l) {
             // The counter is serials entered over quantity, so one number for three pieces reads
             // 1/3.
             l.tracking = QStringLiteral("imei");
             l.quantity = Dec::fromInt(3);
             l.serials = {QStringLiteral("1")};
         }),
         {QStringLiteral("IMEI 1/3")}, {QStringLiteral("IMEI 1/3")}},
        {"serial_of_fractional_quantity",
         lineWith([](CartLine& l) {
             l.tracking = QStringLiteral("serial");
             // The fraction is cut off, not rounded: 2.7 pieces call for 2 serials, where rounding
             // would give 3.
             l.quantity = Dec::parse("2.7");
         }),
         {QStringLiteral("Serial 0/2")}, {QStringLiteral("تسلسلي 0/2")}},
        {"discount", lineWith([](CartLine& l) { l.discount = Dec::parse("1234.5"); }), {QStringLiteral("Discount 1,234.50")},
         {QStringLiteral("خصم 1,234.50")}},
        {"two_promotions",
         lineWith([](CartLine& l) {
             // Promotion names share one note with the total amount. Only the separator between
             // the names depends on the language, with an Arabic comma in Arabic.
             l.promo = Dec::parse("7.25");
             l.promoNames = {QStringLiteral("Summer"), QStringLiteral("2+1")};
         }),
         {QStringLiteral("Summer, 2+1 −7.25")}, {QStringLiteral("Summer، 2+1 −7.25")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, because the previous one ended in Arabic.
        setLanguage(QStringLiteral("en"));
        EXPECT_EQ(lineNotes(screen, c.line), c.english);
        setLanguage(QStringLiteral("ar"));
        EXPECT_EQ(lineNotes(screen, c.line), c.arabic);
    }
}
