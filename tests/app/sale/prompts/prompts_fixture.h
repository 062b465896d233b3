#pragma once

#include "screen_fixture.h"

#include "ui/common/pin_lengths.h"

#include <QDialog>

namespace pos::test {

// A paired till with the demo cashier signed in and an empty screen to open
// the prompts over. Tests change the demo staff and settings before start().
class PromptsFixture : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        PinLengths::forgetAll();
    }

    void TearDown() override
    {
        PinLengths::forgetAll();
        ScreenFixture::TearDown();
    }

    FakeStaff& staffOf(const QString& id)
    {
        for (FakeStaff& member : office.state().staff) {
            if (member.userId == id)
                return member;
        }
        ADD_FAILURE() << "no staff member " << id.toStdString();
        return office.state().staff.first();
    }

    // Pairs, signs the cashier in online and shows an empty screen.
    void start(const QString& cashier = QStringLiteral("u-cashier"), const QString& pin = QStringLiteral("1111"))
    {
        if (!controller->device())
            pairDemo();
        await(controller->pinLogin(member(cashier), pin));
        await(controller->settle());
        show<QWidget>();
    }

    // Signs a member in online once, so the till can check their PIN offline.
    void knownOffline(const QString& id, const QString& pin)
    {
        await(controller->pinLogin(member(id), pin));
        controller->lock();
    }

    QDialog* dialog(const QString& key) { return root->findChild<QDialog*>(key); }

    // Waits until a dialog of that key is open.
    ::testing::AssertionResult opened(const QString& key)
    {
        if (waitFor([&] { return dialog(key) && dialog(key)->isVisible(); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no dialog " << key.toStdString();
    }
};

} // namespace pos::test
