// Calls that need the back office (counter products, stock elsewhere,
// receipt links), held carts and quotes.
#include "till_ops_fixture.h"

using namespace pos;
using namespace pos::test;

namespace {

// Runs the controller against a fake back office whose answers each test sets beforehand, then
// compares the recorded request, the returned value and what the till stored. Signing in comes
// first, and the receipt tests for queued sales also open a shift before putting a sale in the
// store. Refusals are checked by code and, in places, by what they leave alone: no request sent,
// no entry in the document, the cart unchanged.
class LookupsTest : public TillOpsFixture {};

// The limit lies between three and four characters. "123" is left out of the request but is still
// on the product the till gets back, so it can be scanned here. "1234" is sent.
TEST_F(LookupsTest, QuickAddSendsLongBarcodesOnly)
{
    signIn();
    const Product short3 = await(controller->quickAddProduct(QStringLiteral(" 123 "), QStringLiteral(" كعك "), Dec::of("7.5")));
    const Json first = office.state().tillOps.productsCreated.last();
    // The whole body is compared, so a "barcodes" key would fail it. It also shows the name
    // trimmed and 7.5 written as "7.50".
    EXPECT_EQ(first, (Json{{"nameAr", "كعك"}, {"type", "stocked"}, {"salePrice", "7.50"}, {"taxCategory", "S"}, {"taxRate", "15"}}));
    EXPECT_EQ(short3.id, QStringLiteral("P-1"));
    EXPECT_EQ(short3.sku, QStringLiteral("SKU-1"));
    ASSERT_EQ(short3.barcodes.size(), 1);
    EXPECT_EQ(short3.barcodes[0].code, QStringLiteral("123"));
    EXPECT_EQ(short3.salePrice, QStringLiteral("7.50"));

    await(controller->quickAddProduct(QStringLiteral("1234"), QStringLiteral("خبز"), Dec::of("2")));
    EXPECT_EQ(office.state().tillOps.productsCreated.last()["barcodes"], Json::array({"1234"}));
}

TEST_F(LookupsTest, QuickAddNeedsThePermissionAndTheNetwork)
{
    signIn(QStringLiteral("u-cashier"));
    EXPECT_EQ(refusal(controller->quickAddProduct(std::nullopt, QStringLiteral("x"), Dec::one())).code(), QStringLiteral("perm.denied"));
    // The cashier's session has to end before the default user, who holds the permission, signs
    // in.
    controller->lock();
    signIn();
    office.script(QStringLiteral("/v1/products"), FakeReply::dropped());
    const int before = notifications;
    const PosError e = refusal(controller->quickAddProduct(std::nullopt, QStringLiteral("x"), Dec::one()));
    EXPECT_EQ(e.code(), QStringLiteral("pos.needs_online"));
    EXPECT_EQ(e.messageEn(), QStringLiteral("Adding a product needs a connection. Connect, then retry."));
    // The dropped request is itself what marks the till offline, and listeners are told, as the
    // higher notification count shows.
    EXPECT_FALSE(controller->online());
    EXPECT_GT(notifications, before);
}

// Rows are read leniently. The bare 42 is skipped, the numeric branch id 7 becomes "7", a missing
// price becomes "0" and a missing name stays empty. A "current" of "yes" is not a boolean and
// counts as false.
TEST_F(LookupsTest, StockElsewhere)
{
    signIn();
    office.state().tillOps.stock = Json::array({{{"branch_id", "b2"}, {"name_ar", "فرع الشمال"}, {"qty", "4.5"}, {"current", true}},
                                                42,
                                                {{"branch_id", 7}, {"price", "9.00"}, {"current", "yes"}}});
    const QList<BranchStock> rows = await(controller->stockElsewhere(QStringLiteral("p1")));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].branchId, QStringLiteral("b2"));
    EXPECT_EQ(rows[0].qty, Dec::of("4.5"));
    EXPECT_EQ(rows[0].price, QStringLiteral("0"));
    EXPECT_TRUE(rows[0].current);
    EXPECT_EQ(rows[1].branchId, QStringLiteral("7"));
    EXPECT_EQ(rows[1].nameAr, QString());
    EXPECT_FALSE(rows[1].current);

    // An object in place of a plain array is accepted too, and no rows means an empty list, not an
    // error.
    office.state().tillOps.stock = Json{{"rows", Json::array()}};
    EXPECT_TRUE(await(controller->stockElsewhere(QStringLiteral("p1"))).isEmpty());

    goOffline();
    // Forgets the lookups that succeeded above, so the empty list below proves that the offline
    // call sent nothing.
    office.clearRequests();
    const PosError e = refusal(controller->stockElsewhere(QStringLiteral("p1")));
    EXPECT_EQ(e.messageEn(), QStringLiteral("Looking up other branches needs a connection. Connect, then retry."));
    EXPECT_TRUE(office.requestsTo(QStringLiteral("/v1/pos/lookup/stock")).isEmpty());
}

