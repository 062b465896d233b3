/*
 * Exercises the receipt actions and the send dialog against the fixture's fake back office. A test
 * puts a sale into the local store, openSend starts the dialog as a coroutine kept in one slot,
 * and the test works the widgets by their keys. Results are read from the dialogs, the error line,
 * the store and the requests the fake office recorded. A dialog has to be closed and finishSending
 * called before the next openSend.
 */
#include "retail/receipt_actions.h"
#include "retail/send_receipt_dialog.h"

#include "choice_roles.h"
#include "payment_fixture.h"

#include "core/ids.h"
#include "store/outbox_item.h"

#include "t1_ui/forms/t1_checkbox.h"
#include "t1_ui/forms/t1_segmented.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/t1_keys.h"

using namespace pos;
using namespace pos::test;

namespace {

class ReceiptSendingTest : public PaymentFixture {
protected:
    // A sale as the till stored it: the customer in its payload, a QR text
    // when given, and a back-office id unless it is still unsynced.
    LocalDoc storedSale(const QString& number, std::optional<QString> customerId, std::optional<QString> qr,
                        bool synced = true)
    {
        LocalDoc doc;
        doc.localNumber = number;
        doc.kind = QStringLiteral("sale");
        doc.createdAt = controller->stamp().iso;
        // A missing customer or QR is written as a JSON null, so both keys are always there; an
        // empty QR text is a third case, apart from null.
        doc.json = Json{{"payload", {{"customerId", customerId ? Json(utf8(*customerId)) : Json()}, {"payable", "10.00"}}},
                        {"localNumber", utf8(number)},
                        {"qr", qr ? Json(utf8(*qr)) : Json()}};
        // The id follows from the number: T01-000001 becomes doc-T01-000001. Tests spell that id
        // out in scripted paths and expected requests, so a new prefix breaks them.
        if (synced)
            doc.documentId = QStringLiteral("doc-") + number;
        store->putDoc(doc);
        return doc;
    }

    // A sale stored and queued for the back office whose first push fails,
    // so it is still without a back-office id when the cashier sends it.
    LocalDoc putUnsynced(const QString& number)
    {
        bool failOnce = true;
        // The lambda owns its copy of failOnce, so it may outlive this call. The first push finds
        // true, stores false and gets the 503; the second finds false and passes, which lets a
        // later send sync the sale.
        office.state().sync.pushFault = [failOnce]() mutable -> std::optional<FakePushFault> {
            if (!std::exchange(failOnce, false))
                return std::nullopt;
            return FakePushFault{false, FakeReply::error(503, QStringLiteral("http.503"))};
        };
        LocalDoc doc;
        doc.localNumber = number;
        doc.kind = QStringLiteral("sale");
        doc.shiftLocalId = store->openShift()->localId;
        doc.createdAt = controller->stamp().iso;
        doc.json = Json{{"localNumber", utf8(number)}, {"payable", "10.00"}, {"vat", "1.30"}, {"documentDiscount", "0.00"},
                        {"settled", Json::array({Json{{"method", "cash"}, {"amount", "10.00"}}})}};
        store->putDoc(doc);
        NewOutboxItem item;
        item.idem = uuidV4();
        item.kind = doc.kind;
        item.occurredAt = doc.createdAt;
        item.payload = doc.json;
        item.payload["shiftLocalId"] = utf8(doc.shiftLocalId);
        item.userId = controller->session()->userId;
        // Kept by document number so that a test can name this exact outbox item to the fake
        // office.
        idems.insert(number, item.idem);
        store->enqueue(item);
        controller->afterWrite();
        // The failing push has to be over before the dialog opens, or the one-time fault could hit
        // the push made by the send itself.
        await(controller->settle());
        EXPECT_FALSE(store->doc(number)->documentId.has_value());
        return doc;
    }

    QString outboxIdem(const QString& number) { return idems.value(number); }

    // The error line of the send dialog, empty when none is shown.
    QString errorLine()
    {
        // A missing label and a hidden one both give an empty text, so this can be polled at any
        // moment.
        auto* line = find<t1ui::T1Text>(QStringLiteral("receipt-error"));
        return line && line->isVisible() ? line->text() : QString();
    }

