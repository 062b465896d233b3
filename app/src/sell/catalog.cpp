#include "sell/catalog.h"

#include "sell/catalog_build.h"

#include "core/parallel_for.h"
#include "core/weight_barcode.h"
#include "core/json_read.h"

#include <QHashSeed>
#include <QSet>
#include <QStringView>
#include <QtMath>

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <mutex>
#include <functional>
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

// Appends text.toLower(). ASCII and the Arabic block (which has no case) are
// by far most of a catalog's names and SKUs: those are lowered here one code
// unit at a time, without a lowered copy of the text; a text with anything
// else goes through QString::toLower whole.
void appendLower(std::u16string& out, const QString& text)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    const size_t start = out.size();
    out.resize(start + size_t(size));
    char16_t* to = out.data() + start;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit < 0x80) {
            to[i] = unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
        } else if (unit >= 0x0600 && unit <= 0x06FF) {
            to[i] = unit;
        } else {
            out.resize(start);
            appendText(out, text.toLower());
            return;
        }
    }
}

// A SKU or barcode inside the prefix text; a product's keys follow each
// other, in product order.
struct PrefixKey {
    quint32 offset;
    quint32 length;
};

// Appends the key, lower-cased when asked (its length is the lowered text's).
void addPrefixKey(std::u16string& text, std::vector<PrefixKey>& keys, const QString& key, bool lower)
{
    const quint32 offset = quint32(text.size());
    if (lower)
        appendLower(text, key);
    else
        appendText(text, key);
    keys.push_back({offset, quint32(text.size()) - offset});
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
    quint32 product;
    quint32 entry;
};

// Runs body(range, begin, end) over [0, count): in ranges side by side on a
// large catalog, whole on this thread on a small one, where threads cost more
// than they save.
void inRanges(bool parallel, size_t count, size_t minRange, const std::function<void(size_t, size_t, size_t)>& body)
{
    if (parallel)
        parallelFor(count, minRange, body);
    else
        body(0, 0, count);
}

// Texts to numbers in one flat table of (hash tag, number) slots: a large
// catalog's hundreds of thousands of keys are indexed without a copy of any
// text or a node per key. The keys stay where they are (in the products or
// the prefix text): keyOf(number) gives a number's text back for the
// comparison on a match of tags.
//
// The table is cut into shards by the top bits of the hash, each filled by
// one thread in key order, so where a key repeats the last number wins, as
// in one pass of inserts into a hash.
class TextIndex {
public:
    static constexpr quint32 kNone = std::numeric_limits<quint32>::max();

    template <typename KeyOf>
    void build(size_t count, const KeyOf& keyOf, bool parallel)
    {
        m_seed = QHashSeed::globalSeed();
        std::vector<size_t> hashes(count);
        const auto hashRange = [&](size_t, size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                hashes[i] = qHash(keyOf(quint32(i)), m_seed);
        };
        inRanges(parallel, count, kParallelMinimum / 4, hashRange);

        std::array<size_t, kShards> counts{};
        for (const size_t hash : hashes)
            ++counts[shardOf(hash)];
        size_t offset = 0;
        for (size_t s = 0; s < kShards; ++s) {
            // At most two thirds full, so a probe meets an empty slot soon.
            m_shards[s] = {quint32(offset), qNextPowerOfTwo(quint32(counts[s] + counts[s] / 2)) - 1};
            offset += size_t(m_shards[s].mask) + 1;
        }
        m_slots.assign(offset, Slot{});

        const auto fill = [&](size_t, size_t firstShard, size_t endShard) {
            for (size_t i = 0; i < count; ++i) {
                const size_t shard = shardOf(hashes[i]);
                if (shard < firstShard || shard >= endShard)
                    continue;
                const Shard& at = m_shards[shard];
                const quint32 tag = tagOf(hashes[i]);
                for (quint32 probe = quint32(hashes[i]) & at.mask;; probe = (probe + 1) & at.mask) {
                    Slot& slot = m_slots[at.offset + probe];
                    if (slot.number == kNone) {
                        slot = {tag, quint32(i)};
                        break;
                    }
                    if (slot.tag == tag && keyOf(slot.number) == keyOf(quint32(i))) {
                        slot.number = quint32(i);
                        break;
                    }
                }
            }
        };
        inRanges(parallel, kShards, 1, fill);
    }

