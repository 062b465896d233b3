/*
 * Prepares a till that can sell and refund, and gives refund tests the means to create originals,
 * open the refund page and read it through widget keys. A test makes an original with sellHere()
 * or remoteSale(), calls open(), then lookUp(), and works on the loaded page. The page rebuilds
 * itself through queued events, so the helpers that reach widgets flush those events first. Widget
 * pointers should therefore not be kept across helper calls, as a flush may free what they point
 * to.
 */
#pragma once

#include "screen_fixture.h"

#include "pos_controller/controller_print_host.h"
#include "sale/refund_screen.h"
#include "store/local_shift.h"
#include "ui/barcode_wedge.h"
#include "ui/common/pin_lengths.h"
#include "ui/printing/print_service.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/forms/t1_checkbox.h"
#include "t1_ui/foundation/t1_amount.h"

#include <QDialog>
#include <QKeyEvent>

namespace pos::test {

// A selling till (paired, online, a shift open, the demo cashier signed in:
// "pos.refund" without "pos.refund.approve") with two products, a print
// service, and the refund page under the root. Originals are sold here or
// put at the back office (remoteSale) with the lines and payments a case
// needs.
class RefundFixture : public ScreenFixture {
protected:
    void SetUp() override
    {
        // The products are at the office before the till pairs, so they reach the catalog in which
        // sellHere() looks them up by id.
        office.state().sync.putRow(QStringLiteral("products"),
                                   Json{{"id", "p-water"}, {"name_ar", "ماء"}, {"name_en", "Water"},
                                        {"sale_price", "2.50"}, {"active", true}});
        office.state().sync.putRow(QStringLiteral("products"),
                                   Json{{"id", "p-coffee"}, {"name_ar", "قهوة"}, {"sale_price", "20.00"}, {"active", true}});
        ScreenFixture::SetUp();
        PinLengths::forgetAll();
        pairDemo();
        // A shift is added only when the store has none open, so an existing one is not replaced.
        if (!store->openShift()) {
            LocalShift shift;
            shift.localId = QStringLiteral("shift-1");
            shift.userId = QStringLiteral("u-cashier");
            shift.openedAt = QStringLiteral("2026-03-01T08:00:00.000+03:00");
            store->putShift(shift);
        }
        signIn();
        // The print service works through the host, and the host through the controller, so they
        // are created in that order and after the controller exists.
        printHost = std::make_unique<ControllerPrintHost>(*controller);
        service = std::make_unique<PrintService>(*printHost);
    }

    void TearDown() override
    {
        // Open dialogs are rejected first, so prompts still waiting on them can end while the page
        // is there. The root owns the page, so both pointers are cleared before the root is
        // destroyed, and the controller settles after that.
        for (QDialog* d : root->findChildren<QDialog*>())
            d->reject();
        flush();
        screen = nullptr;
        page = nullptr;
        root.reset();
        await(controller->settle());
        PinLengths::forgetAll();
        ScreenFixture::TearDown();
    }

    void signIn(const QString& user = QStringLiteral("u-cashier"), const QString& pin = QStringLiteral("1111"))
    {
        await(controller->pinLogin(member(user), pin));
        await(controller->settle());
    }

    // Opens the refund page (a new one) under the root.
    RefundScreen* open()
    {
        // screen and page point to the same widget, so this frees the page of an earlier open().
        // On the first call there may be nothing to delete, which is harmless for a null pointer.
        delete screen;
        page = new RefundScreen(*service, root.get());
        page->setGeometry(root->rect());
        screen = page;
        root->show();
        page->show();
        flush();
        return page;
    }

    // Sells the products (id, quantity) for cash here; the local number.
    QString sellHere(const QList<QPair<QString, QString>>& items)
    {
        for (const auto& [id, quantity] : items) {
            const Product* product = controller->catalog().productById(id);
            // An EXPECT with an early return, because ASSERT macros cannot be used in a function
            // that returns a value. An unknown product thus yields an empty number.
            EXPECT_NE(product, nullptr) << id.toStdString();
            if (!product)
                return QString();
            AddOptions options;
            options.quantity = Dec::parse(quantity);
            controller->cart().add(*product, options);
        }
        controller->cartChanged();
        // The cash tender is exactly the payable amount, so the sale is paid in full with no
        // change due.
        const Dec payable = Dec::parse(controller->cart().totals().doc.payable);
        IssuedDoc issued = await(controller->issueSale({Tender{QStringLiteral("cash"), payable}}));
        await(controller->settle());
        return issued.doc.localNumber;
    }

    // Numbers are given as text and go into the document unchanged; returned is the quantity
    // already taken back by earlier refunds.
    struct RemoteLine {
        const char* name;
        const char* quantity;
        const char* returned;
        const char* unitPrice;
    };