    // Opens the send dialog for the document and waits until it shows.
    bool openSend(const LocalDoc& doc)
    {
        // The task is stored and not awaited here, because it ends with the dialog and the test
        // still has to tap in it.
        sending.emplace(sendReceiptDialog(page, doc));
        return waitFor([&] { return isShown(QStringLiteral("send-receipt")); });
    }

    bool isShown(const QString& key)
    {
        auto* d = find<QDialog>(key);
        return d && d->isVisible();
    }

    void finishSending()
    {
        // The dialog must be closing or closed, else the await does not end. Moving the task out
        // leaves the optional engaged, so the reset is what makes another call, such as the one in
        // TearDown, do nothing.
        if (sending) {
            await(std::move(*sending));
            sending.reset();
        }
    }

    void TearDown() override
    {
        // A failed ASSERT can leave a dialog open. Rejecting the page's dialogs first lets the
        // pending coroutine finish, so finishSending does not hang; the base comes last because
        // the page is still in use here.
        for (QDialog* d : page->findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
            d->reject();
        finishSending();
        PaymentFixture::TearDown();
    }

    QString address() { return find<QLineEdit>(QStringLiteral("receipt-to"))->text(); }

    void setAddress(const QString& text)
    {
        auto* input = find<QLineEdit>(QStringLiteral("receipt-to"));
        // The field may hold the customer's phone or the text of an earlier case.
        input->clear();
        type(QStringLiteral("receipt-to"), text);
    }

    // Index 1 is sms and 2 is email, while the dialog starts on whatsapp. A failed ASSERT in here
    // returns from this helper and not from the calling test.
    void chooseChannel(int index)
    {
        auto* channels = find<t1ui::T1Segmented>(QStringLiteral("receipt-channel"));
        ASSERT_NE(channels, nullptr);
        auto* segment = channels->findChild<QAbstractButton*>(QString::fromLatin1(t1ui::keys::SegmentPrefix) + QString::number(index));
        ASSERT_NE(segment, nullptr);
        QTest::mouseClick(segment, Qt::LeftButton, {}, segment->rect().center());
    }

    QString channel() { return find<t1ui::T1Segmented>(QStringLiteral("receipt-channel"))->value().toString(); }

    // The send dialog's coroutine, from openSend until finishSending.
    std::optional<QCoro::Task<void>> sending;
    QMap<QString, QString> idems;
};

} // namespace

TEST_F(ReceiptSendingTest, DoneViewOffersSendingWhileOnlineAndTheQrOnlyForADocumentWithOne)
{
    setLanguage(QStringLiteral("en"));
    struct Case {
        const char* name;
        std::optional<QString> qr;
        bool qrShown;
    };
    // The second case stores a null QR and the third an empty string; neither may offer the QR
    // button.
    const Case cases[] = {
        {"with_qr", QStringLiteral("AQVUYXZsbw=="), true},
        {"without_qr", std::nullopt, false},
        {"empty_qr", QString(), false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* actions = new ReceiptActions(storedSale(QStringLiteral("T01-00000%1").arg(++n), std::nullopt, c.qr), page);
        actions->show();
        EXPECT_TRUE(enabled(QStringLiteral("done-send")));
        EXPECT_EQ(find(QStringLiteral("done-qr")) != nullptr, c.qrShown);
        // The views share their widget keys, so a leftover from with_qr would let find see a QR
        // button in the next rounds.
        delete actions;
    }

    auto* actions = new ReceiptActions(storedSale(QStringLiteral("T01-000009"), std::nullopt, std::nullopt), page);
    actions->show();
    offline();
    // The controller takes in the changed connection on its tick. The same view must follow it
    // both ways without being rebuilt.
    await(controller->tick());
    ASSERT_FALSE(controller->online());
    EXPECT_FALSE(enabled(QStringLiteral("done-send")));
    online();
    await(controller->tick());
    ASSERT_TRUE(controller->online());
    EXPECT_TRUE(enabled(QStringLiteral("done-send")));
}

TEST_F(ReceiptSendingTest, QrOnScreenShowsTheInvoiceCode)
{
    setLanguage(QStringLiteral("en"));
    auto* actions = new ReceiptActions(storedSale(QStringLiteral("T01-000001"), std::nullopt, QStringLiteral("AQVUYXZsbw==")), page);
    actions->show();
    ASSERT_TRUE(tap(QStringLiteral("done-qr")));
    ASSERT_TRUE(waitFor([&] { return isShown(QStringLiteral("qr-dialog")); }));
    auto* code = find<QWidget>(QStringLiteral("qr-code"));
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->accessibleName(), QStringLiteral("Invoice QR code"));
    // Pins the size hint, so a change of the code's size has to be made here too.
    EXPECT_EQ(code->sizeHint(), QSize(260, 260));
    pictureOf(find<QDialog>(QStringLiteral("qr-dialog")), QStringLiteral("qr-dialog-en"));
    ASSERT_TRUE(tap(QStringLiteral("qr-done")));
    EXPECT_TRUE(waitFor([&] { return !isShown(QStringLiteral("qr-dialog")); }));
}

TEST_F(ReceiptSendingTest, TheCustomersPhoneIsOfferedAndSendWaitsForConsent)
{
    const LocalDoc doc = storedSale(QStringLiteral("T01-000001"), QStringLiteral("c1"), std::nullopt);
    ASSERT_TRUE(openSend(doc));
    EXPECT_EQ(address(), QStringLiteral("+966501112233"));
    EXPECT_EQ(channel(), QStringLiteral("whatsapp"));
    // The offered phone is long enough already, so consent is the one thing missing. Unticking it
    // further down must block sending again.
    EXPECT_FALSE(enabled(QStringLiteral("receipt-send")));
    pictureOf(find<QDialog>(QStringLiteral("send-receipt")), QStringLiteral("send-receipt-ar"));
    ASSERT_TRUE(tap(QStringLiteral("receipt-consent")));
    EXPECT_TRUE(enabled(QStringLiteral("receipt-send")));
    ASSERT_TRUE(tap(QStringLiteral("receipt-consent")));
    EXPECT_FALSE(enabled(QStringLiteral("receipt-send")));

    // A sale without a catalog customer starts with an empty address.
    find<QDialog>(QStringLiteral("send-receipt"))->reject();
    // The first task must end before openSend fills the same slot, and the next lookups by key
    // must not meet the old dialog.
    finishSending();
    flush();
    ASSERT_TRUE(openSend(storedSale(QStringLiteral("T01-000002"), QStringLiteral("c-unknown"), std::nullopt)));
    EXPECT_EQ(address(), QString());
}

TEST_F(ReceiptSendingTest, AnAddressNeedsFiveCharactersWithoutTheSpacesAround)
{
    // The limit counts the trimmed text: "  0501   " is nine characters long but trims to four and
    // stays blocked, while " 05012 " trims to five and passes. Consent is ticked once up front so
    // that the address alone decides.
    ASSERT_TRUE(openSend(storedSale(QStringLiteral("T01-000001"), std::nullopt, std::nullopt)));
    ASSERT_TRUE(tap(QStringLiteral("receipt-consent")));
    struct Case {
        const char* name;
        QString address;
        bool sendable;
    };
    const Case cases[] = {
        {"four_characters", QStringLiteral("0501"), false},
        {"four_with_spaces", QStringLiteral("  0501   "), false},
        {"five_characters", QStringLiteral("05012"), true},
        {"five_with_spaces", QStringLiteral(" 05012 "), true},
    };
    // The three channels share this length rule, so 05012 is accepted for email as well.
    for (int index = 0; index < 3; ++index) {
        chooseChannel(index);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " on channel " + std::to_string(index));
            setAddress(c.address);
            EXPECT_EQ(enabled(QStringLiteral("receipt-send")), c.sendable);
        }
    }
}

