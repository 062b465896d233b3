#pragma once

#include "sale/sell_view.h"
#include "sell/catalog.h"
#include "sell/product.h"

#include <QList>
#include <QString>

#include <optional>

class QStackedWidget;

namespace pos {

class ActionGrid;
class CartTable;
class CustomerCard;
class ProductTiles;
class TotalsBlock;

// The classic layout for a keyboard and scanner: the search field over the
// cart table (or the search results while something is typed), and a side
// panel with the customer card, fifteen action tiles and the totals with Pay.
class ClassicLayout : public SellLayout {
    Q_OBJECT
public:
    ClassicLayout(SellView& view, QWidget* parent = nullptr);

    void refresh() override;

    const QList<Product>& results() const { return m_results; }
    CartTable* cartTable() const { return m_table; }
    TotalsBlock* totals() const { return m_totals; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshWorkArea(bool force);
    void refreshActs();
    void showResults(bool force);

    SellView& m_view;
    QStackedWidget* m_work;
    ProductTiles* m_results_list;
    QWidget* m_noResults;
    QWidget* m_emptyCatalog = nullptr;
    std::optional<bool> m_emptyCatalogOnline;
    CartTable* m_table;
    QWidget* m_tableCard;
    QWidget* m_side;
    CustomerCard* m_customer;
    ActionGrid* m_acts;
    TotalsBlock* m_totals;

    // The catalog shown now, kept so a new one is told apart by identity.
    std::optional<Catalog> m_catalog;
    QString m_language;
    std::optional<QString> m_resultsQuery;
    QList<Product> m_results;
};

} // namespace pos
