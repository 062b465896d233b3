#include "sell/catalog.h"

#include "sell/catalog_build.h"

#include "core/parallel_for.h"
#include "core/weight_barcode.h"
#include "core/json_read.h"

#include <QSet>

#include <algorithm>
#include <functional>
#include <iterator>
#include <cstring>
#include <string>
#include <string_view>

namespace pos {

namespace {

using catalog_build::kParallelMinimum;

// Between the names of one product and after them in the search text; a
// query holding either is searched the slow way.
constexpr char16_t kNameSeparator = u'\x1';
constexpr char16_t kProductEnd = u'\x0';

void appendText(std::u16string& out, const QString& text)
{
    out.append(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

// A SKU or barcode inside the prefix text; a product's keys follow each
// other, in product order.
struct PrefixKey {
    quint32 offset;
    quint32 length;
};

void addPrefixKey(std::u16string& text, std::vector<PrefixKey>& keys, const QString& key)
{
    keys.push_back({quint32(text.size()), quint32(key.size())});
    appendText(text, key);
}

struct CustomerKeys {
    QString nameAr;
    std::optional<QString> nameEn;
    QString code;
    QString phoneDigits;
};

// A barcode's product and which of the product's codes it is (for its unit
// and variant): two numbers, where copies of those texts would make each of
// a large catalog's index entries several times larger and slower to build.
struct BarcodeTarget {
    qsizetype product;
    qsizetype entry;
};

QString digitsOf(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c);
    }
    return out;
}

// The first eight code units of a name as two numbers that order like the
// text: most comparisons of a sort are settled without reading the names.
struct NameKey {
    quint64 high = 0;
    quint64 low = 0;
    qsizetype index = 0;