    // The number of the key, kNone for a text that is not one.
    template <typename KeyOf>
    quint32 find(QStringView key, const KeyOf& keyOf) const
    {
        if (m_slots.empty())
            return kNone;
        const size_t hash = qHash(key, m_seed);
        const Shard& at = m_shards[shardOf(hash)];
        const quint32 tag = tagOf(hash);
        for (quint32 probe = quint32(hash) & at.mask;; probe = (probe + 1) & at.mask) {
            const Slot& slot = m_slots[at.offset + probe];
            if (slot.number == kNone)
                return kNone;
            if (slot.tag == tag && keyOf(slot.number) == key)
                return slot.number;
        }
    }

private:
    static constexpr size_t kShardBits = 4;
    static constexpr size_t kShards = size_t(1) << kShardBits;

    struct Slot {
        quint32 tag = 0;
        quint32 number = kNone;
    };
    struct Shard {
        quint32 offset = 0;
        quint32 mask = 0;
    };

    static size_t shardOf(size_t hash) { return hash >> (sizeof(size_t) * 8 - kShardBits); }
    static quint32 tagOf(size_t hash) { return quint32(hash >> (sizeof(size_t) * 4 - kShardBits)); }

    std::vector<Slot> m_slots;
    std::array<Shard, kShards> m_shards{};
    size_t m_seed = 0;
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

// The first sixteen code units of a name as four numbers that order like the
// text: most comparisons of a sort are settled without reading the names,
// even among names that begin alike ("حليب المراعي كامل", "حليب المراعي قليل").
struct NameKey {
    std::array<quint64, 4> units{};
    qsizetype index = 0;

    static NameKey of(const QString& name, qsizetype index)
    {
        NameKey key;
        key.index = index;
        const char16_t* text = reinterpret_cast<const char16_t*>(name.utf16());
        const qsizetype length = std::min<qsizetype>(name.size(), 16);
        for (qsizetype i = 0; i < length; ++i)
            key.units[size_t(i / 4)] |= quint64(text[i]) << (16 * (3 - (i % 4)));
        return key;
    }
};

// Text order of code units: a strict weak order, so the sort is well defined;
// stability keeps the given order among equal names. Indices are sorted
// rather than the records, which are large to move, and the keys sit side by
// side. The records are moved out of where the pointers point.
//
// On a large list each run of items has its keys made and sorted on a thread
// of its own, and neighbouring sorted runs are then merged pairwise, the
// pairs side by side, until one run is left: a merge takes the earlier run's
// item first on a tie, so the result is that of one stable sort. The records
// are moved into place side by side too.
template <typename T>
QList<T> sortedByNameAr(const std::vector<T*>& items)
{
    const auto less = [&items](const NameKey& a, const NameKey& b) {
        if (a.units != b.units)
            return a.units < b.units;
        return items[size_t(a.index)]->nameAr < items[size_t(b.index)]->nameAr;
    };
    using Run = std::pair<size_t, size_t>;
    std::vector<NameKey> order(items.size());
    std::vector<Run> sortedRuns(static_cast<size_t>(parallelWorkers()));
    parallelFor(items.size(), kParallelMinimum, [&](size_t range, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            order[i] = NameKey::of(items[i]->nameAr, qsizetype(i));
        std::stable_sort(order.begin() + qsizetype(begin), order.begin() + qsizetype(end), less);
        sortedRuns[range] = {begin, end};
    });
    std::vector<Run> runs;
    for (const Run& run : sortedRuns) {
        if (run.first < run.second)
            runs.push_back(run);
    }
    if (runs.size() > 1) {
        std::vector<NameKey> merged(order.size());
        while (runs.size() > 1) {
            std::vector<Run> next((runs.size() + 1) / 2);
            parallelFor(next.size(), 1, [&](size_t, size_t begin, size_t end) {
                for (size_t k = begin; k < end; ++k) {
                    const Run& a = runs[2 * k];
                    const auto out = merged.begin() + qsizetype(a.first);
                    if (2 * k + 1 == runs.size()) {
                        std::copy(order.begin() + qsizetype(a.first), order.begin() + qsizetype(a.second), out);
                        next[k] = a;
                        continue;
                    }
                    const Run& b = runs[2 * k + 1];
                    std::merge(order.begin() + qsizetype(a.first), order.begin() + qsizetype(a.second),
                               order.begin() + qsizetype(b.first), order.begin() + qsizetype(b.second), out, less);
                    next[k] = {a.first, b.second};
                }
            });
            order.swap(merged);
            runs = std::move(next);
        }
    }
    // Qt 6.4's QList cannot grow without making every element first, one by
    // one on this thread (which is also where a fresh block's pages are first
    // touched): the records are moved straight into a block of the list's
    // own kind side by side instead, and the list then takes the block.
    QArrayDataPointer<T> block(QTypedArrayData<T>::allocate(qsizetype(items.size())));
    T* out = block.data();
    if (!items.empty() && !out)
        qBadAlloc();
    parallelFor(items.size(), kParallelMinimum, [&](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i)
            new (out + i) T(std::move(*items[size_t(order[i].index)]));
    });
    block.size = qsizetype(items.size());
    return QList<T>(std::move(block));
}

} // namespace

