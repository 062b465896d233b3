/*
 * Puts a signed-in till and a fake back office around the bookings screen, so that a test can
 * drive the screen by control keys. SetUp seeds the day, pairs the till, stores an open shift,
 * logs the cashier in and builds the print service; a test then calls open(). The helpers press,
 * shown, on and text call settle() first, so they look at the screen after pending refreshes and
 * rebuilds, while dialogNamed and payment look at once and usually need a waitFor around them.
 */
#pragma once

#include "screen_fixture.h"

#include "bookings/bookings_controller.h"
#include "bookings_screen/bookings_keys.h"
#include "bookings_screen/bookings_screen.h"
#include "pos_controller/controller_print_host.h"
#include "sale/payment_dialog.h"
#include "sale/payment_window.h"
#include "store/local_shift.h"
#include "ui/printing/print_service.h"

#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/foundation/t1_text.h"

#include <QDialog>

#include <memory>

namespace pos::test {

// A selling till (paired, online, a shift open, the demo cashier signed in)
// on the fake clock at 20:00 Riyadh time of 2026-12-18, with the back
// office's four demo appointments of that day; the bookings screen is built
// under the root by open().
class BookingsScreenFixture : public ScreenFixture {
protected:
    static constexpr qint64 kDayStart = 1'797'552'000'000; // 2026-12-18T00:00:00Z

    // 17 hours after midnight UTC is 20:00 in Riyadh (UTC+3). The constructor runs before SetUp,
    // so the login and the screen already see this time.
    BookingsScreenFixture() { clock.setWallMs(kDayStart + 17 * 3600'000LL); }

    void SetUp() override
    {
        ScreenFixture::SetUp();
        office.state().bookings.seedDemo(QStringLiteral("2026-12-18"));
        pairDemo();
        LocalShift shift;
        shift.localId = QStringLiteral("shift-1");
        shift.userId = QStringLiteral("u-cashier");
        shift.openedAt = QStringLiteral("2026-12-18T08:00:00.000+03:00");
        store->putShift(shift);
        await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
        await(controller->settle());
        printHost = std::make_unique<ControllerPrintHost>(*controller);
        service = std::make_unique<PrintService>(*printHost);
    }

    void TearDown() override
    {
        for (QDialog* d : root->findChildren<QDialog*>())
            delete d;
        // Cleared before the delete, so that it doesn't point at a destroyed screen.
        screen = nullptr;
        // The QPointer turns null when the screen dies, and deleting null does nothing, so a test
        // that never called open() ends here too.
        delete bookingsScreen.data();
        ScreenFixture::TearDown();
    }

    // Builds the screen and waits for its first refresh to end.
    BookingsScreen* open(int width = 1280)
    {
        root->resize(width, 820);
        // A second open() in one test replaces the first screen; with the old one gone, a search
        // under the root by key can't meet its controls.
        delete bookingsScreen.data();
        bookingsScreen = new BookingsScreen(*service, root.get());
        bookingsScreen->setGeometry(root->rect());
        screen = bookingsScreen;
        root->show();
        bookingsScreen->show();
        settle();
        return bookingsScreen;
    }

    // Lets queued rebuilds and refreshes run, and deleted controls go.
    void settle()
    {
        // One round can queue work for the next: a finished refresh posts a rebuild, and the
        // rebuild leaves old controls to be deleted.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            // processEvents() doesn't by itself carry out deleteLater() calls made outside a
            // running event loop, so these deletions are sent by hand.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            waitFor([&] { return !bookingsScreen || (!bookingsScreen->bookings().loading() && !bookingsScreen->busy()); });
        }
    }

    ::testing::AssertionResult press(const QString& key)
    {
        settle();
        return tap(key);
    }

    bool shown(const QString& key)
    {
        settle();
        QWidget* w = find(key);
        return w && w->isVisible();
    }

    bool on(const QString& key)
    {
        settle();
        return enabled(key);
    }

    QString text(const QString& key)
    {
        settle();
        QWidget* w = find(key);
        if (auto* t = qobject_cast<t1ui::T1Text*>(w))
            return t->text();
        if (auto* a = qobject_cast<t1ui::T1Amount*>(w))
            return a->amount();
        if (auto* b = qobject_cast<t1ui::T1Button*>(w))
            return b->label();
        return w ? w->accessibleName() : QStringLiteral("<none>");
    }

    template <typename T = QDialog>
    T* dialogNamed(const QString& key)
    {
        for (QDialog* d : root->findChildren<QDialog*>()) {
            if (d->objectName() == key && d->isVisible())
                return qobject_cast<T*>(d);
        }
        return nullptr;
    }

    // Finds a hidden dialog too, so callers that need it open also check isVisible().
    PaymentDialog* payment() { return root->findChild<PaymentDialog*>(QStringLiteral("payment-dialog")); }

    std::unique_ptr<ControllerPrintHost> printHost;
    // Holds a reference to *printHost, so it is declared after it and destroyed before it.
    std::unique_ptr<PrintService> service;
    QPointer<BookingsScreen> bookingsScreen;
};

} // namespace pos::test
