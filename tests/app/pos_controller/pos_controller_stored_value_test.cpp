// Gift-card sales, wallet top-ups and the balances of stored value.
#include "till_ops_fixture.h"

using namespace pos;
using namespace pos::test;

namespace {

// Adds builders for customers, payments and gift card sales to the till fixture. The defaults make
// a valid cash sale, so each test changes just the part it is about.
class StoredValueTest : public TillOpsFixture {
protected:
    static Customer customer(const QString& id, const std::optional<QString>& phone = std::nullopt)
    {
        Customer c;
        c.id = id;
        c.kind = QStringLiteral("person");
        c.nameAr = QStringLiteral("خالد");
        c.phone = phone;
        return c;
    }

    static Tender cash(const char* amount)
    {
        Tender t;
        t.method = QStringLiteral("cash");
        t.amount = Dec::of(amount);
        return t;
    }

    // The payment equals the value of the card, and each call makes its own idempotency key, so
    // two sales in one test are not taken for a repeat of each other.
    GiftCardSale giftSale(const char* value, const QString& recipient = QString())
    {
        GiftCardSale sale;
        sale.idempotencyKey = uuidV4();
        sale.payment = cash(value);
        sale.recipientName = recipient;
        sale.value = Dec::of(value);
        return sale;
    }