struct Catalog::Data {
    CatalogParts parts;
    quint64 serial = 0;
    // Products by id and by lower-cased SKU, barcodes by their text: flat
    // tables of numbers whose keys are read where they already are.
    TextIndex productsById;
    TextIndex bySku;
    TextIndex byBarcode;
    // The barcodes in catalog order: barcode n is entry barcodeTargets[n].entry
    // of product barcodeTargets[n].product.
    std::vector<BarcodeTarget> barcodeTargets;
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
    // Product i's keys are prefixKeys[prefixStart[i]] up to prefixStart[i + 1]:
    // its lower-cased SKU first, then its barcodes in order.
    std::vector<quint32> prefixStart;
    // Each product's category as a small number, for the category filter.
    std::vector<int> productCategory;
    QHash<QString, int> categoryNumbers;
    std::vector<CustomerKeys> customerKeys;

    QStringView prefixKey(quint32 k) const
    {
        const PrefixKey& key = prefixKeys[k];
        return QStringView(prefixText.data() + key.offset, qsizetype(key.length));
    }
    QStringView idOf(quint32 product) const { return parts.products[qsizetype(product)].id; }
    QStringView skuOf(quint32 product) const { return prefixKey(prefixStart[product]); }
    QStringView barcodeOf(quint32 n) const
    {
        const BarcodeTarget& target = barcodeTargets[n];
        return prefixKey(prefixStart[target.product] + 1 + target.entry);
    }

    const Product* productWithId(QStringView id) const
    {
        const quint32 i = productsById.find(id, [this](quint32 n) { return idOf(n); });
        return i == TextIndex::kNone ? nullptr : &parts.products[qsizetype(i)];
    }
    const Product* productWithSku(QStringView lowerSku) const
    {
        const quint32 i = bySku.find(lowerSku, [this](quint32 n) { return skuOf(n); });
        return i == TextIndex::kNone ? nullptr : &parts.products[qsizetype(i)];
    }
    const BarcodeTarget* barcode(QStringView code) const
    {
        const quint32 n = byBarcode.find(code, [this](quint32 k) { return barcodeOf(k); });
        return n == TextIndex::kNone ? nullptr : &barcodeTargets[n];
    }
};

struct Catalog::PriceListCache {
    bool loaded = false;
    QList<RetailPriceList> lists;
};

// A barcode's product and the entry of its codes the barcode is.
struct Catalog::BarcodeHit {
    const Product* product;
    const BarcodeEntry* entry;
};

// A patched catalog's products are the shared catalog's less those whose ids
// changed (hidden), with the changed ones (the patched catalog's own) each
// put before the shared product it comes before in catalog order.
struct Catalog::Patch {
    std::shared_ptr<const Data> base;
    QSet<QString> ids;
    // Per shared product: its id changed, it no longer counts.
    std::vector<bool> hidden;
    // Per changed product: the shared product it comes before (the number of
    // shared products before it, hidden ones included).
    std::vector<quint32> insertAt;
    // Codes and lower-cased SKUs whose owner among the shared products is
    // hidden: the shared product that owns them in its place (the latest in
    // catalog order that is not hidden), product kNone for none.
    QHash<QString, BarcodeTarget> barcodeFallback;
    QHash<QString, quint32> skuFallback;
    qsizetype count = 0;
    mutable std::once_flag listed;
    mutable QList<Product> merged;

