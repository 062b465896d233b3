// The demo shop's catalog: a few categories and products a person can ring
// up on a demo till, two of them sold by weight (scale labels 2 + the
// five-digit SKU + grams).

#include "fake_back_office_state.h"

namespace pos::test {

namespace {

using Json = nlohmann::ordered_json;

// One row of the table below, whose entries are given in this order; a field added in the middle
// shifts every row.
struct DemoProduct {
    const char* id;
    const char* sku;
    const char* barcode; // empty: none
    const char* nameAr;
    const char* nameEn;
    const char* category;
    // Kept as text, so "1.50" reaches the catalog with its two decimals and no floating-point
    // rounding.
    const char* price;
    bool weighted;
};

// The two weighed products have no barcode, since their label is built from the SKU: one for
// tomatoes starts with 210001. Their SKUs must therefore keep five digits.
const DemoProduct kProducts[] = {
    {"p-water", "W330", "6281007000014", "مياه معدنية 330 مل", "Mineral water 330 ml", "c-drinks", "1.50", false},
    {"p-juice", "J1000", "6281007000021", "عصير برتقال 1 لتر", "Orange juice 1 L", "c-drinks", "7.25", false},
    {"p-coffee", "C250", "6281007000038", "قهوة عربية 250 غ", "Arabic coffee 250 g", "c-drinks", "32.00", false},
    {"p-bread", "B001", "6281007000045", "خبز بر", "Brown bread", "c-bakery", "3.00", false},
    {"p-croissant", "B002", "6281007000052", "كرواسون زبدة", "Butter croissant", "c-bakery", "5.50", false},
    {"p-dates", "D1000", "6281007000069", "تمر سكري 1 كغ", "Sukkari dates 1 kg", "c-produce", "45.00", false},
    {"p-tomato", "10001", "", "طماطم", "Tomatoes", "c-produce", "6.00", true},
    {"p-banana", "10002", "", "موز", "Bananas", "c-produce", "7.50", true},
};

} // namespace

// Puts the units and categories first, then the products that name them by id. An id changed in
// one place has to be changed in the other, as nothing here checks the links. The rows name no
// branch; seedDemoRestaurant adds the shop's branch to them later if it is run.
void FakeBackOfficeState::seedDemoCatalog(const QString& receiptPrinter)
{
    sync.putRow("units", Json{{"id", "u-piece"}, {"name_ar", "حبة"}, {"name_en", "piece"}});
    sync.putRow("units", Json{{"id", "u-kg"}, {"name_ar", "كغ"}, {"name_en", "kg"}});
    sync.putRow("categories", Json{{"id", "c-drinks"}, {"name_ar", "مشروبات"}, {"name_en", "Drinks"}, {"sort", 1}});
    sync.putRow("categories", Json{{"id", "c-bakery"}, {"name_ar", "مخبوزات"}, {"name_en", "Bakery"}, {"sort", 2}});
    sync.putRow("categories",
                Json{{"id", "c-produce"}, {"name_ar", "خضار وفواكه وتمور"}, {"name_en", "Produce and dates"}, {"sort", 3}});
    // The weighted flag also picks the base unit: tomatoes at 6.00 are priced in kilograms, bread
    // at 3.00 by the piece.
    for (const DemoProduct& p : kProducts) {
        Json row{{"id", p.id},
                 {"sku", p.sku},
                 {"name_ar", p.nameAr},
                 {"name_en", p.nameEn},
                 {"type", "stocked"},
                 {"tracking", "none"},
                 {"is_weighted", p.weighted},
                 {"base_unit_id", p.weighted ? "u-kg" : "u-piece"},
                 {"category_id", p.category},
                 {"sale_price", p.price},
                 {"barcodes", Json::array()}};
        // Tests the first character, so an empty string leaves "barcodes" as an empty array rather
        // than holding an empty code.
        if (*p.barcode)
            row["barcodes"].push_back(Json{{"code", p.barcode}});
        sync.putRow("products", row);
    }
    // Without an address the extra settings are left untouched. With one, the whole "device" entry
    // is replaced, including anything a test put there before.
    if (!receiptPrinter.isEmpty()) {
        extraSettings["device"] = Json{
            {"settings",
             Json{{"printers", Json::array({Json{{"role", "receipt"},
                                                 {"kind", "network"},
                                                 {"address", receiptPrinter.toStdString()},
                                                 {"width", "80"}}})}}}};
    }
}

} // namespace pos::test
