#pragma once

#include "sale/sell_view.h"
#include "sell/catalog.h"
#include "sell/product.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class QStackedWidget;
class QWidget;

namespace t1ui {
class T1Button;
class T1CategoryBar;
class T1OrderLine;
class T1OrderPanel;
} // namespace t1ui

namespace pos {

class ProductTiles;
class SmallAct;

// The photo layout for wide touch screens: the category column, the search
// row and product grid, and the order column with the order panel and four
// action tiles. Refresh brings each part up to date only when what it shows
// changed: a cart change updates the cards' in-cart counts, never the list.
class PhotoLayout : public SellLayout {
    Q_OBJECT
public:
    PhotoLayout(SellView& view, QWidget* parent = nullptr);

    void refresh() override;

    // The products the grid holds now, in order.
    const QList<Product>& products() const { return m_products; }
    t1ui::T1OrderPanel* orderPanel() const { return m_panel; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshCategories(bool catalogChanged);
    void refreshProducts(bool catalogChanged);
    void refreshOrder(bool force);
    void refreshTiles();
    void showProductArea();

    SellView& m_view;
    t1ui::T1CategoryBar* m_categories;
    t1ui::T1Button* m_camera;
    QStackedWidget* m_area;
    ProductTiles* m_grid;
    QWidget* m_noProducts;
    QWidget* m_emptyCatalog = nullptr;
    std::optional<bool> m_emptyCatalogOnline;
    QWidget* m_orderColumn;
    t1ui::T1OrderPanel* m_panel;
    SmallAct* m_hold;
    SmallAct* m_discount;
    SmallAct* m_refund;
    SmallAct* m_void;

    // What the parts show now, to tell what a refresh must change.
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
    // Where each product of the list stands in it, by product id (made when
    // a cart change first needs it).
    QMultiHash<QString, int> m_productIndex;
    // The cart's revision the order panel shows.
    std::optional<quint64> m_orderShown;
    // The order panel's rows by cart line key.
    QHash<QString, QPointer<t1ui::T1OrderLine>> m_orderRows;
    // The line last added or changed, marked in the panel.
    std::optional<QString> m_markedLine;
};

} // namespace pos