    // Walks the products in catalog order: visit(shared, index) is told
    // whether the product is a shared one and its number there or among the
    // changed ones; false from it stops the walk.
    template <typename Visit>
    void walk(size_t changedCount, Visit visit) const
    {
        const size_t baseCount = hidden.size();
        size_t k = 0;
        for (size_t i = 0; i <= baseCount; ++i) {
            for (; k < changedCount && insertAt[k] <= i; ++k) {
                if (!visit(false, k))
                    return;
            }
            if (i < baseCount && !hidden[i] && !visit(true, i))
                return;
        }
    }

    // The shared barcode entry of the code that still counts, if any.
    std::optional<BarcodeTarget> sharedBarcode(const QString& code) const
    {
        const BarcodeTarget* target = base->barcode(code);
        if (!target)
            return std::nullopt;
        if (!hidden[target->product])
            return *target;
        const auto it = barcodeFallback.constFind(code);
        if (it == barcodeFallback.cend() || it->product == TextIndex::kNone)
            return std::nullopt;
        return *it;
    }
    // The shared product of the lower-cased SKU that still counts, kNone for none.
    quint32 sharedSku(const QString& lowerSku) const
    {
        const quint32 i = base->bySku.find(lowerSku, [this](quint32 n) { return base->skuOf(n); });
        if (i == TextIndex::kNone || !hidden[i])
            return i;
        return skuFallback.value(lowerSku, TextIndex::kNone);
    }
};

// Whether products of one catalog's own list match a search, asked in
// ascending order of their numbers.
struct Catalog::Matcher {
    const Data& x;
    const std::u16string& needle;
    const QString& q;
    // The category's number in x: -1 for no filter, -2 for a category none
    // of x's products is in.
    int wanted;
    bool scanText;
    qsizetype nextNameHit = -1;

    Matcher(const Data& data, const std::u16string& n, const QString& query, const std::optional<QString>& categoryId)
        : x(data)
        , needle(n)
        , q(query)
        , wanted(-1)
        , scanText(n.find(kNameSeparator) == std::u16string::npos && n.find(kProductEnd) == std::u16string::npos)
    {
        if (categoryId) {
            const auto it = x.categoryNumbers.constFind(*categoryId);
            wanted = it == x.categoryNumbers.cend() ? -2 : *it;
        }
    }

    bool inCategory() const { return wanted != -2; }

    bool matches(size_t i)
    {
        if (wanted != -1 && x.productCategory[i] != wanted)
            return false;
        if (needle.empty() || prefixHit(i))
            return true;
        if (!scanText) {
            const Product& p = x.parts.products[qsizetype(i)];
            return p.nameAr.toLower().contains(q) || (p.nameEn && p.nameEn->toLower().contains(q));
        }
        // The next product whose names hold the query, found ahead of the walk.
        if (nextNameHit < qsizetype(i)) {
            const std::u16string_view text(x.searchText);
            const size_t at = text.find(needle, x.searchStart[i]);
            nextNameHit = at == std::u16string_view::npos
                ? qsizetype(x.searchStart.size())
                : qsizetype(std::upper_bound(x.searchStart.begin(), x.searchStart.end(), at) - x.searchStart.begin()) - 1;
        }
        return nextNameHit == qsizetype(i);
    }

    // A SKU or barcode of product i starts with the query.
    bool prefixHit(size_t i) const
    {
        const char16_t* prefixText = x.prefixText.data();
        for (quint32 k = x.prefixStart[i]; k < x.prefixStart[i + 1]; ++k) {
            const PrefixKey& key = x.prefixKeys[k];
            if (key.length >= needle.size()
                && std::memcmp(prefixText + key.offset, needle.data(), needle.size() * sizeof(char16_t)) == 0)
                return true;
        }
        return false;
    }
};

Catalog::Catalog()
    : Catalog(CatalogParts{})
{
}