TEST_F(LookupsTest, ReceiptOfAQueuedSaleIsSentOnceItIsPushed)
{
    signIn();
    await(controller->openShift({}));
    await(controller->settle());
    // The document is blank, yet the refusal is about consent, so consent is checked before the
    // document is looked at.
    EXPECT_EQ(refusal(controller->sendReceipt(LocalDoc{}, QStringLiteral("sms"), false, QStringLiteral("0500"))).code(),
              QStringLiteral("pos.receipt_consent"));

    // The sale's own push fails; the send pushes it first.
    bool failOnce = true;
    office.state().sync.pushFault = [&failOnce]() -> std::optional<FakePushFault> {
        // exchange returns the old value and stores false, so the first push gets the 503 and
        // later ones go through.
        if (!std::exchange(failOnce, false))
            return std::nullopt;
        return FakePushFault{false, FakeReply::error(503, QStringLiteral("http.503"))};
    };
    const LocalDoc doc = putDoc(QStringLiteral("sale"), QStringLiteral("T01-000001"), QStringLiteral("10.00"), QStringLiteral("0.00"),
                                {{QStringLiteral("cash"), QStringLiteral("10.00")}});
    await(controller->settle());
    // Makes sure the first push really failed. With an id already there, the send would have
    // nothing to push and the test would prove little.
    ASSERT_FALSE(store->doc(doc.localNumber)->documentId);
    // The copy passed in has no document id. The link below ends with the id found in the store,
    // so the id comes from the push made during this call.
    const QString link = await(controller->sendReceipt(doc, QStringLiteral("whatsapp"), true, QStringLiteral(" 0501234567 ")));
    const std::optional<QString> documentId = store->doc(doc.localNumber)->documentId;
    ASSERT_TRUE(documentId);
    EXPECT_EQ(link, QStringLiteral("https://r.example.test/") + *documentId);
    EXPECT_EQ(office.state().tillOps.receiptSends.last()["body"],
              (Json{{"channel", "whatsapp"}, {"to", "0501234567"}, {"consent", true}}));

    office.state().tillOps.sendWithoutLink = true;
    // A send that brings back no link still succeeds and returns an empty string.
    EXPECT_EQ(await(controller->sendReceipt(doc, QStringLiteral("sms"), true, QStringLiteral("0501234567"))), QString());
    const Json sentTo = store->doc(doc.localNumber)->json["sentTo"];
    // Sends are appended in order, so the second one keeps the record of the first.
    ASSERT_EQ(sentTo.size(), 2u);
    EXPECT_EQ(sentTo[0]["channel"], "whatsapp");
    EXPECT_EQ(sentTo[1]["channel"], "sms");
}

