// The retail dialogs walked as a person on the English interface and a screen
// reader meet them: no Arabic words but the shop's own data, and every
// control, text and picture named without icon glyphs.
#include "retail/punch_dialog.h"
#include "retail/quick_product_dialog.h"
#include "retail/receipt_actions.h"
#include "retail/sale_options.h"
#include "retail/salesperson_sheet.h"
#include "retail/send_receipt_dialog.h"

#include "payment_fixture.h"

#include "screen_walk.h"

using namespace pos;
using namespace pos::test;

namespace {

// Holds a dialog's whole life in walk: the coroutine is started by the caller, checked while its
// dialog is visible, then awaited to its end, so one walk is over before the next opens on the
// same page.
class DialogsWalkTest : public PaymentFixture {
protected:
    // The texts that may stay Arabic on the English interface. A staff name goes in twice, whole
    // and as the part before its first space, because a screen may show either form.
    QStringList shopData()
    {
        QStringList data;
        for (const StaffMember& m : controller->staff())
            data << m.name << m.name.section(u' ', 0, 0);
        for (const Customer& c : controller->catalog().customers())
            data << c.nameAr;
        return data;
    }

    // Opens the dialog by its task, checks what is shown, closes it.
    void walk(const char* key, QCoro::Task<void> task, const std::function<void()>& inside = {})
    {
        SCOPED_TRACE(key);
        // The key serves as both the failure trace and the object name by which the dialog is
        // found.
        const QString name = QString::fromLatin1(key);
        ASSERT_TRUE(waitFor([&] {
            auto* d = find<QDialog>(name);
            return d && d->isVisible();
        }));
        if (inside)
            inside();
        flush();
        const QStringList arabic = arabicTextsShown(shopData());
        EXPECT_TRUE(arabic.isEmpty()) << arabic.join(u'\n').toStdString();
        const QStringList faults = accessibilityFaultsShown();
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        // Rejects whatever is still visible, not just the dialog named by the key, since inside
        // may have led on to another one. This must come before the await, because the task waits
        // for its dialog to close.
        for (QDialog* d : page->findChildren<QDialog*>()) {
            if (d->isVisible())
                d->reject();
        }
        await(std::move(task));
        flush();
    }
};

} // namespace

TEST_F(DialogsWalkTest, EveryDialogInEnglishForAScreenReader)
{
    setLanguage(QStringLiteral("en"));
    await(controller->pinLogin(member(QStringLiteral("u-owner")), QStringLiteral("1234")));
    LocalDoc doc;
    doc.localNumber = QStringLiteral("T01-000001");
    doc.kind = QStringLiteral("sale");
    doc.createdAt = controller->stamp().iso;
    doc.documentId = QStringLiteral("doc-1");
    doc.json = Json{{"payload", {{"customerId", "c1"}}}, {"qr", "AQVUYXZsbw=="}};
    store->putDoc(doc);

    auto* actions = new ReceiptActions(doc, page);
    actions->show();
    flush();
    EXPECT_TRUE(accessibilityFaultsShown().isEmpty()) << accessibilityFaultsShown().join(u'\n').toStdString();
    // Removed by hand so that its controls are gone from the page before the dialogs are scanned.
    delete actions;

    walk("send-receipt", sendReceiptDialog(page, doc), [&] { EXPECT_TRUE(tap(QStringLiteral("receipt-consent"))); });
    // The second pass goes on past consent to the receipt-sent dialog, so that state is scanned
    // too.
    walk("send-receipt", sendReceiptDialog(page, doc), [&] {
        ASSERT_TRUE(tap(QStringLiteral("receipt-consent")));
        ASSERT_TRUE(tap(QStringLiteral("receipt-send")));
        ASSERT_TRUE(waitFor([&] { return find<QDialog>(QStringLiteral("receipt-sent")) != nullptr; }));
    });
    walk("qr-dialog", showQrDialog(page, QStringLiteral("AQVUYXZsbw==")));
    walk("punch-dialog", punchSelfDialog(page));
    walk("quick-dialog", quickProductDialog(page, QStringLiteral("6291041500213")));
    walk("salesperson-sheet", salespersonSheet(page));
    // Wraps quoteDialog to drop its result, as walk takes a Task<void>. The page goes in as a
    // parameter, which the coroutine frame keeps, unlike a capture in the temporary lambda.
    walk("quote-dialog", [](QWidget* on) -> QCoro::Task<void> { co_await quoteDialog(on); }(page));
}