    static NameKey of(const QString& name, qsizetype index)
    {
        NameKey key;
        key.index = index;
        const char16_t* units = reinterpret_cast<const char16_t*>(name.utf16());
        for (qsizetype i = 0; i < 8; ++i) {
            const quint64 unit = i < name.size() ? quint64(units[i]) : 0;
            (i < 4 ? key.high : key.low) |= unit << (16 * (3 - (i % 4)));
        }
        return key;
    }
};

// Text order of code units: a strict weak order, so the sort is well defined;
// stability keeps the given order among equal names. Indices are sorted
// rather than the records, which are large to move, and the keys sit side by
// side. The records are moved out of where the pointers point.
//
// On a large list each run of items has its keys made and sorted on a thread
// of its own, and the sorted runs are then merged in order: a merge takes
// the earlier run's item first on a tie, so the result is that of one stable
// sort.
template <typename T>
QList<T> sortedByNameAr(const std::vector<T*>& items)
{
    const auto less = [&items](const NameKey& a, const NameKey& b) {
        if (a.high != b.high)
            return a.high < b.high;
        if (a.low != b.low)
            return a.low < b.low;
        return items[size_t(a.index)]->nameAr < items[size_t(b.index)]->nameAr;
    };
    std::vector<NameKey> order(items.size());
    std::vector<std::pair<size_t, size_t>> runs(static_cast<size_t>(parallelWorkers()));
    parallelFor(items.size(), kParallelMinimum, [&](size_t range, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            order[i] = NameKey::of(items[i]->nameAr, qsizetype(i));
        std::stable_sort(order.begin() + qsizetype(begin), order.begin() + qsizetype(end), less);
        runs[range] = {begin, end};
    });
    for (const auto& [begin, end] : runs) {
        if (begin > 0 && begin < end)
            std::inplace_merge(order.begin(), order.begin() + qsizetype(begin), order.begin() + qsizetype(end), less);
    }
    QList<T> sorted;
    sorted.reserve(qsizetype(items.size()));
    for (const NameKey& key : order)
        sorted.append(std::move(*items[size_t(key.index)]));
    return sorted;
}

} // namespace

struct Catalog::Data {
    CatalogParts parts;
    QHash<QString, qsizetype> productsById;
    QHash<QString, BarcodeTarget> byBarcode;
    QHash<QString, qsizetype> bySku;
    QHash<QString, qsizetype> variantsById;
    QHash<QString, qsizetype> variantsBySku;
    QHash<QString, QList<Variant>> variantsByProduct;
    QHash<QString, QList<Batch>> batchesByProduct;
    QHash<QString, QList<SerialRow>> serialsByProduct;
    // Every product's lower-cased Arabic and English names, separated, in
    // catalog order: a search scans this one text instead of 50,000 strings.
    std::u16string searchText;
    std::vector<size_t> searchStart;
    // Lower-cased SKUs and barcodes (as stored) laid end to end, each with its
    // product: a prefix test walks this one text, not each product's strings.
    std::u16string prefixText;
    std::vector<PrefixKey> prefixKeys;
    // Product i's keys are prefixKeys[prefixStart[i]] up to prefixStart[i + 1].
    std::vector<quint32> prefixStart;
    // Each product's category as a small number, for the category filter.
    std::vector<int> productCategory;
    QHash<QString, int> categoryNumbers;
    std::vector<CustomerKeys> customerKeys;
};

struct Catalog::PriceListCache {
    bool loaded = false;
    QList<RetailPriceList> lists;
};

Catalog::Catalog()
    : Catalog(CatalogParts{})
{
}

Catalog::Catalog(CatalogParts parts)
    : m_cache(std::make_shared<PriceListCache>())
{
    auto data = std::make_shared<Data>();
    data->parts = std::move(parts);
    Data& x = *data;
    const auto& products = x.parts.products;

    // Sized up front: growing these tables one insert at a time rehashes and
    // copies them again and again on a large catalog.
    qsizetype barcodeCount = 0;
    size_t nameLength = 0;
    size_t keyLength = 0;
    for (const Product& p : products) {
        barcodeCount += p.barcodes.size();
        nameLength += size_t(p.nameAr.size() + p.nameEn.value_or(QString()).size()) + 2;
        keyLength += size_t(p.sku.size());
        for (const auto& entry : p.barcodes)
            keyLength += size_t(entry.code.size());
    }
    // Independent indexes, each built whole by one hand: on a large catalog
    // they are built side by side.
    auto buildIds = [&x, &products] {
        x.productsById.reserve(products.size());
        for (qsizetype i = 0; i < products.size(); ++i)
            x.productsById.insert(products[i].id, i);
    };
    auto buildBarcodes = [&x, &products, barcodeCount] {
        x.byBarcode.reserve(barcodeCount);
        for (qsizetype i = 0; i < products.size(); ++i) {
            const QList<BarcodeEntry>& entries = products[i].barcodes;
            for (qsizetype e = 0; e < entries.size(); ++e)
                x.byBarcode.insert(entries[e].code, {i, e});
        }
    };
    auto buildSkus = [&x, &products] {
        x.bySku.reserve(products.size());
        for (qsizetype i = 0; i < products.size(); ++i)
            x.bySku.insert(products[i].sku.toLower(), i);
    };
    auto buildNames = [&x, &products, nameLength] {
        x.searchStart.reserve(static_cast<size_t>(products.size()));
        x.searchText.reserve(nameLength);
        for (const Product& p : products) {
            x.searchStart.push_back(x.searchText.size());
            appendText(x.searchText, p.nameAr.toLower());
            x.searchText += kNameSeparator;
            if (p.nameEn)
                appendText(x.searchText, p.nameEn->toLower());
            x.searchText += kProductEnd;
        }
    };
    auto buildPrefixes = [&x, &products, barcodeCount, keyLength] {
        x.prefixText.reserve(keyLength);
        x.prefixKeys.reserve(static_cast<size_t>(products.size() + barcodeCount));
        x.prefixStart.reserve(static_cast<size_t>(products.size()) + 1);
        for (const Product& p : products) {
            x.prefixStart.push_back(quint32(x.prefixKeys.size()));
            addPrefixKey(x.prefixText, x.prefixKeys, p.sku.toLower());
            for (const auto& entry : p.barcodes)
                addPrefixKey(x.prefixText, x.prefixKeys, entry.code);
        }
        x.prefixStart.push_back(quint32(x.prefixKeys.size()));
    };
    auto buildCategories = [&x, &products] {
        x.productCategory.reserve(static_cast<size_t>(products.size()));
        for (const Product& p : products) {
            int category = -1;
            if (p.categoryId) {
                auto it = x.categoryNumbers.find(*p.categoryId);
                if (it == x.categoryNumbers.end())
                    it = x.categoryNumbers.insert(*p.categoryId, int(x.categoryNumbers.size()));
                category = *it;
            }
            x.productCategory.push_back(category);
        }
    };
    const std::function<void()> builds[] = {buildIds, buildBarcodes, buildSkus, buildNames, buildPrefixes, buildCategories};
    if (size_t(products.size()) >= kParallelMinimum) {
        parallelFor(std::size(builds), 1, [&builds](size_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                builds[i]();
        });
    } else {
        for (const auto& build : builds)
            build();
    }

    const auto& variants = x.parts.variants;
    for (qsizetype i = 0; i < variants.size(); ++i) {
        const Variant& v = variants[i];
        x.variantsByProduct[v.productId].append(v);
        x.variantsById.insert(v.id, i);
        if (!v.sku.isEmpty())
            x.variantsBySku.insert(v.sku.toLower(), i);
    }

    for (const auto& b : x.parts.batches)
        x.batchesByProduct[b.productId].append(b);
    const QString noExpiry = QStringLiteral("9999-12-31");
    for (auto& list : x.batchesByProduct) {
        std::stable_sort(list.begin(), list.end(), [&](const Batch& a, const Batch& b) {
            return a.expiry.value_or(noExpiry) < b.expiry.value_or(noExpiry);
        });
    }

    for (const auto& s : x.parts.serials)
        x.serialsByProduct[s.productId].append(s);

    x.customerKeys.reserve(static_cast<size_t>(x.parts.customers.size()));
    for (const auto& c : x.parts.customers) {
        x.customerKeys.push_back({c.nameAr.toLower(), c.nameEn ? std::optional(c.nameEn->toLower()) : std::nullopt,
                                  c.code.toLower(), digitsOf(c.phone.value_or(QString()))});
    }

    d = std::move(data);
}

Catalog Catalog::fromRows(const CatalogRows& rows)
{
    // Rows are read on a few threads, each run into its own list; joined in
    // row order (refusals included), the result is the same as one pass.
    std::vector<catalog_build::ProductRun> runs(static_cast<size_t>(parallelWorkers()));
    parallelFor(rows.products.size(), kParallelMinimum, [&](size_t range, size_t begin, size_t end) {
        catalog_build::ProductRun& run = runs[range];
        run.products.reserve(qsizetype(end - begin));
        for (size_t i = begin; i < end; ++i)
            run.add(Product::fromRow(rows.products[i], rows.branchId));
    });
    return catalog_build::assemble(std::move(runs), rows);
}

void catalog_build::ProductRun::add(std::optional<Product> product)
{
    if (!product)
        return;
    // Both readers of product rows end here, so both refuse the same rows.
    if (auto bad = product->badNumber()) {
        refused.append({product->id, std::move(*bad)});
        return;
    }
    if (auto missing = product->missingExemption()) {
        refused.append({product->id, std::move(*missing)});
        return;
    }
    Product& p = *product;
    share(p.type);
    share(p.tracking);
    share(p.baseUnitId);
    share(p.categoryId);
    share(p.salePrice);
    share(p.minSalePrice);
    for (BarcodeEntry& entry : p.barcodes) {
        share(entry.unitId);
        share(entry.variantId);
    }
    for (ProductUnit& unit : p.units) {
        share(unit.unitId);
        share(unit.factor);
        share(unit.salePrice);
    }
    const qsizetype tax = m_taxes.indexOf(p.tax);
    if (tax >= 0)
        p.tax = m_taxes[tax];
    else if (m_taxes.size() < 16)
        m_taxes.append(p.tax);
    if (p.categoryId)
        categories.insert(*p.categoryId);
    products.append(std::move(p));
}

void catalog_build::ProductRun::share(QString& text)
{
    if (text.isEmpty())
        return;
    const auto known = m_texts.constFind(text);
    if (known != m_texts.constEnd())
        text = *known;
    else
        m_texts.insert(text);
}

void catalog_build::ProductRun::share(std::optional<QString>& text)
{
    if (text)
        share(*text);
}

Catalog catalog_build::assemble(std::vector<ProductRun> runs, const CatalogRows& rows)
{
    CatalogParts parts;
    parts.branchId = rows.branchId;

    const auto refuse = [&parts](const char* scope, const QString& id, const QString& reason) {
        qWarning("catalog: %s row \"%s\" left out: %s", scope, qUtf8Printable(id), qUtf8Printable(reason));
        parts.refused.append({QString::fromLatin1(scope), id, reason});
    };

    std::vector<Product*> products;
    size_t count = 0;
    for (const ProductRun& run : runs)
        count += size_t(run.products.size());
    products.reserve(count);
    for (ProductRun& run : runs) {
        for (const auto& [id, reason] : run.refused)
            refuse("products", id, reason);
        for (Product& p : run.products)
            products.push_back(&p);
    }
    parts.products = sortedByNameAr(products);
    products = {};
    QSet<QString> usedCategories;
    for (const ProductRun& run : runs)
        usedCategories.unite(run.categories);
    runs = {};

    for (const auto& row : rows.categories) {
        if (!rows::field(row, "archived_at").is_null() || !usedCategories.contains(rows::textAt(row, "id")))
            continue;
        parts.categories.append(Category::fromRow(row));
    }
    std::stable_sort(parts.categories.begin(), parts.categories.end(), [](const Category& a, const Category& b) {
        if (a.sort != b.sort)
            return a.sort < b.sort;
        return a.nameAr < b.nameAr;
    });

    QList<Customer> customers;
    for (const auto& row : rows.customers) {
        if (auto c = Customer::fromRow(row))
            customers.append(std::move(*c));
    }
    std::vector<Customer*> customerOrder;
    customerOrder.reserve(size_t(customers.size()));
    for (Customer& c : customers)
        customerOrder.push_back(&c);
    parts.customers = sortedByNameAr(customerOrder);

    for (const auto& row : rows.units)
        parts.units.insert(rows::textAt(row, "id"), {rows::textAt(row, "name_ar"), rows::optionalTextAt(row, "name_en")});

    for (const auto& row : rows.reasons) {
        if (rows::field(row, "archived_at").is_null())
            parts.reasons.append(Reason::fromRow(row));
    }

    for (const auto& row : rows.variants) {
        auto v = Variant::fromRow(row);
        if (!v)
            continue;
        if (v->salePrice && !Dec::tryParse(*v->salePrice)) {
            refuse("variants", v->id, QStringLiteral("sale_price: ") + *v->salePrice);
            continue;
        }
        parts.variants.append(std::move(*v));
    }
    for (const auto& row : rows.batches)
        parts.batches.append(Batch::fromRow(row));
    for (const auto& row : rows.serials)
        parts.serials.append(SerialRow::fromRow(row));

    for (const auto& row : rows.promotions) {
        if (!rows::isFalse(rows::field(row, "active")) && rows::field(row, "archived_at").is_null())
            parts.promotions.push_back(row);
    }

    return Catalog(std::move(parts));
}

const Catalog& Catalog::empty()
{
    static const Catalog none;
    return none;
}

bool Catalog::isEmpty() const { return d->parts.products.isEmpty(); }
const std::vector<Json>& Catalog::promotions() const { return d->parts.promotions; }
const QList<RetailPriceList>& Catalog::priceLists() const { return d->parts.priceLists; }
const std::optional<QString>& Catalog::branchId() const { return d->parts.branchId; }
const QList<Product>& Catalog::products() const { return d->parts.products; }
const QList<Category>& Catalog::categories() const { return d->parts.categories; }
const QList<Customer>& Catalog::customers() const { return d->parts.customers; }
const QList<RefusedRow>& Catalog::refusedRows() const { return d->parts.refused; }
const QHash<QString, UnitName>& Catalog::units() const { return d->parts.units; }
const QList<Reason>& Catalog::reasons() const { return d->parts.reasons; }

const Product* Catalog::productById(const QString& id) const
{
    const auto it = d->productsById.constFind(id);
    return it == d->productsById.cend() ? nullptr : &d->parts.products[*it];
}

const Variant* Catalog::variantById(const QString& id) const
{
    const auto it = d->variantsById.constFind(id);
    return it == d->variantsById.cend() ? nullptr : &d->parts.variants[*it];
}

QList<Product> Catalog::search(const QString& query, const std::optional<QString>& categoryId, int limit) const
{
    const auto& products = d->parts.products;
    const QString q = query.trimmed().toLower();
    const std::u16string needle = q.toStdU16String();
    const size_t count = size_t(products.size());

    int wantedCategory = -1;
    if (categoryId) {
        const auto it = d->categoryNumbers.constFind(*categoryId);
        if (it == d->categoryNumbers.cend())
            return {};
        wantedCategory = *it;
    }

    // A SKU or barcode of product i starts with the query.
    const char16_t* prefixText = d->prefixText.data();
    auto prefixHit = [&](size_t i) {
        for (quint32 k = d->prefixStart[i]; k < d->prefixStart[i + 1]; ++k) {
            const PrefixKey& key = d->prefixKeys[k];
            if (key.length >= needle.size()
                && std::memcmp(prefixText + key.offset, needle.data(), needle.size() * sizeof(char16_t)) == 0)
                return true;
        }
        return false;
    };

    // The next product whose names hold the query, found ahead of the walk.
    const std::u16string_view text(d->searchText);
    const bool scanText = needle.find(kNameSeparator) == std::u16string::npos
        && needle.find(kProductEnd) == std::u16string::npos;
    qsizetype nextNameHit = -1;
    auto findNameHit = [&](qsizetype from) {
        const size_t at = text.find(needle, d->searchStart[size_t(from)]);
        nextNameHit = at == std::u16string_view::npos
            ? qsizetype(count)
            : qsizetype(std::upper_bound(d->searchStart.begin(), d->searchStart.end(), at) - d->searchStart.begin()) - 1;
    };

    QList<Product> out;
    for (qsizetype i = 0; i < qsizetype(count) && out.size() < limit; ++i) {
        if (categoryId && d->productCategory[size_t(i)] != wantedCategory)
            continue;
        bool match = needle.empty() || prefixHit(size_t(i));
        if (!match) {
            if (scanText) {
                if (nextNameHit < i)
                    findNameHit(i);
                match = nextNameHit == i;
            } else {
                const Product& p = products[i];
                match = p.nameAr.toLower().contains(q) || (p.nameEn && p.nameEn->toLower().contains(q));
            }
        }
        if (match)
            out.append(products[i]);
    }
    return out;
}

std::optional<ScanHit> Catalog::lookup(const QString& code) const
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return std::nullopt;
    const auto& products = d->parts.products;

