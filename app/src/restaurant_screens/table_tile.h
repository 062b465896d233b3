#pragma once

#include "t1_ui/pos/t1_pos_pressable.h"

#include <QString>

namespace pos {

// One table of the floor plan, painted whole (a plan holds dozens): filled
// and bordered in its state's colours, the name at the top end, and a bottom
// row with the seats, or with the order's guests and waiter and the minutes
// since it was opened. The selected tile has a thick border in the main text
// colour. Read as a button "Table <name> · <state>" with its selected state,
// the bottom row as its description.
class TableTile : public t1ui::T1PosPressable {
    Q_OBJECT
public:
    struct Shows {
        QString key;
        // "Table <name> · <state>", in the UI language.
        QString label;
        QString name;
        QString state;
        // Without an order: the seats text; with one: guests and waiter.
        QString info;
        // The minutes since the order was opened, or empty.
        QString minutes;
        bool hasOrder = false;
        bool selected = false;
        bool operator==(const Shows&) const = default;
    };

    explicit TableTile(Shows shows, QWidget* parent = nullptr);

    static constexpr int kMaxWidth = 200;
    static constexpr int kHeight = 132;

    const Shows& shows() const { return m_shows; }
    // Shows other content; repaints only when it differs.
    void setShows(Shows shows);

    QSize sizeHint() const override { return {kMaxWidth, kHeight}; }
    QSize minimumSizeHint() const override { return {96, kHeight}; }

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override;

private:
    void apply();

    Shows m_shows;
};

} // namespace pos