Catalog::Catalog(CatalogParts parts)
    : m_cache(std::make_shared<PriceListCache>())
{
    static std::atomic<quint64> builds{0};
    auto data = std::make_shared<Data>();
    data->serial = ++builds;
    data->parts = std::move(parts);
    Data& x = *data;
    const auto& products = x.parts.products;

    const size_t count = size_t(products.size());
    const bool parallel = count >= kParallelMinimum;

    // The search and prefix texts of ranges of products, made side by side
    // and then joined in order: on a large catalog each product's strings are
    // read once, by one thread, wherever they lie in memory.
    struct Texts {
        std::u16string names;
        std::vector<size_t> nameStarts;
        std::u16string keys;
        std::vector<PrefixKey> keyAt;
        std::vector<quint32> keyStarts;
    };
    std::vector<Texts> pieces(static_cast<size_t>(parallelWorkers()));
    const auto makeTexts = [&](size_t range, size_t begin, size_t end) {
        Texts& piece = pieces[range];
        piece.nameStarts.reserve(end - begin);
        piece.keyStarts.reserve(end - begin);
        for (size_t i = begin; i < end; ++i) {
            const Product& p = products[qsizetype(i)];
            piece.nameStarts.push_back(piece.names.size());
            appendLower(piece.names, p.nameAr);
            piece.names += kNameSeparator;
            if (p.nameEn)
                appendLower(piece.names, *p.nameEn);
            piece.names += kProductEnd;
            piece.keyStarts.push_back(quint32(piece.keyAt.size()));
            addPrefixKey(piece.keys, piece.keyAt, p.sku, true);
            for (const auto& entry : p.barcodes)
                addPrefixKey(piece.keys, piece.keyAt, entry.code, false);
        }
    };
    inRanges(parallel, count, kParallelMinimum / 4, makeTexts);
    // Where each piece goes in the joined texts; the pieces are then copied
    // there side by side.
    struct Base {
        size_t name = 0;
        size_t product = 0;
        quint32 key = 0;
        quint32 keyNumber = 0;
    };
    std::vector<Base> bases(pieces.size() + 1);
    for (size_t k = 0; k < pieces.size(); ++k) {
        const Texts& piece = pieces[k];
        bases[k + 1] = {bases[k].name + piece.names.size(), bases[k].product + piece.nameStarts.size(),
                        bases[k].key + quint32(piece.keys.size()), bases[k].keyNumber + quint32(piece.keyAt.size())};
    }
    const Base& total = bases.back();
    x.searchText.resize(total.name);
    x.searchStart.resize(total.product);
    x.prefixText.resize(total.key);
    x.prefixKeys.resize(total.keyNumber);
    x.prefixStart.resize(total.product + 1);
    const auto join = [&](size_t, size_t begin, size_t end) {
        for (size_t k = begin; k < end; ++k) {
            Texts& piece = pieces[k];
            const Base& base = bases[k];
            std::copy(piece.names.begin(), piece.names.end(), x.searchText.begin() + qsizetype(base.name));
            for (size_t i = 0; i < piece.nameStarts.size(); ++i)
                x.searchStart[base.product + i] = base.name + piece.nameStarts[i];
            std::copy(piece.keys.begin(), piece.keys.end(), x.prefixText.begin() + qsizetype(base.key));
            for (size_t i = 0; i < piece.keyAt.size(); ++i)
                x.prefixKeys[base.keyNumber + i] = {base.key + piece.keyAt[i].offset, piece.keyAt[i].length};
            for (size_t i = 0; i < piece.keyStarts.size(); ++i)
                x.prefixStart[base.product + i] = base.keyNumber + piece.keyStarts[i];
            piece = Texts();
        }
    };
    inRanges(parallel, pieces.size(), 1, join);
    const size_t keyCount = total.keyNumber;
    x.prefixStart[count] = quint32(keyCount);

    // Every product has its SKU key and then its barcodes, so product i's
    // first barcode is barcode number prefixStart[i] - i.
    x.barcodeTargets.resize(keyCount - count);
    const auto placeBarcodes = [&x](size_t, size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            const quint32 first = x.prefixStart[i] - quint32(i);
            const quint32 barcodes = x.prefixStart[i + 1] - x.prefixStart[i] - 1;
            for (quint32 e = 0; e < barcodes; ++e)
                x.barcodeTargets[first + e] = {quint32(i), e};
        }
    };
    inRanges(parallel, count, kParallelMinimum / 4, placeBarcodes);

    x.productsById.build(count, [&x](quint32 i) { return x.idOf(i); }, parallel);
    x.bySku.build(count, [&x](quint32 i) { return x.skuOf(i); }, parallel);
    x.byBarcode.build(x.barcodeTargets.size(), [&x](quint32 n) { return x.barcodeOf(n); }, parallel);

    x.productCategory.reserve(count);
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