    if (const auto it = d->byBarcode.constFind(c); it != d->byBarcode.cend()) {
        const Product& product = products[it->product];
        const BarcodeEntry& entry = product.barcodes[it->entry];
        return ScanHit{product, entry.unitId, entry.variantId, std::nullopt, std::nullopt, false};
    }

    if (const auto label = parseWeightBarcode(c)) {
        const QString item = label->itemCode;
        qsizetype cut = 0;
        while (cut < item.size() && item[cut] == QLatin1Char('0'))
            ++cut;
        const QString item0 = item.mid(cut);
        std::optional<qsizetype> found;
        for (const QString& sku : {item.toLower(), item0.toLower()}) {
            if (!found) {
                if (const auto it = d->bySku.constFind(sku); it != d->bySku.cend())
                    found = *it;
            }
        }
        for (const QString& barcode : {item, item0}) {
            if (!found) {
                if (const auto it = d->byBarcode.constFind(barcode); it != d->byBarcode.cend())
                    found = it->product;
            }
        }
        if (found) {
            ScanHit hit{products[*found], std::nullopt, std::nullopt, std::nullopt, std::nullopt, true};
            if (label->price)
                hit.price = label->price;
            else
                hit.kg = label->kg;
            return hit;
        }
    }

    const QString lower = c.toLower();
    if (const auto it = d->variantsBySku.constFind(lower); it != d->variantsBySku.cend()) {
        const Variant& v = d->parts.variants[*it];
        if (const Product* p = productById(v.productId))
            return ScanHit{*p, std::nullopt, v.id, std::nullopt, std::nullopt, false};
    }

