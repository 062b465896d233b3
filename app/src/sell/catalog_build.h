#pragma once

// The steps of Catalog::fromRows, shared with the catalog loader, which reads
// the products straight from the store's JSON texts on its own threads and
// never holds them as JSON values.

#include "sell/catalog.h"

#include <QList>
#include <QSet>
#include <QString>

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace pos::catalog_build {

// Below this many rows a catalog is read and built on the calling thread alone.
inline constexpr std::size_t kParallelMinimum = 8192;

// The products of a run of consecutive rows, in row order, the categories
// they are in and the rows of the run refused for a number that is not a
// decimal.
struct ProductRun {
    QList<Product> products;
    QSet<QString> categories;
    QList<std::pair<QString, QString>> refused; // id, reason

    // Takes the product of the next row: none for a row not sold here.
    void add(std::optional<Product> product);

private:
    // The texts most products repeat (type, unit, category, price, tax)
    // are held once per run and shared by every product that has them.
    void share(QString& text);
    void share(std::optional<QString>& text);
    QSet<QString> m_texts;
    QList<TaxSpec> m_taxes;
};

// Product::fromRow of the row's JSON text, without building the row as a
// JSON value. Throws as parseJsonObject(text, what) for a text that is not a
// JSON object.
std::optional<Product> productFromText(std::string_view text, const std::optional<QString>& branchId,
                                       const QString& what);

// The catalog of products read run by run (the runs in row order) and of the
// other scopes' rows; rows.products is not read.
Catalog assemble(std::vector<ProductRun> runs, const CatalogRows& rows);

// current.patched() with the products of the run read from the stored rows
// of `ids`.
Catalog patch(const Catalog& current, const QSet<QString>& ids, ProductRun run, const CatalogRows& rest);

} // namespace pos::catalog_build
