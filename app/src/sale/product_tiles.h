#pragma once

#include "t1_ui/pos/t1_product_grid.h"

namespace pos {

// The sale screen's product lists on the design system's virtualised grid
// (only the cards in view exist, so a catalog of 100,000 scrolls as fast as
// one of ten): a grid of tiles at most 176 wide and 200 high, or a list of
// full-width rows.
class ProductTiles : public t1ui::T1ProductGrid {
    Q_OBJECT
public:
    enum class Form { grid, list };
    explicit ProductTiles(Form form, QWidget* parent = nullptr);

protected:
    bool viewportEvent(QEvent* event) override;

private:
    void fit();

    Form m_form;
};

} // namespace pos