    if (const auto it = d->bySku.constFind(lower); it != d->bySku.cend())
        return ScanHit{products[*it], std::nullopt, std::nullopt, std::nullopt, std::nullopt, false};

    return std::nullopt;
}

std::optional<QString> Catalog::unitName(const std::optional<QString>& unitId, bool ar) const
{
    if (!unitId)
        return std::nullopt;
    const auto it = d->parts.units.constFind(*unitId);
    if (it == d->parts.units.cend())
        return std::nullopt;
    if (!ar && it->en)
        return it->en;
    return it->ar;
}

QList<Batch> Catalog::batchesOf(const QString& productId) const
{
    return d->batchesByProduct.value(productId);
}

std::optional<Batch> Catalog::fefo(const QString& productId, const QString& date) const
{
    const auto it = d->batchesByProduct.constFind(productId);
    if (it == d->batchesByProduct.cend())
        return std::nullopt;
    for (const auto& b : *it) {
        if (!b.expiredOn(date))
            return b;
    }
    return std::nullopt;
}

QList<Variant> Catalog::variantsOf(const QString& productId) const
{
    return d->variantsByProduct.value(productId);
}

bool Catalog::needsVariant(const Product& product) const
{
    return product.isVariantParent() || d->variantsByProduct.contains(product.id);
}

