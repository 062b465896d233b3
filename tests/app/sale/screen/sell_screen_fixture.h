#pragma once

#include "layout_fixture.h"

#include "pos_controller/controller_print_host.h"
#include "pos_controller/pos_controller.h"
#include "sale/sell_screen.h"
#include "sell/cart.h"
#include "sell/catalog.h"
#include "store/local_shift.h"
#include "ui/barcode_wedge.h"
#include "ui/printing/print_service.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <memory>

namespace pos::test {

// A selling till (paired, a shift open, the demo cashier signed in) with the
// layouts' shop in its catalog, and the real sale screen under the root.
// Products reach the cart through a plain add (no variant, weight or serial
// prompts), recorded in `added`.
class SellScreenFixture : public ScreenFixture {
protected:
    SellScreenFixture()
    {
        catalogSource = [this](std::optional<QString>) -> QCoro::Task<Catalog> { co_return Catalog(parts); };
    }

    void SetUp() override
    {
        ScreenFixture::SetUp();
        pairDemo();
        if (withShift && !store->openShift()) {
            LocalShift shift;
            shift.localId = QStringLiteral("shift-1");
            shift.userId = QStringLiteral("u-cashier");
            shift.openedAt = QStringLiteral("2026-03-01T08:00:00.000+03:00");
            store->putShift(shift);
        }
        signIn(QStringLiteral("u-cashier"));
        printHost = std::make_unique<ControllerPrintHost>(*controller);
        printService = std::make_unique<PrintService>(*printHost);
    }

    void TearDown() override
    {
        delete sell;
        sell = nullptr;
        ScreenFixture::TearDown();
    }

    void signIn(const QString& userId, const QString& pin = QStringLiteral("1111"))
    {
        await(controller->pinLogin(member(userId), pin));
        await(controller->settle());
    }

    // The sale screen at the given width, shown and active.
    SellScreen* open(int width = 1280)
    {
        delete sell;
        root->resize(width, 820);
        sell = new SellScreen(*printService, root.get());
        sell->setGeometry(root->rect());
        sell->setAddStep([this](QWidget*, Product product, std::optional<ScanHit>) -> QCoro::Task<std::optional<CartLine>> {
            added << product.id;
            const CartLine line = controller->cart().add(product);
            controller->cartChanged();
            co_return line;
        });
        sell->wedge().setClock([this] { return nowUs; });
        root->show();
        sell->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        root->activateWindow();
        settle();
        return sell;
    }

    void resize(int width)
    {
        root->resize(width, 820);
        sell->setGeometry(root->rect());
        settle();
    }

    // Types a code as a scanner does (keys 10 ms apart, then Enter) into the
    // window in front: the dialog's when one is open, else the screen's.
    void scanKeys(const QString& code)
    {
        nowUs += 1'000'000;
        QWindow* window = frontWindow();
        for (QChar c : code) {
            nowUs += 10'000;
            QTest::keyClick(window, c.toLatin1());
        }
        nowUs += 10'000;
        QTest::keyClick(window, Qt::Key_Return);
        settle();
    }

    // Presses a key binding on the screen's window.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A closed dialog hands the activation back to the screen's window.
        if (!QApplication::activeModalWidget()) {
            root->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(root.get()));
        }
        QTest::keyClick(frontWindow(), key, modifiers);
        settle();
    }

    QWindow* frontWindow()
    {
        if (QWidget* modal = QApplication::activeModalWidget())
            return modal->windowHandle();
        return root->windowHandle();
    }

    // The dialog or sheet with the key, once it shows.
    template <typename T = QDialog>
    T* waitForDialog(const QString& key)
    {
        T* found = nullptr;
        waitFor([&] {
            found = root->findChild<T*>(key);
            return found && found->isVisible();
        });
        return found;
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    QLineEdit* searchInput() { return find<QLineEdit>(QStringLiteral("sell-search")); }

    QStringList cartProducts()
    {
        QStringList ids;
        for (const CartLine& line : controller->cart().lines())
            ids << line.productId.value_or(QString());
        return ids;
    }

    CartLine add(const QString& productId)
    {
        const Product* p = controller->catalog().productById(productId);
        EXPECT_NE(p, nullptr) << productId.toStdString();
        const CartLine line = controller->cart().add(*p);
        settle();
        return line;
    }

    bool withShift = true;
    CatalogParts parts = shopParts();
    std::unique_ptr<ControllerPrintHost> printHost;
    std::unique_ptr<PrintService> printService;
    SellScreen* sell = nullptr;
    QStringList added;
    qint64 nowUs = 10'000'000;
};

} // namespace pos::test