    // Prepaid sales need an open shift. settle lets the work started by the login and the opening
    // finish, so it does not mix with what the test does next.
    void openDay()
    {
        signIn();
        await(controller->openShift({}));
        await(controller->settle());
    }
};

// The refusal comes before anything is sent, as the empty list of sales at the end shows. The
// points of a customer without a phone are the exception: there is no account to ask for, so the
// answer is an unusable balance with its reason and not an error.
TEST_F(StoredValueTest, OfflineEverythingButANoPhoneBalanceIsRefused)
{
    openDay();
    goOffline();
    EXPECT_EQ(refusal(controller->giftCardBalance(QStringLiteral("GC1"))).code(), QStringLiteral("pos.stored_offline"));
    EXPECT_EQ(refusal(controller->walletBalance(customer(QStringLiteral("c1")))).code(), QStringLiteral("pos.stored_offline"));
    EXPECT_EQ(refusal(controller->sellGiftCards(giftSale("100"))).code(), QStringLiteral("pos.stored_offline"));
    WalletTopup topup{.amount = Dec::of("50"), .customer = customer(QStringLiteral("c1")), .idempotencyKey = uuidV4(), .payment = cash("50")};
    EXPECT_EQ(refusal(controller->topupWallet(topup)).code(), QStringLiteral("pos.stored_offline"));
    const StoredBalance points = await(controller->pointsBalance(customer(QStringLiteral("c1"))));
    EXPECT_FALSE(points.usable);
    EXPECT_EQ(points.reasonEn, QStringLiteral("No mobile number — no loyalty account"));
    EXPECT_TRUE(office.state().tillOps.giftCardSales.isEmpty());
}

TEST_F(StoredValueTest, ReadyOnlyWhenNothingWaitsToSync)
{
    openDay();
    putDoc(QStringLiteral("sale"), QStringLiteral("T01-000001"), QStringLiteral("10.00"), QStringLiteral("0.00"),
           {{QStringLiteral("cash"), QStringLiteral("10.00")}});
    // A sale that is waiting does not refuse by itself: with the line up it can still reach the
    // office, and the call passes.
    await(controller->readyForStored());

    goOffline();
    const LocalDoc doc = putDoc(QStringLiteral("sale"), QStringLiteral("T01-000002"), QStringLiteral("10.00"),
                                QStringLiteral("0.00"), {{QStringLiteral("cash"), QStringLiteral("10.00")}});
    // The office leaves this one item without an answer, so it stays in the queue although the
    // till is back online. That separates pos.sync_first from the offline refusal.
    office.state().sync.unanswered.insert(outboxOf(QStringLiteral("sale")).back().idem);
    online();
    await(controller->tick());
    await(controller->settle());
    ASSERT_TRUE(controller->online());
    EXPECT_EQ(refusal(controller->readyForStored()).code(), QStringLiteral("pos.sync_first"));
    // The missing customer is named before the waiting item, which is still in the queue here.
    const PosError noCustomer = refusal(controller->readyForStored(true));
    EXPECT_EQ(noCustomer.code(), QStringLiteral("wallet.customer_required"));
    EXPECT_EQ(noCustomer.messageEn(), QStringLiteral("Paying from the wallet or with points needs the customer."));
    EXPECT_EQ(noCustomer.messageAr(), QStringLiteral("الدفع من المحفظة أو بالنقاط يحتاج اختيار العميل."));
}

TEST_F(StoredValueTest, GiftCardSaleKeepsNoCodeOnTheDevice)
{
    openDay();
    // The second card comes without a code. It still gets its line in the document, which has two,
    // while the list of codes has one.
    office.state().tillOps.giftCardCards = Json::array(
        {{{"code", "GC7Q2M9K4TAA"}, {"value", "100.00"}, {"masked", "GC-••••-••••-4TAA"}, {"expiresAt", "2027-01-01"}},
         {{"value", "100.00"}, {"masked", "GC-••••-••••-9ZZZ"}, {"expiresAt", nullptr}}});
    QList<std::pair<LocalDoc, ReceiptPrintOptions>> printed;
    controller->setPrintReceipt([&printed](LocalDoc doc, ReceiptPrintOptions options) -> QCoro::Task<void> {
        printed.append({doc, options});
        co_return;
    });
    PrinterConfig network;
    network.kind = PrinterKind::network;
    network.address = QStringLiteral("127.0.0.1:9100");
    await(controller->setPrinter(network));

    // A recipient of blanks counts as none, so the field is left out of the request.
    const PrepaidResult result = await(controller->sellGiftCards(giftSale("200", QStringLiteral("   "))));
    EXPECT_EQ(result.codes, QStringList{QStringLiteral("GC7Q2M9K4TAA")});
    EXPECT_EQ(result.doc.kind, QStringLiteral("prepaid"));
    EXPECT_EQ(result.doc.json["lines"].size(), 2u);
    // The result holds two versions of the document: doc, which is the one stored, has no codes,
    // and printed carries them to the paper.
    EXPECT_FALSE(result.doc.json.contains("codes"));
    EXPECT_EQ(result.printed["codes"], Json::array({"GC7Q2M9K4TAA"}));
    const std::optional<LocalDoc> stored = store->doc(result.doc.localNumber);
    ASSERT_TRUE(stored);
    // Searches the whole stored text, so a code left in any field is found and not just one under
    // "codes".
    EXPECT_EQ(QString::fromStdString(stored->json.dump()).indexOf(QStringLiteral("GC7Q2M9K4TAA")), -1);
    EXPECT_EQ(stored->documentId, result.doc.documentId);
    ASSERT_EQ(printed.size(), 1);
    // Cash was taken, so the drawer opens with the receipt.
    EXPECT_TRUE(printed[0].second.openDrawer);
    EXPECT_EQ(printed[0].first.json["codes"], Json::array({"GC7Q2M9K4TAA"}));

    const Json body = office.state().tillOps.giftCardSales.last();
    EXPECT_FALSE(body.contains("recipientName"));
    QStringList keys;
    for (auto it = body.begin(); it != body.end(); ++it)
        keys.append(QString::fromStdString(it.key()));
    // Compares names and order together: a field added, dropped or moved in the request fails
    // here.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("idempotencyKey"), QStringLiteral("shiftLocalId"), QStringLiteral("shiftId"),
                                 QStringLiteral("value"), QStringLiteral("payment")}));
    // The payment leaves out its amount; the request states the money once, as value.
    EXPECT_FALSE(body["payment"].contains("amount"));
    EXPECT_EQ(controller->localFigures(*controller->shift()).giftCards.count, 1);
}

// The number typed in full pays for the sale, but the stored tender keeps its last four
// characters, 4T1X, behind the mask.
TEST_F(StoredValueTest, GiftCardTenderIsStoredMasked)
{
    openDay();
    GiftCardSale sale = giftSale("50");
    sale.payment.method = QStringLiteral("gift_card");
    sale.payment.ref = QStringLiteral("GC7Q-2M9K-4T1X");
    const PrepaidResult result = await(controller->sellGiftCards(sale));
    EXPECT_EQ(result.doc.json["tenders"][0]["ref"], "GC-••••-••••-4T1X");
}

