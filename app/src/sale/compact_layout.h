#pragma once

#include "sale/sell_view.h"
#include "sell/catalog.h"
#include "sell/product.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class QStackedWidget;

namespace t1ui {
class T1Button;
class T1CategoryBar;
} // namespace t1ui

namespace pos {

class ProductTiles;

// The compact layout for narrow screens: the search field, the category
// strip (only when the catalog has categories), the product list and a pay
// bar ("compact-pay") that opens the cart sheet.
class CompactLayout : public SellLayout {
    Q_OBJECT
public:
    CompactLayout(SellView& view, QWidget* parent = nullptr);

    void refresh() override;

    const QList<Product>& products() const { return m_products; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshProducts(bool catalogChanged);
    void refreshPayBar();

    SellView& m_view;
    t1ui::T1CategoryBar* m_categories;
    QStackedWidget* m_area;
    ProductTiles* m_list;
    QWidget* m_blank;
    QWidget* m_emptyCatalog = nullptr;
    std::optional<bool> m_emptyCatalogOnline;
    t1ui::T1Button* m_pay;

    // The catalog shown now, kept so a new one is told apart by identity.
    std::optional<Catalog> m_catalog;
    QString m_language;
    std::optional<QString> m_shownCategory;
    bool m_categoriesShown = false;
    QString m_listQuery;
    std::optional<QString> m_listCategory;
    bool m_listed = false;
    QList<Product> m_products;
    QHash<QString, int> m_inCart;
};

} // namespace pos