TEST_F(LookupsTest, ReceiptOfASaleThatStaysUnsyncedIsRefused)
{
    signIn();
    await(controller->openShift({}));
    await(controller->settle());
    goOffline();
    const LocalDoc doc = putDoc(QStringLiteral("sale"), QStringLiteral("T01-000002"), QStringLiteral("10.00"), QStringLiteral("0.00"),
                                {{QStringLiteral("cash"), QStringLiteral("10.00")}});
    // The back office will give no answer for this sale's key, so the sale stays without an id
    // even though the connection returns.
    office.state().sync.unanswered.insert(outboxOf(QStringLiteral("sale")).back().idem);
    // Back online on purpose: the refusal must come from the unsynced sale and not from a missing
    // connection.
    online();
    await(controller->tick());
    EXPECT_EQ(refusal(controller->sendReceipt(doc, QStringLiteral("sms"), true, QStringLiteral("0500"))).code(),
              QStringLiteral("pos.receipt_not_synced"));
    EXPECT_FALSE(store->doc(doc.localNumber)->json.contains("sentTo"));
}

TEST_F(LookupsTest, ReceiptNamesTheSalesCustomer)
{
    struct Case {
        const char* name;
        Json payload;
        // Null means that the key has to be absent from the request. Sending it with a null value
        // would fail the comparison.
        Json customerId; // null: none sent
    };
    const Case cases[] = {
        {"customer_of_the_sale", Json{{"customerId", "c-7"}, {"payable", "10.00"}}, "c-7"},
        {"walk_in_sale", Json{{"customerId", nullptr}, {"payable", "10.00"}}, nullptr},
        {"no_customer_field", Json{{"payable", "10.00"}}, nullptr},
    };
    signIn();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalDoc doc;
        doc.localNumber = QStringLiteral("T01-00009%1").arg(++n);
        doc.kind = QStringLiteral("sale");
        doc.createdAt = controller->stamp().iso;
        // The document carries a customer name in all three rows, including those without an id,
        // so the name alone must not lead to a customerId being sent.
        doc.json = Json{{"payload", c.payload}, {"customer", "خالد"}, {"localNumber", utf8(doc.localNumber)}};
        // With a document id already set, the sale does not have to be pushed before the receipt
        // is sent.
        doc.documentId = QStringLiteral("doc-%1").arg(n);
        store->putDoc(doc);
        await(controller->sendReceipt(doc, QStringLiteral("sms"), true, QStringLiteral("0501234567")));
        Json expected = {{"channel", "sms"}, {"to", "0501234567"}, {"consent", true}};
        if (!c.customerId.is_null())
            expected["customerId"] = c.customerId;
        EXPECT_EQ(office.state().tillOps.receiptSends.last()["body"], expected);
    }
}

class HeldTest : public TillOpsFixture {};

TEST_F(HeldTest, HoldRecallAndDelete)
{
    signIn();
    const int before = notifications;
    // Holding an empty cart does nothing: no entry is made and listeners are not notified.
    controller->holdCart();
    EXPECT_TRUE(controller->held().empty());
    EXPECT_EQ(notifications, before);

    controller->cart().addCustom(QStringLiteral("أول"), Dec::of("5"));
    controller->holdCart(QStringLiteral("طاولة 1"));
    controller->cart().addCustom(QStringLiteral("ثاني"), Dec::of("6"));
    controller->holdCart();
    std::vector<HeldCart> held = controller->held();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_TRUE(controller->cart().isEmpty());
    EXPECT_EQ(held[0].cart["label"], "طاولة 1");
    EXPECT_TRUE(held[1].cart["label"].is_null());
    EXPECT_EQ(held[0].cart["cashier"], "نورة العتيبي");

    // Recalling while selling holds the current sale last.
    controller->cart().addCustom(QStringLiteral("ثالث"), Dec::of("7"));
    // The held list goes from first, second to second, third. The recalled cart leaves it and the
    // one being sold is added at the end, so neither is lost.
    controller->recallHeld(held[0].id);
    ASSERT_EQ(controller->cart().lines().size(), 1);
    EXPECT_EQ(controller->cart().lines()[0].nameAr, QStringLiteral("أول"));
    held = controller->held();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[1].cart["lines"][0]["nameAr"], "ثالث");

    // An id that is not in the list is ignored without an error, and the list keeps its two carts.
    controller->recallHeld(QStringLiteral("no-such-id"));
    EXPECT_EQ(controller->held().size(), 2u);
    controller->deleteHeld(held[0].id);
    EXPECT_EQ(controller->held().size(), 1u);
}