    // A sale of another till, known only to the back office.
    void remoteSale(const QString& number, const QList<RemoteLine>& lines, const QStringList& methods)
    {
        Json rows = Json::array();
        int lineNo = 0;
        for (const RemoteLine& line : lines) {
            ++lineNo;
            // Unit prices include tax, so the net is the gross divided by 1.15: 2 at 11.50 is
            // 23.00 gross and 20.00 net. The net is for the full quantity sold, whatever has been
            // returned.
            const Dec gross = Dec::parse(line.unitPrice) * Dec::parse(line.quantity);
            rows.push_back(Json{{"id", "line-" + std::to_string(lineNo)},
                                {"lineNo", lineNo},
                                {"description", line.name},
                                {"quantity", line.quantity},
                                {"returnedQty", line.returned},
                                {"unitPrice", line.unitPrice},
                                {"discount", "0.00"},
                                {"net", utf8((gross / Dec::parse("1.15")).toFixed(2))}});
        }
        // Adds one payment of 10.00 per method, whatever the lines come to. Cases can depend on
        // which methods were used, but not on the payments matching the total.
        Json payments = Json::array();
        for (const QString& method : methods)
            payments.push_back(Json{{"method", utf8(method)}, {"amount", "10.00"}});
        office.state().sync.documents.insert(number, Json{{"id", "doc-" + utf8(number)},
                                                          {"localNumber", utf8(number)},
                                                          {"issueDate", "2026-03-01"},
                                                          {"pricesIncludeTax", true},
                                                          {"documentDiscount", "0.00"},
                                                          {"documentDiscountReturned", "0.00"},
                                                          {"payments", payments},
                                                          {"lines", rows}});
    }

    // Types a number and runs the lookup with Enter; true once that
    // original is loaded.
    ::testing::AssertionResult lookUp(const QString& number)
    {
        auto* input = find<QLineEdit>(QStringLiteral("refund-number"));
        if (!input)
            return ::testing::AssertionFailure() << "no number field";
        input->setFocus();
        input->setText(number);
        QTest::keyClick(input, Qt::Key_Return);
        // Waits for the matching number as well as for the page to be idle, so an original left
        // from an earlier lookup is not taken for this one.
        if (waitFor([&] { return !page->busy() && page->original() && page->original()->number == number; })) {
            flush();
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "original " << number.toStdString() << " not loaded";
    }

    // Runs what the page queued (its rebuild) and frees what it replaced.
    static void flush()
    {
        // Handling one event can queue another, such as a rebuild that then discards old widgets,
        // hence several rounds. Deferred deletions are sent explicitly because processEvents()
        // alone does not free those widgets.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    ::testing::AssertionResult tap(const QString& key)
    {
        // Flushed before the tap so that it hits the rebuilt widget and not one about to go, and
        // again afterwards so that the next check sees the result.
        flush();
        ::testing::AssertionResult result = ScreenFixture::tap(key);
        flush();
        return result;
    }

    // Hides the base version so that a lookup by key sees the page after its pending rebuild. The
    // returned pointer is good only until the next flush.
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

    bool selected(const QString& key)
    {
        auto* chip = find<t1ui::T1Button>(key);
        return chip && chip->isSelected();
    }

    QString labelOf(const QString& key)
    {
        auto* button = find<t1ui::T1PosPressable>(key);
        // A missing button gives a text of its own, so a failed comparison can tell it from a
        // button with an empty label.
        return button ? button->label() : QStringLiteral("<none>");
    }

    QString amountOf(const QString& key)
    {
        QWidget* holder = find(key);
        // The key may name the amount itself or a widget around it; in the second case the first
        // amount found inside is used.
        auto* amount = qobject_cast<t1ui::T1Amount*>(holder);
        if (!amount && holder)
            amount = holder->findChild<t1ui::T1Amount*>();
        return amount ? amount->amount() : QStringLiteral("<none>");
    }

    QString errorText()
    {
        auto* alert = find<t1ui::T1InlineAlert>(QStringLiteral("refund-error"));
        // No alert and an alert without a message both read as empty.
        return alert ? alert->message() : QString();
    }

    QDialog* dialog(const QString& key) { return root->findChild<QDialog*>(key); }

    ::testing::AssertionResult opened(const QString& key)
    {
        if (waitFor([&] { return dialog(key) && dialog(key)->isVisible(); }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no dialog " << key.toStdString();
    }

    // The refunds the back office has recorded (pushed or posted).
    int refundsAtOffice()
    {
        int count = 0;
        for (const FakePushedItem& item : office.state().sync.applied) {
            if (item.kind == QLatin1String("refund"))
                ++count;
        }
        return count;
    }

    // Counts the refunds in the till's own store, up to 100, whether or not the office has them.
    // Comparing it with refundsAtOffice() shows what has not arrived there yet.
    int refundsHere() { return int(store->docs(100, DocQuery{QStringLiteral("refund"), std::nullopt}).size()); }

    // The service refers to the host, so the host is declared first and is destroyed after it.
    std::unique_ptr<ControllerPrintHost> printHost;
    std::unique_ptr<PrintService> service;
    RefundScreen* page = nullptr;
};

} // namespace pos::test
