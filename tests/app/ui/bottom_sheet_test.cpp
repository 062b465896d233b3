/*
 * Checks that waiting on an open dialog yields its result, and that a bottom sheet sits at the
 * lower edge and closes on a click above it. The tests open over a shown window and start the wait
 * first, then run the event loop, act on the dialog and finally await the result.
 */
#include "ui/common/bottom_sheet.h"
#include "ui/common/dialog_wait.h"

#include "async_wait.h"

#include "t1_ui/t1_scope.h"
#include "t1_ui/foundation/t1_theme.h"

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace pos;

namespace {

// The 800 by 600 size is what the sheet heights below are computed from.
struct Window {
    Window()
    {
        root.resize(800, 600);
        t1ui::T1Theme::installOn(&root, t1ui::T1Mode::light);
        root.show();
        QCoreApplication::processEvents();
    }
    QWidget root;
};

} // namespace

TEST(DialogWait, GivesTheResultCodeOrRejectedWhenTheDialogDies)
{
    Window window;
    {
        QPointer<QDialog> dialog = new QDialog(&window.root);
        QCoro::Task<int> wait = openAndWait(dialog);
        QCoreApplication::processEvents();
        EXPECT_TRUE(dialog->isVisible());
        dialog->done(7);
        EXPECT_EQ(test::await(std::move(wait)), 7);
        delete dialog;
    }
    {
        // The screen under the dialog goes away while it is open: the waiter
        // still resumes instead of hanging.
        auto* screen = new QWidget(&window.root);
        QCoro::Task<int> wait = openAndWait(new QDialog(screen));
        QCoreApplication::processEvents();
        delete screen;
        EXPECT_EQ(test::await(std::move(wait)), QDialog::Rejected);
    }
}

TEST(BottomSheet, RisesFromTheBottomAndClosesOnATapAbove)
{
    Window window;
    for (const double fraction : {0.75, 0.0}) {
        SCOPED_TRACE(fraction);
        QPointer<BottomSheet> sheet = new BottomSheet(&window.root, fraction);
        auto* label = new QLabel(QStringLiteral("row"));
        label->setMinimumHeight(120);
        sheet->contentLayout()->addWidget(label);
        QCoro::Task<int> wait = openAndWait(sheet);
        QCoreApplication::processEvents();
        // bottom() is y + height - 1, hence 599 for a sheet 600 high. With 0.75 the content is 450
        // high, from y 150 to 599, so the click at (5, 5) lands above it; with 0 the height
        // follows the content, at least the label's 120.
        const QRect content = sheet->content()->geometry();
        EXPECT_EQ(content.bottom(), sheet->height() - 1);
        EXPECT_LE(content.width(), 720);
        if (fraction > 0)
            EXPECT_EQ(content.height(), int(600 * fraction));
        else
            EXPECT_GE(content.height(), 120);
        QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(test::await(std::move(wait)), QDialog::Rejected);
        delete sheet;
    }
}
