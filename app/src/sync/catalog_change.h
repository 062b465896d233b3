#pragma once

#include <QSet>
#include <QString>

namespace pos {

// What was stored in the catalog since the in-memory catalog was built: the
// ids of the product rows written, whether another scope's rows were, or
// that the products changed too much to name (a listing replaced them, or
// more rows came than are worth naming) and the catalog is built whole.
struct CatalogChange {
    // More product ids than this make the change whole.
    static constexpr qsizetype kMaxNamedProducts = 20'000;

    bool whole = false;
    QSet<QString> productIds;
    bool otherScopes = false;

    bool any() const { return whole || otherScopes || !productIds.isEmpty(); }

    // Rows of `scope` stored with these ids; `replaced` for a listing that
    // emptied the scope first.
    template <typename Ids>
    void stored(const QString& scope, const Ids& ids, bool replaced)
    {
        if (scope != QLatin1String("products")) {
            otherScopes = otherScopes || replaced || !ids.empty();
            return;
        }
        if (replaced)
            makeWhole();
        if (whole)
            return;
        for (const auto& id : ids)
            productIds.insert(id);
        if (productIds.size() > kMaxNamedProducts)
            makeWhole();
    }

    void add(const CatalogChange& other)
    {
        otherScopes = otherScopes || other.otherScopes;
        if (other.whole)
            makeWhole();
        if (whole)
            return;
        productIds.unite(other.productIds);
        if (productIds.size() > kMaxNamedProducts)
            makeWhole();
    }

    static CatalogChange ofWhole()
    {
        CatalogChange change;
        change.makeWhole();
        return change;
    }

private:
    void makeWhole()
    {
        whole = true;
        productIds = {};
    }
};

} // namespace pos