// The numeric ids 991 and 5 are kept as text. The document discount of 20 is before tax, so the
// cart shows 23, which is 20 plus 15 percent. A product missing from the catalog still gives a
// line, with tracking "none", and a discount of "0" counts as no discount.
TEST_F(HeldTest, QuoteLoadsItsOpenLines)
{
    signIn();
    office.state().tillOps.quotes.insert(
        QStringLiteral("Q-000123"),
        Json{{"id", 991},
             {"number", "Q-000123"},
             {"partyId", "cust-x"},
             {"pricesIncludeTax", true},
             {"documentDiscount", "20"},
             {"lines", Json::array({{{"id", 5}, {"productId", "p-unknown"}, {"description", "طقم أكواب"}, {"quantity", "2"},
                                     {"unitPrice", "115"}, {"discount", "0"}, {"taxCategory", "S"}, {"taxRate", "15"}}})}});
    office.state().tillOps.quotes.insert(QStringLiteral("Q-EMPTY"), Json{{"id", 1}, {"number", "Q-EMPTY"}, {"lines", Json::array()}});

    controller->cart().addCustom(QStringLiteral("قبل"), Dec::of("1"));
    // The empty quote is refused before the cart is touched, so the line added above is still
    // there.
    EXPECT_EQ(refusal(controller->loadQuote(QStringLiteral("Q-EMPTY"))).code(), QStringLiteral("pos.quote_empty"));
    EXPECT_EQ(controller->cart().lines().size(), 1);

    // The spaces around the number are trimmed. The quote replaces what was in the cart, which is
    // why a single line is expected afterwards.
    await(controller->loadQuote(QStringLiteral(" Q-000123 ")));
    const Cart& cart = controller->cart();
    ASSERT_EQ(cart.lines().size(), 1);
    const CartLine line = cart.lines()[0];
    EXPECT_EQ(line.productId, QStringLiteral("p-unknown"));
    EXPECT_EQ(line.nameAr, QStringLiteral("طقم أكواب"));
    EXPECT_EQ(line.tracking, QStringLiteral("none"));
    EXPECT_EQ(line.sourceLineId, QStringLiteral("5"));
    EXPECT_FALSE(line.discount);
    EXPECT_EQ(cart.sourceDocumentId(), QStringLiteral("991"));
    EXPECT_EQ(cart.quoteNumber(), QStringLiteral("Q-000123"));
    EXPECT_EQ(cart.fixedDocDiscountNet(), Dec::of("20"));
    EXPECT_EQ(cart.cartDiscount(), Dec::of("23"));
    EXPECT_EQ(cart.cartDiscountLabel(), QStringLiteral("Q-000123"));
    ASSERT_TRUE(cart.customer());
    EXPECT_EQ(cart.customer()->kind, QStringLiteral("business"));
    EXPECT_EQ(cart.customer()->nameEn, QStringLiteral("Quote customer Q-000123"));

    goOffline();
    // The same empty quote now gives the connection error, so being online is checked first. The
    // quote already loaded stays in the cart.
    EXPECT_EQ(refusal(controller->loadQuote(QStringLiteral("Q-EMPTY"))).code(), QStringLiteral("pos.needs_online"));
    EXPECT_EQ(controller->cart().quoteNumber(), QStringLiteral("Q-000123"));
}

} // namespace
