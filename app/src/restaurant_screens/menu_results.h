#pragma once

#include "t1_ui/pos/t1_product_card.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QSize>
#include <QString>

namespace pos {

// One menu item of the results: its product id (the card's key is
// "menu-<id>"), the card's arguments and, for grid tiles with the
// nutrition line, the text of that line (empty: the line stays blank).
struct MenuResult {
    QString productId;
    t1ui::T1ProductCardArgs card;
    QString nutrition;
};

// The menu picker's results on a scrolling view for big menus: only the
// cells of the rows in view exist as widgets, and scrolling moves and
// refills them.
// - grid: tiles at most 176 wide and 14 apart in both directions, 200 high;
//   with the nutrition line each tile is 222 high, the card with a line 22
//   high beneath it ("menu-nutri-<id>", one line cut with an ellipsis).
// - list: full-width list cards 8 apart.
// Rows follow the reading order (right to left in Arabic).
// Tab and Shift+Tab walk the cards in results order: the grid scrolls so
// the card that takes the focus is wholly in view (and made when its row
// was not), and a card that takes the focus otherwise is scrolled into
// view too.
class MenuResults : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Form { grid, list };

    explicit MenuResults(QWidget* parent = nullptr);

    // Replaces the results; every cell in view is refilled.
    void setResults(Form form, bool nutritionLine, QList<MenuResult> results);
    const QList<MenuResult>& results() const { return m_results; }
    Form form() const { return m_form; }
    bool hasNutritionLine() const { return m_nutrition; }

    int columns() const;
    // The size of one cell at the current width.
    QSize cellSize() const;
    // The card of the product while its cell is in view, else null.
    t1ui::T1ProductCard* cardFor(const QString& productId) const;
    // Scrolls so the result's whole cell is in view.
    void showResult(int index);

    static constexpr int kMaxTileWidth = 176;
    static constexpr int kTileGap = 14;
    static constexpr int kTileHeight = 200;
    static constexpr int kNutritionHeight = 22;
    static constexpr int kListGap = 8;
    static constexpr int kListHeight = 72;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Cell;
    void relayout();
    void fill(Cell* cell, int index);
    int gap() const { return m_form == Form::grid ? kTileGap : kListGap; }
    int rowHeight() const { return cellSize().height() + gap(); }
    // The result whose card has the focus (or is `card`), else -1.
    int resultOf(const QObject* card) const;
    int focusedResult() const;

    Form m_form = Form::grid;
    bool m_nutrition = false;
    QList<MenuResult> m_results;
    QList<Cell*> m_pool;
    QList<int> m_shown; // result index per pooled cell, -1: unused
};

} // namespace pos
