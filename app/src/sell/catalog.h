#pragma once

#include "core/dec.h"
#include "core/json.h"
#include "sell/batch.h"
#include "sell/category.h"
#include "sell/customer.h"
#include "sell/product.h"
#include "sell/reason.h"
#include "sell/retail_price_list.h"
#include "sell/scan_hit.h"
#include "sell/serial_row.h"
#include "sell/variant.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pos {

// The Arabic and (optional) English name of a unit.
struct UnitName {
    QString ar;
    std::optional<QString> en;
};

// A store row the catalog left out because the till could not sell by it:
// its scope ("products", "variants"), its id and what is wrong with it.
struct RefusedRow {
    QString scope;
    QString id;
    QString reason;

    bool operator==(const RefusedRow&) const = default;
};

// The parts a catalog is made of, as records.
struct CatalogParts {
    QList<Product> products;
    QList<Category> categories;
    QList<Customer> customers;
    QHash<QString, UnitName> units;
    QList<Reason> reasons;
    QList<Variant> variants;
    QList<Batch> batches;
    QList<SerialRow> serials;
    std::vector<Json> promotions;
    QList<RetailPriceList> priceLists;
    std::optional<QString> branchId;
    QList<RefusedRow> refused;
};

// The decoded JSON objects of the store's catalog scopes of the same names.
struct CatalogRows {
    std::vector<Json> products;
    std::vector<Json> categories;
    std::vector<Json> customers;
    std::vector<Json> units;
    std::vector<Json> reasons;
    std::vector<Json> variants;
    std::vector<Json> batches;
    std::vector<Json> serials;
    std::vector<Json> promotions;
    std::optional<QString> branchId;
};

// Reads all rows of the store scope "price_lists".
using PriceListLoader = std::function<std::vector<Json>()>;

// The till's in-memory catalog: the products sellable in the branch with their
// variants, batches and serials, customers, categories, units, reasons and
// active promotions, with the indexes that make a scan or a search instant.
// Never changed once built; copies are cheap and share everything,
// including the price lists parsed on first need.
//
// A catalog is built whole from the store's rows, or patched from another:
// then the products that did not change are shared with that one (a large
// shop's products are most of the till's memory, and holding them twice
// while a pull's few changes are built would double it), and only the
// changed products and the other, smaller scopes are built anew.
class Catalog {
public:
    // The empty catalog.
    Catalog();
    // Keeps the lists as given and builds the indexes; products and customers
    // are expected in catalog order.
    explicit Catalog(CatalogParts parts);

    // Builds the records from store rows: drops what is not sold in the
    // branch, archived or inactive, sorts products and customers by Arabic
    // name and categories by sort then name, and keeps only categories in use.
    // A product whose price, tax rate or unit factor is not a decimal, or
    // that is zero-rated, exempt or out of scope without an exemption code,
    // and a variant whose own price is not a decimal, are left out and listed in
    // refusedRows() (and logged), so the rest of the catalog loads and no such
    // row fails a sale at the counter.
    static Catalog fromRows(const CatalogRows& rows);
    // The catalog that stands until the first load: nothing in it.
    static const Catalog& empty();

    bool isEmpty() const;
    // The number of products; products().size() without listing them.
    qsizetype productCount() const;
    // Whether the two are copies of one catalog (the same build).
    bool sameAs(const Catalog& other) const;
    // A number of this build, unlike any other catalog's of the process.
    quint64 serial() const;

    // This catalog with the product rows of `ids` taken anew: `products` are
    // the sellable products read from the stored rows of those ids (an id
    // without one is no longer sold), `refused` the rows of them left out;
    // the other scopes are built whole from `rest` (its products are not
    // read), as fromRows builds them. The products of other ids are this
    // catalog's own records, shared. `ids` must hold patchedIds(): a patch
    // of a patch starts again from the catalog whose products they share.
    // Products of equal Arabic names keep the order of their ids, as the
    // store lists its rows.
    Catalog patched(const QSet<QString>& ids, QList<Product> products, QList<RefusedRow> refused,
                    const CatalogRows& rest) const;
    // The product ids whose records this catalog holds apart from the
    // catalog it shares its products with: none for a catalog built whole.
    QSet<QString> patchedIds() const;
    // How many products that shared catalog holds (this one's own count when
    // it was built whole).
    qsizetype sharedProductCount() const;

    const std::vector<Json>& promotions() const;
    const QList<RetailPriceList>& priceLists() const;
    const std::optional<QString>& branchId() const;
    // Listed on first need for a patched catalog, and kept: callers that only
    // count or compare catalogs use productCount() and sameAs().
    const QList<Product>& products() const;
    const QList<Category>& categories() const;
    const QList<Customer>& customers() const;
    // The rows fromRows left out, in row order (for a patched catalog: the
    // shared products' first, then the changed products', then the variants).
    const QList<RefusedRow>& refusedRows() const;
    const QHash<QString, UnitName>& units() const;
    const QList<Reason>& reasons() const;

    const Product* productById(const QString& id) const;
    const Variant* variantById(const QString& id) const;

    // Products whose Arabic or English name contains the query, whose SKU or
    // one of whose barcodes starts with it (names and SKU case-blind), in
    // catalog order, at most limit of them; an empty query lists everything
    // (of the category when one is given).
    QList<Product> search(const QString& query, const std::optional<QString>& categoryId = std::nullopt,
                          int limit = 200) const;

    // What a scanned code stands for: a barcode, a weight label, a variant SKU
    // or a product SKU, in that order; none for an unknown or blank code.
    std::optional<ScanHit> lookup(const QString& code) const;

    std::optional<QString> unitName(const std::optional<QString>& unitId, bool ar) const;

    // A product's batches in expiry order, undated ones last.
    QList<Batch> batchesOf(const QString& productId) const;
    // First expiry, first out: the earliest batch not expired on the date.
    std::optional<Batch> fefo(const QString& productId, const QString& date) const;

    QList<Variant> variantsOf(const QString& productId) const;
    bool needsVariant(const Product& product) const;

    std::optional<SerialRow> serialOf(const QString& productId, const QString& code) const;

    // At most 50 customers matching by name or code, or by phone digits when
    // the query holds at least 3 digits.
    QList<Customer> searchCustomers(const QString& query) const;

    // The unit price of a product for the customer on the date: the best price
    // list's price, else the variant's own price, else the product's price for
    // the unit. None for a product this catalog does not hold. The loader is
    // called at most once per catalog, on the first question that needs it.
    std::optional<Dec> priceOf(const QString& productId, const std::optional<Customer>& customer,
                               const QString& date, const PriceListLoader& loader, const Dec& quantity,
                               const std::optional<QString>& unitId,
                               const std::optional<QString>& variantId) const;

private:
    struct Data;
    struct PriceListCache;
    struct Patch;
    struct Matcher;
    struct BarcodeHit;

    const QList<RetailPriceList>& listsFor(const PriceListLoader& loader) const;
    const Product* productWithSku(const QString& lowerSku) const;
    std::optional<BarcodeHit> barcode(const QString& code) const;

    // The catalog's own products, or for a patched one the changed products,
    // with the indexes of them and every other scope.
    std::shared_ptr<const Data> d;
    std::shared_ptr<PriceListCache> m_cache;
    // For a patched catalog, the shared products and where the changed ones
    // go among them; none for a catalog built whole.
    std::shared_ptr<const Patch> m_patch;
};

} // namespace pos