namespace {

// A catalog row left out, logged and listed.
void refuseRow(CatalogParts& parts, const char* scope, const QString& id, const QString& reason)
{
    qWarning("catalog: %s row \"%s\" left out: %s", scope, qUtf8Printable(id), qUtf8Printable(reason));
    parts.refused.append({QString::fromLatin1(scope), id, reason});
}

// Every scope but the products, from their rows: the categories of the
// products in use, sorted; customers sorted by Arabic name; the rest in row
// order.
void assembleRest(CatalogParts& parts, const CatalogRows& rows, const QSet<QString>& usedCategories)
{
    const auto refuse = [&parts](const char* scope, const QString& id, const QString& reason) {
        refuseRow(parts, scope, id, reason);
    };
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

}

} // namespace

Catalog catalog_build::assemble(std::vector<ProductRun> runs, const CatalogRows& rows)
{
    CatalogParts parts;
    parts.branchId = rows.branchId;

    const auto refuse = [&parts](const char* scope, const QString& id, const QString& reason) {
        refuseRow(parts, scope, id, reason);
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
    // What is left of a large catalog's runs (the records moved from and the
    // texts they shared) is freed side by side.
    if (count >= kParallelMinimum) {
        parallelFor(runs.size(), 1, [&runs](size_t, size_t begin, size_t end) {
            for (size_t k = begin; k < end; ++k)
                runs[k] = ProductRun();
        });
    }
    runs = {};

    assembleRest(parts, rows, usedCategories);
    return Catalog(std::move(parts));
}

Catalog Catalog::patched(const QSet<QString>& ids, QList<Product> products, QList<RefusedRow> refused,
                         const CatalogRows& rest) const
{
    const std::shared_ptr<const Data> base = m_patch ? m_patch->base : d;
    const QList<Product>& shared = base->parts.products;
    const size_t baseCount = size_t(shared.size());
    auto patch = std::make_shared<Patch>();
    patch->base = base;
    patch->ids = ids;
    patch->hidden.assign(baseCount, false);
    size_t hiddenCount = 0;
    for (const QString& id : ids) {
        const quint32 i = base->productsById.find(id, [&base](quint32 n) { return base->idOf(n); });
        if (i != TextIndex::kNone && !patch->hidden[i]) {
            patch->hidden[i] = true;
            ++hiddenCount;
        }
    }

    // The changed products in catalog order: by Arabic name, equal names in
    // the order of their ids (as the store lists its rows and so the shared
    // products are ordered).
    const auto idOrder = [](const Product& a, const Product& b) { return a.id.toUtf8() < b.id.toUtf8(); };
    std::vector<Product*> order;
    order.reserve(size_t(products.size()));
    for (Product& p : products) {
        if (ids.contains(p.id))
            order.push_back(&p);
    }
    std::stable_sort(order.begin(), order.end(), [&](const Product* a, const Product* b) { return idOrder(*a, *b); });
    QList<Product> changed = sortedByNameAr(order);
    order = {};
    products = {};
    patch->insertAt.reserve(size_t(changed.size()));
    for (const Product& p : changed) {
        const auto at = std::lower_bound(shared.begin(), shared.end(), p, [&](const Product& a, const Product& b) {
            if (a.nameAr != b.nameAr)
                return a.nameAr < b.nameAr;
            return idOrder(a, b);
        });
        patch->insertAt.push_back(quint32(at - shared.begin()));
    }
    patch->count = qsizetype(baseCount - hiddenCount) + changed.size();

    // The codes and SKUs a hidden product owned among the shared ones go to
    // the latest shared product in catalog order that has them too.
    QSet<QString> wantedCodes;
    QSet<QString> wantedSkus;
    for (size_t h = 0; h < baseCount; ++h) {
        if (!patch->hidden[h])
            continue;
        const QString sku = base->skuOf(quint32(h)).toString();
        const quint32 owner = base->bySku.find(sku, [&base](quint32 n) { return base->skuOf(n); });
        if (owner != TextIndex::kNone && patch->hidden[owner])
            wantedSkus.insert(sku);
        for (const BarcodeEntry& entry : shared[qsizetype(h)].barcodes) {
            const BarcodeTarget* target = base->barcode(entry.code);
            if (target && patch->hidden[target->product])
                wantedCodes.insert(entry.code);
        }
    }
    for (const QString& sku : wantedSkus)
        patch->skuFallback.insert(sku, TextIndex::kNone);
    for (const QString& code : wantedCodes)
        patch->barcodeFallback.insert(code, BarcodeTarget{TextIndex::kNone, 0});
    for (size_t i = baseCount; i-- > 0 && (!wantedSkus.isEmpty() || !wantedCodes.isEmpty());) {
        if (patch->hidden[i])
            continue;
        if (!wantedSkus.isEmpty()) {
            const QStringView sku = base->skuOf(quint32(i));
            const QString key = QString::fromRawData(sku.data(), sku.size());
            if (wantedSkus.remove(key))
                patch->skuFallback.insert(sku.toString(), quint32(i));
        }
        if (!wantedCodes.isEmpty()) {
            const QList<BarcodeEntry>& entries = shared[qsizetype(i)].barcodes;
            // The later entry of a product wins, as in the index.
            for (qsizetype e = entries.size(); e-- > 0;) {
                if (wantedCodes.remove(entries[e].code))
                    patch->barcodeFallback.insert(entries[e].code, BarcodeTarget{quint32(i), quint32(e)});
            }
        }
    }

    // The categories in use: the shared products' that are not hidden, and
    // the changed products'.
    std::vector<qsizetype> inCategory(size_t(base->categoryNumbers.size()), 0);
    for (size_t i = 0; i < baseCount; ++i) {
        if (!patch->hidden[i] && base->productCategory[i] >= 0)
            ++inCategory[size_t(base->productCategory[i])];
    }
    QSet<QString> usedCategories;
    for (auto it = base->categoryNumbers.cbegin(); it != base->categoryNumbers.cend(); ++it) {
        if (inCategory[size_t(it.value())] > 0)
            usedCategories.insert(it.key());
    }
    for (const Product& p : changed) {
        if (p.categoryId)
            usedCategories.insert(*p.categoryId);
    }

    CatalogParts parts;
    parts.branchId = rest.branchId;
    for (const RefusedRow& row : base->parts.refused) {
        if (row.scope == QLatin1String("products") && !ids.contains(row.id))
            parts.refused.append(row);
    }
    for (const RefusedRow& row : refused)
        refuseRow(parts, "products", row.id, row.reason);
    parts.products = std::move(changed);
    assembleRest(parts, rest, usedCategories);

    Catalog out(std::move(parts));
    out.m_patch = std::move(patch);
    return out;
}

Catalog catalog_build::patch(const Catalog& current, const QSet<QString>& ids, ProductRun run, const CatalogRows& rest)
{
    QList<RefusedRow> refused;
    for (auto& [id, reason] : run.refused)
        refused.append({QStringLiteral("products"), std::move(id), std::move(reason)});
    return current.patched(ids, std::move(run.products), std::move(refused), rest);
}

const Catalog& Catalog::empty()
{
    static const Catalog none;
    return none;
}

bool Catalog::isEmpty() const { return productCount() == 0; }

qsizetype Catalog::productCount() const { return m_patch ? m_patch->count : d->parts.products.size(); }

bool Catalog::sameAs(const Catalog& other) const { return d == other.d && m_patch == other.m_patch; }

quint64 Catalog::serial() const { return d->serial; }

QSet<QString> Catalog::patchedIds() const { return m_patch ? m_patch->ids : QSet<QString>(); }

qsizetype Catalog::sharedProductCount() const
{
    return m_patch ? m_patch->base->parts.products.size() : d->parts.products.size();
}
const std::vector<Json>& Catalog::promotions() const { return d->parts.promotions; }
const QList<RetailPriceList>& Catalog::priceLists() const { return d->parts.priceLists; }
const std::optional<QString>& Catalog::branchId() const { return d->parts.branchId; }
const QList<Product>& Catalog::products() const
{
    if (!m_patch)
        return d->parts.products;
    // Listed on first need only: the sale screens count and search the
    // products and never need the list itself.
    std::call_once(m_patch->listed, [this] {
        QList<Product> merged;
        merged.reserve(m_patch->count);
        m_patch->walk(size_t(d->parts.products.size()), [&](bool fromShared, size_t i) {
            merged.append((fromShared ? m_patch->base : d)->parts.products[qsizetype(i)]);
            return true;
        });
        m_patch->merged = std::move(merged);
    });
    return m_patch->merged;
}
const QList<Category>& Catalog::categories() const { return d->parts.categories; }
const QList<Customer>& Catalog::customers() const { return d->parts.customers; }
const QList<RefusedRow>& Catalog::refusedRows() const { return d->parts.refused; }
const QHash<QString, UnitName>& Catalog::units() const { return d->parts.units; }
const QList<Reason>& Catalog::reasons() const { return d->parts.reasons; }

const Product* Catalog::productById(const QString& id) const
{
    if (const Product* own = d->productWithId(id); own || !m_patch)
        return own;
    // A changed id is this catalog's own or no longer sold.
    return m_patch->ids.contains(id) ? nullptr : m_patch->base->productWithId(id);
}

const Variant* Catalog::variantById(const QString& id) const
{
    const auto it = d->variantsById.constFind(id);
    return it == d->variantsById.cend() ? nullptr : &d->parts.variants[*it];
}

QList<Product> Catalog::search(const QString& query, const std::optional<QString>& categoryId, int limit) const
{
    const QString q = query.trimmed().toLower();
    const std::u16string needle = q.toStdU16String();
    QList<Product> out;
    Matcher own(*d, needle, q, categoryId);
    if (!m_patch) {
        if (!own.inCategory())
            return {};
        const auto& products = d->parts.products;
        for (qsizetype i = 0; i < products.size() && out.size() < limit; ++i) {
            if (own.matches(size_t(i)))
                out.append(products[i]);
        }
        return out;
    }
    Matcher shared(*m_patch->base, needle, q, categoryId);
    if (!own.inCategory() && !shared.inCategory())
        return {};
    if (limit <= 0)
        return {};
    m_patch->walk(size_t(d->parts.products.size()), [&](bool fromShared, size_t i) {
        Matcher& matcher = fromShared ? shared : own;
        if (matcher.matches(i))
            out.append((fromShared ? m_patch->base : d)->parts.products[qsizetype(i)]);
        return out.size() < limit;
    });
    return out;
}

std::optional<Catalog::BarcodeHit> Catalog::barcode(const QString& code) const
{
    const BarcodeTarget* own = d->barcode(code);
    const auto ownHit = [&]() -> BarcodeHit {
        const Product& product = d->parts.products[qsizetype(own->product)];
        return {&product, &product.barcodes[qsizetype(own->entry)]};
    };
    if (m_patch) {
        // Where both hold the code, the later in catalog order owns it.
        if (const auto shared = m_patch->sharedBarcode(code);
            shared && (!own || shared->product >= m_patch->insertAt[own->product])) {
            const Product& product = m_patch->base->parts.products[qsizetype(shared->product)];
            return BarcodeHit{&product, &product.barcodes[qsizetype(shared->entry)]};
        }
    }
    if (!own)
        return std::nullopt;
    return ownHit();
}

const Product* Catalog::productWithSku(const QString& lowerSku) const
{
    const quint32 own = d->bySku.find(lowerSku, [this](quint32 n) { return d->skuOf(n); });
    if (m_patch) {
        if (const quint32 shared = m_patch->sharedSku(lowerSku);
            shared != TextIndex::kNone && (own == TextIndex::kNone || shared >= m_patch->insertAt[own]))
            return &m_patch->base->parts.products[qsizetype(shared)];
    }
    return own == TextIndex::kNone ? nullptr : &d->parts.products[qsizetype(own)];
}

std::optional<ScanHit> Catalog::lookup(const QString& code) const
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return std::nullopt;

    if (const auto hit = barcode(c))
        return ScanHit{*hit->product, hit->entry->unitId, hit->entry->variantId, std::nullopt, std::nullopt, false};

    if (const auto label = parseWeightBarcode(c)) {
        const QString item = label->itemCode;
        qsizetype cut = 0;
        while (cut < item.size() && item[cut] == QLatin1Char('0'))
            ++cut;
        const QString item0 = item.mid(cut);
        const Product* found = nullptr;
        for (const QString& sku : {item.toLower(), item0.toLower()}) {
            if (!found)
                found = productWithSku(sku);
        }
        for (const QString& candidate : {item, item0}) {
            if (!found) {
                if (const auto hit = barcode(candidate))
                    found = hit->product;
            }
        }
        if (found) {
            ScanHit hit{*found, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true};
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

    if (const Product* p = productWithSku(lower))
        return ScanHit{*p, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false};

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