TEST_F(ReceiptSendingTest, SwitchingTheChannelKeepsTheTextAndChangesTheField)
{
    setLanguage(QStringLiteral("en"));
    ASSERT_TRUE(openSend(storedSale(QStringLiteral("T01-000001"), std::nullopt, std::nullopt)));
    setAddress(QStringLiteral("0501234567"));
    // Taken before the switch and read after it, so the dialog has to relabel this field and not
    // replace it with a new one.
    auto* input = find<QLineEdit>(QStringLiteral("receipt-to"));
    EXPECT_EQ(input->accessibleName(), QStringLiteral("Mobile number"));
    EXPECT_EQ(input->placeholderText(), QStringLiteral("05XXXXXXXX"));
    EXPECT_TRUE(input->inputMethodHints() & Qt::ImhDialableCharactersOnly);
    chooseChannel(2);
    EXPECT_EQ(channel(), QStringLiteral("email"));
    EXPECT_EQ(address(), QStringLiteral("0501234567"));
    EXPECT_EQ(input->accessibleName(), QStringLiteral("Email"));
    EXPECT_TRUE(input->placeholderText().contains(QLatin1Char('@')));
    EXPECT_TRUE(input->inputMethodHints() & Qt::ImhEmailCharactersOnly);
    pictureOf(find<QDialog>(QStringLiteral("send-receipt")), QStringLiteral("send-receipt-en"));
}

