/*
 * Gives branch-network screen tests a paired device to run on, then lets them open the screen and
 * read it back by widget key. A test calls pairAs first, since that creates the restaurant
 * controller the stored settings go to; stored and signIn may follow, and open then builds the
 * screen under the shared root. Most readers run the event loop through settle before looking, so
 * they see the state after queued work. Dialogs are searched for under area, which is the root
 * unless a test sets app.
 */
#pragma once

#include "screen_fixture.h"

#include "kitchen_screens/lan_keys.h"
#include "kitchen_screens/lan_screen.h"
#include "restaurant/restaurant_controller.h"
#include "restaurant_screens/rest_common.h"

#include "t1_ui/components/t1_status_badge.h"
#include "t1_ui/forms/t1_segmented.h"

#include <QDialog>
#include <QLabel>

#include <memory>

namespace pos::test {

// A till paired in a chosen device mode, nobody signed in (the branch
// network opens without a cashier), its restaurant side over it with the
// hub on a free port, and the restaurant scope on the root.
class LanScreenFixture : public ScreenFixture {
protected:
    void SetUp() override
    {
        // The base runs first because the pairing codes below go into its office state.
        ScreenFixture::SetUp();
        // A device of each kind the branch network serves.
        auto& codes = office.state().pairingCodes;
        // codeFor returns these same code strings, so a code changed here must change there too.
        codes.append({QStringLiteral("KDS-0001"), QStringLiteral("b-main"), QStringLiteral("K01"),
                      QStringLiteral("Kitchen 1"), QStringLiteral("kitchen"), false});
        codes.append({QStringLiteral("BRD-0001"), QStringLiteral("b-main"), QStringLiteral("B01"),
                      QStringLiteral("Board 1"), QStringLiteral("ready_board"), false});
        codes.append({QStringLiteral("KSK-0001"), QStringLiteral("b-main"), QStringLiteral("S01"),
                      QStringLiteral("Kiosk 1"), QStringLiteral("kiosk"), false});
    }

    void TearDown() override
    {
        // Dialogs go before the screen, while the root that holds them is still alive.
        for (QDialog* d : root->findChildren<QDialog*>())
            delete d;
        delete screen;
        screen = nullptr;
        // A test that never paired has no controller to stop.
        if (rest)
            await(rest->stop());
        // The root goes before the controller because the scope installed on it was given that
        // controller. Both go before the base tears down the controller that the restaurant side
        // was built on.
        root.reset();
        rest.reset();
        ScreenFixture::TearDown();
    }

    // Pairs as a device of the mode and starts its restaurant side.
    static QString codeFor(const QString& mode)
    {
        if (mode == u"kitchen")
            return QStringLiteral("KDS-0001");
        if (mode == u"ready_board")
            return QStringLiteral("BRD-0001");
        if (mode == u"kiosk")
            return QStringLiteral("KSK-0001");
        if (mode == u"waiter")
            return QStringLiteral("DEMO-5678");
        // Any mode not named above lands here, and the mode check in pairAs fails if the device
        // comes out different.
        return QStringLiteral("DEMO-1234");
    }

    // A failed ASSERT returns from this method only, not from the test, so rest can still be null
    // afterwards.
    void pairAs(const QString& mode)
    {
        await(controller->pair(codeFor(mode)));
        await(controller->settle());
        ASSERT_TRUE(controller->device());
        ASSERT_EQ(controller->device()->mode, mode);
        rest = std::make_unique<RestaurantController>(*controller);
        // Port 0 makes the system pick an unused port, so it has to be set before start.
        rest->lanPort = 0;
        await(rest->start());
        // The callbacks below can outlive the controller. The guarded pointer turns null when it
        // is destroyed, and they then report off and no notices instead of reading freed memory.
        QPointer<RestaurantController> side(rest.get());
        KitchenView kitchen;
        kitchen.lanStatus = [side] { return side ? side->lanStatus() : LanStatus::off; };
        kitchen.notices = [side] { return side ? side->notices() : std::vector<ReadyNotice>{}; };
        RestaurantScope::installOn(root.get(), *rest, kitchen);
    }

