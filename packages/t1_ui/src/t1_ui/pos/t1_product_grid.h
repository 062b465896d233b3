#pragma once

#include "t1_ui/pos/t1_product_card.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QString>

namespace t1ui {

// One product of a grid: the card's key (its objectName while shown) and
// its arguments.
struct T1ProductGridItem {
    QString key;
    T1ProductCardArgs args;
};

// A scrolling grid of product cards for catalogs of thousands: only the
// cards of the rows in view exist as widgets; scrolling moves and refills
// them. Columns follow the width (cards at least the minimum width, 8
// apart); rows are laid out in reading order (right to left in Arabic).
// A visible card is found by its key with findChild or cardFor.
class T1ProductGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit T1ProductGrid(QWidget* parent = nullptr);

    void setItems(const QList<T1ProductGridItem>& items);
    const QList<T1ProductGridItem>& items() const { return m_items; }
    // Replaces the item at this index (a count in the cart changed): only
    // its card, while in view, is refilled, and repaints only when it looks
    // different. An index out of range does nothing.
    void setItem(int index, const T1ProductGridItem& item);
    // Cards are at least this wide and exactly this high.
    void setCardSize(const QSize& minimum);
    int columns() const;
    // The card showing the item with this key, or null when it is not in view.
    T1ProductCard* cardFor(const QString& key) const;
    // Scrolls so the item's row is in view.
    void scrollToItem(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void relayout();
    int rowHeight() const { return m_cardSize.height() + kSpacing; }

    static constexpr int kSpacing = 8;
    QList<T1ProductGridItem> m_items;
    QSize m_cardSize{160, 192};
    QList<T1ProductCard*> m_pool;
    QList<int> m_shown; // item index per pooled card, -1: unused
};

} // namespace t1ui