TEST_F(ReceiptSendingTest, SendingAsksTheBackOfficeAndConfirms)
{
    setLanguage(QStringLiteral("en"));
    const LocalDoc doc = storedSale(QStringLiteral("T01-000001"), QStringLiteral("c1"), std::nullopt);
    ASSERT_TRUE(openSend(doc));
    chooseChannel(1);
    // Replaces the phone offered for c1. The request must carry the number trimmed, as 0509998877,
    // and still name c1, since the customer comes from the sale and not from the address.
    setAddress(QStringLiteral("  0509998877 "));
    ASSERT_TRUE(tap(QStringLiteral("receipt-consent")));
    ASSERT_TRUE(tap(QStringLiteral("receipt-send")));
    ASSERT_TRUE(waitFor([&] { return isShown(QStringLiteral("receipt-sent")); }));

    ASSERT_EQ(office.state().tillOps.receiptSends.size(), 1);
    const Json sent = office.state().tillOps.receiptSends.last();
    EXPECT_EQ(sent["documentId"], "doc-T01-000001");
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(sent["body"], (Json{{"channel", "sms"}, {"to", "0509998877"}, {"consent", true}, {"customerId", "c1"}}));
    EXPECT_EQ(sent["userId"], "u-cashier");
    // Read from the store again, because doc is the copy made before sending.
    EXPECT_EQ(store->doc(doc.localNumber)->json["sentTo"][0]["channel"], "sms");

    auto* confirmation = static_cast<t1ui::T1Dialog*>(find<QDialog>(QStringLiteral("receipt-sent")));
    EXPECT_EQ(confirmation->title(), QStringLiteral("Receipt sent"));
    EXPECT_EQ(confirmation->tone(), t1ui::T1ToneName::ok);
    EXPECT_EQ(find(QStringLiteral("receipt-send")), nullptr);
    pictureOf(confirmation, QStringLiteral("receipt-sent-en"));
    ASSERT_TRUE(tap(QStringLiteral("receipt-done")));
    finishSending();
    EXPECT_EQ(office.state().tillOps.receiptSends.size(), 1);
}