    void signIn(const QString& userId, const QString& pin)
    {
        await(controller->pinLogin(member(userId), pin));
        await(controller->settle());
    }

    // The stored settings, as an earlier Save left them.
    void stored(const QString& role, const QString& host, const QString& code)
    {
        await(rest->setLan(role, host, code));
    }

    // Replaces any screen opened earlier, so a pointer from a previous call is dead after this
    // one. The default lookup returns one fixed address, which keeps results independent of the
    // machine's own network.
    LanScreen* open(LanScreen::AddressLookup addresses = [] { return QStringList{QStringLiteral("192.168.1.20")}; })
    {
        delete screen;
        auto* made = new LanScreen(root.get(), std::move(addresses));
        made->setGeometry(root->rect());
        screen = made;
        root->show();
        made->show();
        settle();
        return made;
    }

    void settle()
    {
        // processEvents does not carry out deferred deletes by itself, so they are sent
        // explicitly. Several rounds are run because handling one event can post another.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    bool shown(const QString& key)
    {
        settle();
        QWidget* w = find(key);
        // Visibility is judged relative to the root, so a hidden parent in between counts as not
        // shown, and so does a missing widget.
        return w && w->isVisibleTo(root.get());
    }

    QString fieldText(const QString& key) { return find<QLineEdit>(key) ? find<QLineEdit>(key)->text() : QStringLiteral("<none>"); }
    QString lineText(const QString& key)
    {
        settle();
        auto* label = find<QLabel>(key);
        return label ? label->text() : QStringLiteral("<none>");
    }

    t1ui::T1StatusBadge* badge()
    {
        settle();
        return find<t1ui::T1StatusBadge>(lan_keys::status);
    }
    QString badgeText()
    {
        t1ui::T1StatusBadge* b = badge();
        return b ? b->label() : QStringLiteral("<no badge>");
    }

    // The role rows that show as chosen.
    QStringList chosenRoles()
    {
        // Collects every selected row instead of stopping at the first, so two rows lit at once
        // show up as a two-entry list. With only the client row selected the result is {"client"}.
        settle();
        QStringList out;
        for (const char* role : {"off", "main", "client"}) {
            auto* row = find<t1ui::T1PosPressable>(lan_keys::role(QString::fromLatin1(role)));
            if (row && row->isSelected())
                out << QString::fromLatin1(role);
        }
        return out;
    }

    QDialog* authDialog()
    {
        auto* dialog = area()->findChild<QDialog*>(QStringLiteral("device-auth-dialog"));
        // A dialog that exists but is hidden counts as absent, so waiting on this means waiting
        // until it can be clicked.
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

    // A staff member with the device permission confirms with their PIN.
    void ownerConfirms()
    {
        ASSERT_TRUE(waitFor([&] { return authDialog() != nullptr; }));
        // Looks the dialog and button up afresh for each press. A failed ASSERT in here ends that
        // press only; the presses after it still run.
        const auto press = [&](const QString& key) {
            auto* control = authDialog()->findChild<QAbstractButton*>(key);
            ASSERT_TRUE(control && control->isEnabled()) << key.toStdString();
            QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
        };
        press(QStringLiteral("device-auth-staff-u-owner"));
        // Presses pin-key-1 to pin-key-4 in turn, before confirm, which must be enabled by then.
        for (const QChar d : QStringLiteral("1234"))
            press(QStringLiteral("pin-key-") + d);
        press(QStringLiteral("device-auth-confirm"));
    }

    // Where the screens and their dialogs live: the root, or the root view
    // a test mounts.
    QWidget* area() const { return app ? app : root.get(); }

    std::unique_ptr<RestaurantController> rest;
    // Not owned here: TearDown neither deletes nor clears it.
    QWidget* app = nullptr;
};

} // namespace pos::test
