#pragma once

#include "screen_fixture.h"

#include "pos_controller/controller_print_host.h"
#include "sale/done_view.h"
#include "sale/payment_dialog.h"
#include "sale/payment_window.h"
#include "store/local_shift.h"
#include "ui/printing/print_service.h"

#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/pos/t1_numpad.h"
#include "t1_ui/pos/t1_payment_method_tiles.h"
#include "t1_ui/t1_keys.h"

#include <QKeyEvent>
#include <QLabel>

#include <optional>

namespace pos::test {

// A selling till (paired, online, a shift open, the demo cashier signed in)
// whose catalog holds products at the prices the cases need, and a print
// service over the fake printer. The payment dialog opens over an empty
// page; its prompts are answered by the test's own steps.
class PaymentFixture : public ScreenFixture {
protected:
    void SetUp() override
    {
        for (const auto& [id, price] : {std::pair{"p-100", "100.00"}, std::pair{"p-12345", "123.45"},
                                        std::pair{"p-120", "120.00"}, std::pair{"p-40", "40.00"},
                                        std::pair{"p-80", "80.00"}}) {
            office.state().sync.putRow(QStringLiteral("products"), Json{{"id", id},
                                                                         {"name_ar", std::string("صنف ") + price},
                                                                         {"sale_price", price},
                                                                         {"active", true}});
        }
        office.state().sync.putRow(QStringLiteral("customers"),
                                   Json{{"id", "c1"}, {"code", "C-0001"}, {"kind", "individual"},
                                        {"name_ar", "خالد العمري"}, {"name_en", "Khalid Al-Omari"},
                                        {"phone", "+966501112233"}});
        ScreenFixture::SetUp();
        pairDemo();
        if (!store->openShift()) {
            LocalShift shift;
            shift.localId = QStringLiteral("shift-1");
            shift.userId = QStringLiteral("u-cashier");
            shift.openedAt = QStringLiteral("2026-03-01T08:00:00.000+03:00");
            store->putShift(shift);
        }
        signIn();
        printHost = std::make_unique<ControllerPrintHost>(*controller);
        service = std::make_unique<PrintService>(*printHost);
        page = show<QWidget>();
    }

    void TearDown() override
    {
        // A dialog still open goes with its screen; its task then ends
        // with nothing and is awaited, so nothing is left running.
        if (PaymentDialog* d = dialog())
            delete d;
        if (running) {
            EXPECT_FALSE(await(std::move(*running)).has_value());
            running.reset();
        }
        ScreenFixture::TearDown();
    }

    void signIn()
    {
        await(controller->pinLogin(member(QStringLiteral("u-cashier")), QStringLiteral("1111")));
        await(controller->settle());
    }

    // Puts one of the catalog's products in the cart.
    void sell(const QString& productId, const QString& quantity = QStringLiteral("1"))
    {
        const Product* product = controller->catalog().productById(productId);
        ASSERT_NE(product, nullptr) << productId.toStdString();
        AddOptions options;
        options.quantity = Dec::parse(quantity);
        controller->cart().add(*product, options);
        controller->cartChanged();
    }

    void chooseCustomer()
    {
        controller->cart().setCustomer(controller->catalog().customers().value(0));
    }

    // Opens the dialog and waits until it shows; its prompts go to `steps`.
    PaymentDialog* open(IssueSale issue = {}, std::optional<Dec> tip = std::nullopt)
    {
        running.emplace(paymentDialog(page, *service, std::move(issue), std::move(tip)));
        PaymentDialog* shown = nullptr;
        waitFor([&] {
            shown = dialog();
            return shown && shown->isVisible();
        });
        if (shown)
            shown->setSteps(steps);
        return shown;
    }

    PaymentDialog* dialog() { return page ? page->findChild<PaymentDialog*>(QStringLiteral("payment-dialog")) : nullptr; }

    // The dialog's result once it closed (waits for it).
    std::optional<IssuedDoc> result()
    {
        std::optional<IssuedDoc> out = await(std::move(*running));
        running.reset();
        return out;
    }

    // Whether the dialog has gone from the screen.
    bool closed() { return !dialog() || !dialog()->isVisible(); }

    // The dialog rebuilds parts of itself (and the keypad its keys) as the
    // payment changes; the parts it replaced go at the next turn of the
    // loop. Taps and lookups see only what is on screen now.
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

    template <typename T = QWidget>
    T* find(const QString& key)
    {
        flush();
        return ScreenFixture::find<T>(key);
    }

    bool enabled(const QString& key)
    {
        flush();
        return ScreenFixture::enabled(key);
    }

    // The printer notice shown over the dialog, or an empty text.
    QString printerNotice()
    {
        auto* notice = find<QLabel>(QStringLiteral("printer-error"));
        return notice ? notice->text() : QString();
    }

    // The keypad, tiles and texts of the open dialog.
    t1ui::T1Numpad* pad() { return find<t1ui::T1Numpad>(QStringLiteral("pay-pad")); }
    t1ui::T1PaymentMethodTiles* tiles() { return find<t1ui::T1PaymentMethodTiles>(QStringLiteral("pay-methods")); }

    void choose(t1ui::T1PaymentMethod method)
    {
        ASSERT_TRUE(tap(QString::fromLatin1(t1ui::keys::PaymentPrefix) + t1ui::paymentMethodName(method)));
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

    void enter()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(pad(), &press);
        QCoreApplication::processEvents();
    }

    // The amount shown by an amount widget under a key ("pay-change"), as text.
    QString amountOf(const QString& key)
    {
        QWidget* holder = find(key);
        if (!holder)
            return QStringLiteral("<none>");
        auto* amount = qobject_cast<t1ui::T1Amount*>(holder);
        if (!amount)
            amount = holder->findChild<t1ui::T1Amount*>();
        return amount ? amount->amount() : QStringLiteral("<no amount>");
    }

    QString textOf(const QString& key)
    {
        QWidget* holder = find(key);
        if (!holder)
            return QStringLiteral("<none>");
        auto* text = qobject_cast<t1ui::T1Text*>(holder);
        if (!text)
            text = holder->findChild<t1ui::T1Text*>();
        return text ? text->text() : QStringLiteral("<no text>");
    }

    QList<Tender> tenders() { return dialog() ? dialog()->tenders() : QList<Tender>(); }

    // Steps of the dialog: the card charge, the void confirmation, the gift code.
    PaymentSteps steps = PaymentSteps::standard();
    std::unique_ptr<ControllerPrintHost> printHost;
    std::unique_ptr<PrintService> service;
    QWidget* page = nullptr;
    std::optional<QCoro::Task<std::optional<IssuedDoc>>> running;
};

} // namespace pos::test
