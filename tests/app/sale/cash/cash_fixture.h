#pragma once

#include "screen_fixture.h"

#include "pos_controller/controller_print_host.h"
#include "store/local_shift.h"
#include "store/pos_store.h"
#include "ui/common/pin_lengths.h"
#include "ui/printing/print_service.h"

#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/t1_keys.h"

#include <QDialog>
#include <QKeyEvent>

#include <vector>

namespace pos::test {

// A selling till (paired, online, a shift open) over the fake back office,
// with drawer reasons and expense accounts when a test asks for them before
// start(), and an empty page to open the cash dialogs over.
class CashFixture : public ScreenFixture {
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

    void addReasons()
    {
        office.state().sync.putRow(QStringLiteral("reasons"),
                                   Json{{"id", "r-change"}, {"kind", "drawer"}, {"name_ar", "فكة"}, {"name_en", "Change float"}});
        office.state().sync.putRow(QStringLiteral("reasons"),
                                   Json{{"id", "r-safe"}, {"kind", "drawer"}, {"name_ar", "إيداع الخزنة"}});
        office.state().sync.putRow(QStringLiteral("reasons"),
                                   Json{{"id", "r-damaged"}, {"kind", "refund"}, {"name_ar", "تالف"}, {"name_en", "Damaged"}});
    }

    void addAccounts()
    {
        office.state().extraSettings["payoutAccounts"] = Json::array(
            {{{"id", "acc-1"}, {"code", "5101"}, {"nameAr", "نظافة"}, {"nameEn", "Cleaning"}},
             {{"id", "acc-2"}, {"code", "5102"}, {"nameAr", "ضيافة"}}});
    }

    // Pairs, opens a shift, signs the staff member in and shows the page.
    void start(const QString& userId = QStringLiteral("u-cashier"), const QString& pin = QStringLiteral("1111"))
    {
        pairDemo();
        if (!store->openShift()) {
            LocalShift shift;
            shift.localId = QStringLiteral("shift-1");
            shift.userId = userId;
            shift.openedAt = QStringLiteral("2026-03-01T08:00:00.000+03:00");
            store->putShift(shift);
        }
        await(controller->pinLogin(member(userId), pin));
        await(controller->settle());
        printHost = std::make_unique<ControllerPrintHost>(*controller);
        service = std::make_unique<PrintService>(*printHost);
        page = show<QWidget>();
    }

    // The cashier without the drawer permission of the demo staff.
    void startWithoutDrawerRight() { start(QStringLiteral("u-cashier-nd"), QStringLiteral("4444")); }

    QDialog* dialog(const QString& key) { return root->findChild<QDialog*>(key); }
    bool shown(const QString& key)
    {
        QDialog* d = dialog(key);
        return d && d->isVisible();
    }
    ::testing::AssertionResult opened(const QString& key)
    {
        if (waitFor([&] { return shown(key); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no dialog " << key.toStdString();
    }
    ::testing::AssertionResult closed(const QString& key)
    {
        if (waitFor([&] { return !shown(key); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << key.toStdString() << " stays open";
    }

    // Dialogs rebuild parts of themselves; what they replaced goes at the
    // next turn of the loop.
    static void flush()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    ::testing::AssertionResult tap(const QString& key)
    {
        flush();
        return ScreenFixture::tap(key);
    }

    bool enabled(const QString& key)
    {
        flush();
        return ScreenFixture::enabled(key);
    }

    template <typename T = QWidget>
    T* find(const QString& key)
    {
        flush();
        return ScreenFixture::find<T>(key);
    }

    // The text under a key while it is shown, else an empty text.
    QString textOf(const QString& key)
    {
        auto* text = find<t1ui::T1Text>(key);
        return text && text->isVisibleTo(text->window()) ? text->text() : QString();
    }

    void key(const QString& digits)
    {
        for (const QChar d : digits) {
            if (d == QLatin1Char('.'))
                ASSERT_TRUE(tap(QString::fromLatin1(t1ui::keys::NumpadDecimal)));
            else
                ASSERT_TRUE(tap(QString::fromLatin1(t1ui::keys::NumpadKeyPrefix) + d));
        }
    }

    // A supervisor approves with the PIN on the open supervisor prompt.
    void approve(const QString& userId = QStringLiteral("u-super"), const QString& pin = QStringLiteral("2222"))
    {
        ASSERT_TRUE(opened(QStringLiteral("supervisor-dialog")));
        ASSERT_TRUE(tap(QStringLiteral("sup-") + userId));
        pressPin(pin);
    }

    std::vector<OutboxItem> outboxOf(const QString& kind)
    {
        std::vector<OutboxItem> out;
        for (const OutboxItem& item : store->outbox()) {
            if (item.kind == kind)
                out.push_back(item);
        }
        return out;
    }

    std::unique_ptr<ControllerPrintHost> printHost;
    std::unique_ptr<PrintService> service;
    QWidget* page = nullptr;
};

} // namespace pos::test
