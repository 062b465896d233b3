// Catalog rows and promotions as the back office might send them. Input: a
// JSON object {"products": [...], "categories": [...], "customers": [...],
// "units": [...], "reasons": [...], "variants": [...], "batches": [...],
// "serials": [...], "promotions": [...], "branchId": "...", "cart": [...]}.
// A bad row may be refused at load with a clear error; a product that loaded
// must then sell (a refusal is fine, any other error is not), and the
// promotions pass never throws. Every product row read from its text, as the
// loader reads the store's rows, gives what the row readers give for it.
#include "core/errors.h"
#include "core/json_read.h"
#include "core/pos_error.h"
#include "sell/cart.h"
#include "sell/catalog.h"
#include "sell/catalog_build.h"
#include "sell/promo_cart.h"
#include "sell/promotion_engine.h"

#include "fuzz_input.h"
#include "fuzz_product.h"

#include <QCoreApplication>

namespace {

std::vector<pos::Json> rowsOf(const pos::Json& input, const char* key)
{
    std::vector<pos::Json> rows;
    auto it = input.find(key);
    if (it == input.end() || !it->is_array())
        return rows;
    for (const pos::Json& row : *it) {
        if (row.is_object())
            rows.push_back(row);
    }
    return rows;
}

QString textOf(const pos::Json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The product of a row's text, read as the loader reads it and as the row
// readers read the parsed row: the same product or the same refusal.
void sameFromText(const pos::Json& row, const std::optional<QString>& branchId)
{
    const QString what = QStringLiteral("a catalog row of products");
    const std::string text = row.dump();
    std::optional<QString> viaRow, viaText;
    try {
        viaRow = t1fuzz::describe(pos::Product::fromRow(pos::parseJsonObject(text, what), branchId));
    } catch (const pos::T1Error&) {
    }
    try {
        viaText = t1fuzz::describe(pos::catalog_build::productFromText(text, branchId, what));
    } catch (const pos::T1Error&) {
    }
    if (viaRow != viaText)
        t1fuzz::fail("a product row read from its text differs from the parsed row", QString::fromStdString(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<pos::Json> input = t1fuzz::json(data, size);
    if (!input || !input->is_object())
        return 0;
    pos::CatalogRows rows;
    rows.products = rowsOf(*input, "products");
    rows.categories = rowsOf(*input, "categories");
    rows.customers = rowsOf(*input, "customers");
    rows.units = rowsOf(*input, "units");
    rows.reasons = rowsOf(*input, "reasons");
    rows.variants = rowsOf(*input, "variants");
    rows.batches = rowsOf(*input, "batches");
    rows.serials = rowsOf(*input, "serials");
    rows.promotions = rowsOf(*input, "promotions");
    if (auto it = input->find("branchId"); it != input->end() && it->is_string())
        rows.branchId = QString::fromStdString(it->get<std::string>());

    for (const pos::Json& row : rows.products)
        sameFromText(row, rows.branchId);

    std::optional<pos::Catalog> catalog;
    try {
        catalog = pos::Catalog::fromRows(rows);
    } catch (const pos::T1Error&) {
        return 0;
    }

    // The promotions pass on a cart the input describes.
    pos::PromoCart promoCart;
    promoCart.branchId = rows.branchId;
    promoCart.date = QStringLiteral("2026-03-01");
    promoCart.time = QStringLiteral("12:00");
    promoCart.weekday = 0;
    // The engine sees a cart's wire forms: decimals of a size a till holds.
    auto sane = [](const QString& text) {
        const std::optional<pos::Dec> value = pos::Dec::tryParse(text);
        return value && value->abs() < pos::Dec::fromInt(1'000'000'000);
    };
    for (const pos::Json& line : rowsOf(*input, "cart")) {
        pos::PromoLine promoLine;
        promoLine.key = textOf(line, "key");
        promoLine.productId = textOf(line, "productId");
        promoLine.categoryId = textOf(line, "categoryId");
        promoLine.qty = textOf(line, "qty");
        promoLine.unitPrice = textOf(line, "unitPrice");
        if (sane(promoLine.qty) && sane(promoLine.unitPrice))
            promoCart.lines.append(promoLine);
    }
    (void)pos::applyPromotions(catalog->promotions(), promoCart);

    // At the counter: every product that loaded sells, and quantities the
    // input asks for are taken or refused (PosError), with the promotions
    // active. Nothing else may come out of a cart operation.
    pos::Cart cart;
    cart.setPromotions(catalog->promotions());
    int added = 0;
    for (const pos::Product& product : catalog->products()) {
        if (++added > 4)
            break;
        try {
            (void)cart.add(product);
        } catch (const pos::PosError&) {
        }
    }
    for (const pos::Json& wanted : rowsOf(*input, "cart")) {
        const pos::Product* product = catalog->productById(textOf(wanted, "productId"));
        const std::optional<pos::Dec> qty = pos::Dec::tryParse(textOf(wanted, "qty"));
        if (!product || !qty)
            continue;
        try {
            const pos::CartLine line = cart.add(*product);
            cart.setQuantity(line.key, *qty);
        } catch (const pos::PosError&) {
        }
    }
    (void)cart.totals();
    (void)cart.toJson();
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}