std::optional<SerialRow> Catalog::serialOf(const QString& productId, const QString& code) const
{
    const auto it = d->serialsByProduct.constFind(productId);
    if (it == d->serialsByProduct.cend())
        return std::nullopt;
    for (const auto& row : *it) {
        if (row.matches(code))
            return row;
    }
    return std::nullopt;
}

QList<Customer> Catalog::searchCustomers(const QString& query) const
{
    constexpr qsizetype kLimit = 50;
    const QString q = query.trimmed().toLower();
    const auto& customers = d->parts.customers;
    if (q.isEmpty())
        return customers.mid(0, kLimit);
    const QString digits = digitsOf(q);
    QList<Customer> out;
    for (qsizetype i = 0; i < customers.size() && out.size() < kLimit; ++i) {
        const CustomerKeys& keys = d->customerKeys[static_cast<size_t>(i)];
        const bool match = keys.nameAr.contains(q) || (keys.nameEn && keys.nameEn->contains(q))
            || keys.code.contains(q) || (digits.size() >= 3 && keys.phoneDigits.contains(digits));
        if (match)
            out.append(customers[i]);
    }
    return out;
}

const QList<RetailPriceList>& Catalog::listsFor(const PriceListLoader& loader) const
{
    if (!d->parts.priceLists.isEmpty())
        return d->parts.priceLists;
    if (!m_cache->loaded) {
        QList<RetailPriceList> lists;
        if (loader) {
            for (const auto& row : loader()) {
                if (auto list = RetailPriceList::fromRow(row))
                    lists.append(std::move(*list));
            }
        }
        m_cache->lists = std::move(lists);
        m_cache->loaded = true;
    }
    return m_cache->lists;
}

std::optional<Dec> Catalog::priceOf(const QString& productId, const std::optional<Customer>& customer,
                                    const QString& date, const PriceListLoader& loader, const Dec& quantity,
                                    const std::optional<QString>& unitId,
                                    const std::optional<QString>& variantId) const
{
    const Product* product = productById(productId);
    if (!product)
        return std::nullopt;

    const auto& lists = listsFor(loader);
    if (!lists.isEmpty()) {
        const auto pick = pickListPrice(lists, product->baseUnitId, d->parts.branchId,
                                        customer ? std::optional(customer->id) : std::nullopt,
                                        customer ? customer->priceListId : std::nullopt, date, productId, quantity,
                                        unitId);
        if (pick)
            return pick->price;
    }

    if (variantId) {
        if (const Variant* v = variantById(*variantId); v && v->salePrice)
            return Dec::parse(*v->salePrice);
    }
    return Dec::parse(product->priceFor(unitId));
}

} // namespace pos
