/*
 * Checks how T1WrapLayout breaks items of fixed size into rows, what height it reports and where
 * the first item lands in either direction.
 */
#include "t1_ui/foundation/t1_wrap_layout.h"

#include <QWidget>

#include <gtest/gtest.h>

using namespace t1ui;

namespace {

QWidget* fixed(QWidget* parent, int w)
{
    auto* c = new QWidget(parent);
    c->setFixedSize(w, 20);
    return c;
}

TEST(WrapLayout, WrapsIntoRowsAtTheEndSide)
{
    struct Case {
        const char* name;
        Qt::LayoutDirection dir;
        int width;
        int rows;
        int firstX;
    };
    // Three items of 60 with gaps of 8 and rows gathered at the end.
    const Case cases[] = {{"one_row_ltr", Qt::LeftToRight, 300, 1, 300 - 196},
                          {"two_rows_ltr", Qt::LeftToRight, 130, 2, 130 - 128},
                          {"two_rows_rtl", Qt::RightToLeft, 130, 2, 68}}; // the row hugs the left, its first item on its right
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        host.setLayoutDirection(c.dir);
        auto* layout = new T1WrapLayout(&host, 8, Qt::AlignTrailing);
        QWidget* a = fixed(&host, 60);
        layout->addWidget(a);
        layout->addWidget(fixed(&host, 60));
        layout->addWidget(fixed(&host, 60));
        // Rows are 20 high with 8 between them: one row gives 20, two give 48.
        EXPECT_EQ(layout->heightForWidth(c.width), c.rows * 20 + (c.rows - 1) * 8);
        layout->setGeometry(QRect(0, 0, c.width, 200));
        // One row is 3 x 60 + 2 x 8 = 196 wide. At 130 only 60 + 8 + 60 = 128 fits; right to left
        // the first item follows the second, at 60 + 8 = 68.
        EXPECT_EQ(a->x(), c.firstX);
        EXPECT_EQ(a->y(), 0);
    }
}

} // namespace