// One dialog goes through both failures and then a success, with address and consent entered once.
// A failure must lose nothing the cashier entered, and a tap on send is the whole retry.
TEST_F(ReceiptSendingTest, RefusalsStayInTheDialogForARetry)
{
    setLanguage(QStringLiteral("en"));
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString error;
    };
    const Case cases[] = {
        {"back_office_refuses",
         [&] {
             // The reply carries an Arabic and an English message; with the language set to
             // English the dialog must show the second one as the office worded it.
             office.scriptOnce(QStringLiteral("/v1/pos/receipts/doc-T01-000001/send"),
                               FakeReply::error(422, QStringLiteral("receipt.invalid_to"), QStringLiteral("الرقم غير صحيح."),
                                                QStringLiteral("The number is not valid.")));
         },
         QStringLiteral("The number is not valid.")},
        {"connection_drops",
         [&] { office.script(QStringLiteral("/v1/pos/receipts/doc-T01-000001/send"), FakeReply::dropped()); },
         QStringLiteral("Sending the receipt needs a connection. Connect, then retry.")},
    };
    ASSERT_TRUE(openSend(storedSale(QStringLiteral("T01-000001"), std::nullopt, std::nullopt)));
    setAddress(QStringLiteral("0501234567"));
    ASSERT_TRUE(tap(QStringLiteral("receipt-consent")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        online();
        await(controller->tick());
        c.arrange();
        ASSERT_TRUE(tap(QStringLiteral("receipt-send")));
        // Success ends the wait too, so a send that goes through unexpectedly fails on the checks
        // below and not on a timeout.
        ASSERT_TRUE(waitFor([&] { return !errorLine().isEmpty() || isShown(QStringLiteral("receipt-sent")); }));
        EXPECT_EQ(errorLine(), c.error);
        EXPECT_TRUE(isShown(QStringLiteral("send-receipt")));
        EXPECT_EQ(address(), QStringLiteral("0501234567"));
        EXPECT_FALSE(find<t1ui::T1Checkbox>(QStringLiteral("receipt-consent"))->hasError());
    }
    online();
    await(controller->tick());
    ASSERT_TRUE(tap(QStringLiteral("receipt-send")));
    EXPECT_TRUE(waitFor([&] { return isShown(QStringLiteral("receipt-sent")); }));
}

TEST_F(ReceiptSendingTest, AnUnsyncedSaleIsPushedFirstOrTheCashierIsToldWhereToSendItLater)
{
    setLanguage(QStringLiteral("en"));
    // Pushed by the send itself.
    const LocalDoc pushed = putUnsynced(QStringLiteral("T01-000001"));
    // The one-time fault was used up inside putUnsynced, so the push made by the send gets
    // through. The document id found in the store afterwards proves it.
    ASSERT_TRUE(openSend(pushed));
    setAddress(QStringLiteral("0501234567"));
    ASSERT_TRUE(tap(QStringLiteral("receipt-consent")));
    ASSERT_TRUE(tap(QStringLiteral("receipt-send")));
    ASSERT_TRUE(waitFor([&] { return isShown(QStringLiteral("receipt-sent")); }));
    EXPECT_TRUE(store->doc(pushed.localNumber)->documentId.has_value());
    find<QDialog>(QStringLiteral("receipt-sent"))->accept();
    finishSending();
    flush();

    // The back office never takes it.
    const LocalDoc stuck = putUnsynced(QStringLiteral("T01-000002"));
    // Comes after putUnsynced, which creates the idem. The sale then stays without a back-office
    // id, and the dialog has to name the place for sending it later.
    office.state().sync.unanswered.insert(outboxIdem(stuck.localNumber));
    ASSERT_TRUE(openSend(stuck));
    setAddress(QStringLiteral("0501234567"));
    ASSERT_TRUE(tap(QStringLiteral("receipt-consent")));
    ASSERT_TRUE(tap(QStringLiteral("receipt-send")));
    ASSERT_TRUE(waitFor([&] { return !errorLine().isEmpty(); }));
    EXPECT_TRUE(errorLine().contains(QStringLiteral("«Receipts & reprint»")));
}

TEST_F(ReceiptSendingTest, TheChannelsAreOneChoiceReadAsRadioButtons)
{
    setLanguage(QStringLiteral("en"));
    ASSERT_TRUE(openSend(storedSale(QStringLiteral("T01-000001"), std::nullopt, std::nullopt)));
    // The lambda looks the control up again on each call and holds no pointer to it. Faults are
    // joined into one text, so a failure prints them together and an empty text means none.
    EXPECT_EQ(singleChoiceFaultsAsTapped([&] { return find<t1ui::T1Segmented>(QStringLiteral("receipt-channel")); })
                  .join(QLatin1Char('\n'))
                  .toStdString(),
              "");
}