TEST_F(StoredValueTest, CardTopupPrintsWithoutOpeningTheDrawer)
{
    openDay();
    QList<ReceiptPrintOptions> printed;
    controller->setPrintReceipt([&printed](LocalDoc, ReceiptPrintOptions options) -> QCoro::Task<void> {
        printed.append(options);
        co_return;
    });
    PrinterConfig network;
    network.kind = PrinterKind::network;
    network.address = QStringLiteral("127.0.0.1:9100");
    // The printer is set to open the drawer, and the card payment must still keep it shut: both
    // the setting and the cash have to be there.
    network.openDrawer = true;
    await(controller->setPrinter(network));
    Tender card;
    card.method = QStringLiteral("mada");
    card.amount = Dec::of("75");
    card.terminalTxnId = QStringLiteral("TT-9");
    WalletTopup topup{.amount = Dec::of("75"), .customer = customer(QStringLiteral("c1")), .idempotencyKey = uuidV4(), .payment = card};
    const PrepaidResult result = await(controller->topupWallet(topup));
    EXPECT_EQ(result.doc.json["prepaidKind"], "wallet_topup");
    // The settled amount is written with two decimals, so a tender of 75 reads 75.00.
    EXPECT_EQ(result.doc.json["settled"], Json::array({{{"method", "mada"}, {"amount", "75.00"}}}));
    ASSERT_EQ(printed.size(), 1);
    EXPECT_FALSE(printed[0].openDrawer);
}

TEST_F(StoredValueTest, NoOpenShiftNoPrepaidSale)
{
    openDay();
    await(controller->closeShift({}));
    EXPECT_EQ(refusal(controller->sellGiftCards(giftSale("10"))).code(), QStringLiteral("shift.not_found"));
    // The shift is opened again so that the zero value is the one reason left to refuse.
    await(controller->openShift({}));
    EXPECT_EQ(refusal(controller->sellGiftCards(giftSale("0"))).code(), QStringLiteral("gift_card.value_positive"));
}

TEST_F(StoredValueTest, Balances)
{
    openDay();
    auto& ops = office.state().tillOps;
    ops.giftCards.insert(QStringLiteral("GC1"), Json{{"balance", "40.00"}, {"usable", true}, {"masked", "GC-••••-••••-0GC1"}});
    ops.giftCards.insert(QStringLiteral("GC2"), Json{{"balance", "40.00"}, {"usable", false}, {"status", "expired"}});
    // The account is active but its programme is paused, which is enough to make the points
    // unusable. 125.9 points and the number 77 try out the conversions below.
    ops.loyalty.insert(QStringLiteral("0501"), Json{{"status", "active"}, {"programStatus", "paused"}, {"value", "12.50"}, {"available", 125.9}, {"memberNo", 77}});

    // The blanks around the code are cut off before the card is looked up.
    StoredBalance b = await(controller->giftCardBalance(QStringLiteral(" GC1 ")));
    EXPECT_TRUE(b.usable);
    EXPECT_EQ(b.amount, Dec::of("40"));
    EXPECT_EQ(b.label, QStringLiteral("GC-••••-••••-0GC1"));
    b = await(controller->giftCardBalance(QStringLiteral("GC2")));
    EXPECT_EQ(b.reasonEn, QStringLiteral("The card has expired"));

    // No wallet is stored for this customer, which reads as a balance of zero with a reason and
    // not as an error.
    b = await(controller->walletBalance(customer(QStringLiteral("c-none"))));
    EXPECT_FALSE(b.usable);
    EXPECT_EQ(b.amount, Dec::zero());
    EXPECT_EQ(b.reasonAr, QStringLiteral("ما فيها رصيد"));
    EXPECT_EQ(b.reasonEn, QStringLiteral("No balance"));

    b = await(controller->pointsBalance(customer(QStringLiteral("c1"), QStringLiteral("0501"))));
    EXPECT_FALSE(b.usable);
    EXPECT_EQ(b.reasonEn, QStringLiteral("The loyalty account is paused"));
    // Points are whole, and the fraction is cut and not rounded: 125.9 gives 125. The member
    // number arrives as a number and becomes a text label.
    EXPECT_EQ(b.available, 125);
    EXPECT_EQ(b.label, QStringLiteral("77"));

    // With a phone that has no account the office is asked and the answer is a different reason
    // from the one for a missing phone.
    b = await(controller->pointsBalance(customer(QStringLiteral("c1"), QStringLiteral("0599"))));
    EXPECT_EQ(b.reasonEn, QStringLiteral("Not a loyalty member"));
}

} // namespace
