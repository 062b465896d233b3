/*
 * Checks how a document's standing is chosen and how the receipts sheet lists, labels and opens
 * the till's documents. Documents get in by two routes: a real cash sale through the controller,
 * or a record written straight into the store when a test needs its own number, kind, amount or
 * time. The sheet is then opened through the fixture, which keeps its running task, and each row
 * is found under "doc-" plus the local number. Badges, amounts and texts are read from the row's
 * child widgets, so the tests see what the cashier sees. Texts are compared in English, so the
 * language is set before the sheet opens.
 */
#include "sale/receipts_sheet.h"
#include "sale/sheets.h"

#include "pos_controller/controller_print_host.h"
#include "ui/common/money.h"
#include "ui/printing/print_service.h"

#include "sheets_fixture.h"

#include "t1_ui/states/t1_empty_state.h"

using namespace pos;
using namespace pos::test;

namespace {

class ReceiptsSheetTest : public SheetsFixture {
protected:
    ReceiptsSheetTest()
        : host(nullptr)
    {
    }

    void SetUp() override
    {
        // The base set-up has to run first: the next line dereferences the controller, and the
        // print service is then built on the host.
        SheetsFixture::SetUp();
        host = std::make_unique<ControllerPrintHost>(*controller);
        printService = std::make_unique<PrintService>(*host);
    }

    void TearDown() override
    {
        SheetsFixture::TearDown();
    }

    ReceiptsSheet* openSheet()
    {
        return open<ReceiptsSheet>(receiptsSheet(page, *printService), QStringLiteral("receipts-sheet"));
    }

    // Sells one water for cash; gives the sale's local number.
    QString sellWater()
    {
        // The fixture prices p2 at 2.50, so one piece and a 2.50 cash tender match exactly.
        controller->cart().add(*controller->catalog().productById(QStringLiteral("p2")));
        controller->cartChanged();
        const IssuedDoc issued = await(controller->issueSale({Tender{QStringLiteral("cash"), Dec::parse("2.50")}}));
        await(controller->settle());
        return issued.doc.localNumber;
    }

    void putDoc(const QString& number, const QString& kind, const QString& payable,
                const QString& at = QStringLiteral("2026-03-01T10:15:00.000+03:00"))
    {
        // Bypasses the sale path, so nothing is issued or queued for the server. The JSON carries
        // just the payable amount, which is what the amounts in the rows are checked against.
        LocalDoc doc;
        doc.localNumber = number;
        doc.kind = kind;
        doc.shiftLocalId = QStringLiteral("shift-1");
        doc.createdAt = at;
        doc.json = Json{{"payable", utf8(payable)}};
        store->putDoc(doc);
    }

    // Declared before the print service that is built on it: members are destroyed in reverse
    // order, so the service goes first.
    std::unique_ptr<ControllerPrintHost> host;
    std::unique_ptr<PrintService> printService;
};

} // namespace

TEST(DocStanding, TheFirstThatAppliesWins)
{
    QWidget context;
    context.setLocale(QLocale(QLocale::English));
    struct Case {
        const char* name;
        bool rejected;
        bool pending;
        const char* einvoice;
        t1ui::T1ToneName tone;
        const char* label;
    };
    // Ordered by precedence: rejected, then pending, then the e-invoice status. The first row sets
    // all three and must give "Rejected"; the second drops the rejection and must give "Waiting to
    // sync" although the status says reported. A status of "pending" and an empty one both end as
    // "On the server".
    const Case cases[] = {
        {"rejected_beats_everything", true, true, "reported", t1ui::T1ToneName::bad, "Rejected"},
        {"pending_beats_einvoice", false, true, "reported", t1ui::T1ToneName::plum, "Waiting to sync"},
        {"reported", false, false, "reported", t1ui::T1ToneName::ok, "Reported to ZATCA"},
        {"cleared", false, false, "cleared", t1ui::T1ToneName::ok, "Reported to ZATCA"},
        {"warnings", false, false, "accepted_with_warnings", t1ui::T1ToneName::warn, "Accepted with warnings"},
        {"refused_by_authority", false, false, "rejected", t1ui::T1ToneName::bad, "Rejected by ZATCA"},
        {"authority_pending", false, false, "pending", t1ui::T1ToneName::ok, "On the server"},
        {"nothing_known", false, false, "", t1ui::T1ToneName::ok, "On the server"},
    };
    const QString number = QStringLiteral("T01-000001");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // When the case is not rejected the set still holds another number, so a non-empty set
        // alone must not mark this document; its own number has to be in it.
        const QSet<QString> rejected = c.rejected ? QSet<QString>{number} : QSet<QString>{QStringLiteral("T01-000009")};
        const QSet<QString> pending = c.pending ? QSet<QString>{number} : QSet<QString>{};
        const DocStanding standing = docStanding(&context, number, rejected, pending, QString::fromLatin1(c.einvoice));
        EXPECT_EQ(standing.tone, c.tone);
        EXPECT_EQ(standing.label, QString::fromLatin1(c.label));
    }
}

// An offline sale waits in the outbox, reaches the server with the push and
// then shows the tax authority's answer; the open sheet follows each step.
TEST_F(ReceiptsSheetTest, AnOfflineSaleWaitsThenReachesTheServer)
{
    setLanguage(QStringLiteral("en"));
    offline();
    controller->networkDown();
    const QString number = sellWater();
    ASSERT_FALSE(number.isEmpty());
    // Opened once and left open to the end: the later badge changes must come from the sheet
    // refreshing itself, not from being built again.
    openSheet();
    const QString row = QStringLiteral("doc-") + number;
    EXPECT_EQ(badgeOf(row), QStringLiteral("Waiting to sync"));

    // Back online, the till's loop pushes the queue.
    online();
    await(controller->tick());
    await(controller->settle());
    ASSERT_TRUE(controller->online());
    // Lets the open sheet handle updates still waiting in the event queue before its badge is
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(badgeOf(row), QStringLiteral("On the server"));

    // The status row names the sale by its local number, which is how the answer finds its way to
    // the right row. The sync below asks for a pull so that the row can come down.
    office.state().till.einvoiceRows = Json::array({Json{{"localNumber", utf8(number)}, {"einvoiceStatus", "reported"}}});
    await(controller->syncNow(/*pull=*/true));
    QCoreApplication::processEvents();
    EXPECT_EQ(badgeOf(row), QStringLiteral("Reported to ZATCA"));
}

TEST_F(ReceiptsSheetTest, ARejectedSaleShowsRejectedWhateverTheEinvoiceState)
{
    setLanguage(QStringLiteral("en"));
    // Ignores what it is given, so whatever is pushed comes back rejected. It is installed before
    // the till goes back online, ahead of the sync that pushes the sale.
    office.state().sync.decide = [](const Json&) -> std::optional<Json> {
        return Json{{"status", "rejected"}, {"error", {{"code", "sync.total_mismatch"}, {"messageAr", "ع"}, {"messageEn", "e"}}}};
    };
    offline();
    controller->networkDown();
    const QString number = sellWater();
    online();
    await(controller->syncNow());
    ASSERT_EQ(controller->rejected().size(), 1u);
    // Plants a "reported" status for the same sale, so the rejection has something to win against.
    store->setKvJson(QStringLiteral("einv.status"), Json{{utf8(number), "reported"}});
    openSheet();
    EXPECT_EQ(badgeOf(QStringLiteral("doc-") + number), QStringLiteral("Rejected"));
}

TEST_F(ReceiptsSheetTest, DrawerMovementsAreLeftOutAndRefundsAreNegative)
{
    setLanguage(QStringLiteral("en"));
    putDoc(QStringLiteral("T01-000001"), QStringLiteral("sale"), QStringLiteral("25.00"),
           QStringLiteral("2026-03-01T09:05:00.000+03:00"));
    putDoc(QStringLiteral("D-1"), QStringLiteral("drawer"), QStringLiteral("100.00"));
    putDoc(QStringLiteral("T01-R000001"), QStringLiteral("refund"), QStringLiteral("10.00"),
           QStringLiteral("2026-03-01T13:40:00.000+03:00"));
    putDoc(QStringLiteral("GC-77"), QStringLiteral("prepaid"), QStringLiteral("50.00"));
    // Has no JSON at all, hence no payable amount; the row must still appear, with 0.00.
    LocalDoc bare;
    bare.localNumber = QStringLiteral("T01-000002");
    bare.kind = QStringLiteral("sale");
    bare.createdAt = QStringLiteral("2026-03-01T08:00:00.000+03:00");
    store->putDoc(bare);
    openSheet();
    EXPECT_EQ(find(QStringLiteral("doc-D-1")), nullptr);
    struct Case {
        const char* number;
        const char* amount;
        const char* time;
    };
    // The refund is stored as 10.00 and must show as -10.00, while the prepaid document keeps its
    // sign. GC-77 takes the default time of putDoc, 10:15.
    const Case cases[] = {
        {"T01-000001", "25.00", "· 9:05 AM"},
        {"T01-R000001", "-10.00", "· 1:40 PM"},
        {"GC-77", "50.00", "· 10:15 AM"},
        {"T01-000002", "0.00", "· 8:00 AM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        QWidget* row = find(QStringLiteral("doc-") + QString::fromLatin1(c.number));
        ASSERT_NE(row, nullptr);
        ASSERT_NE(row->findChild<Money*>(), nullptr);
        EXPECT_EQ(row->findChild<Money*>()->amount(), QString::fromLatin1(c.amount));
        // The comparison is exact: a further T1Text with content in the row would fail it. The
        // time is decoded as UTF-8 because its middle dot is not ASCII.
        EXPECT_EQ(textsOf(row), (QStringList{QString::fromLatin1(c.number), QString::fromUtf8(c.time)}));
    }
}

TEST_F(ReceiptsSheetTest, ARowOpensTheReceiptPreview)
{
    const QString number = sellWater();
    ReceiptsSheet* sheet = openSheet();
    ASSERT_TRUE(tap(QStringLiteral("doc-") + number));
    QDialog* preview = nullptr;
    ASSERT_TRUE(waitFor([&] {
        preview = root->findChild<QDialog*>(QStringLiteral("receipt-preview-dialog"));
        return preview && preview->isVisible();
    }));
    EXPECT_TRUE(sheet->isVisible()) << "the list stays under the preview";
    EXPECT_NE(preview->findChild<QWidget*>(QStringLiteral("preview-gift")), nullptr) << "a sale offers the gift receipt";
    // The screen goes away with both open: everything ends.
    delete page;
    // Cleared so that nothing later follows a pointer into the deleted page.
    page = nullptr;
    screen = nullptr;
    // Awaits the sheet's task, so getting past this line shows that the coroutine ended even
    // though its page was deleted under it.
    EXPECT_TRUE(closed());
    EXPECT_EQ(root->findChild<QDialog*>(QStringLiteral("receipt-preview-dialog")), nullptr);
}

TEST_F(ReceiptsSheetTest, NoDocumentShowsTheEmptyState)
{
    setLanguage(QStringLiteral("en"));
    // The store is not empty: it holds one drawer movement, so the empty state must depend on what
    // is listed, not on what is stored.
    putDoc(QStringLiteral("D-1"), QStringLiteral("drawer"), QStringLiteral("100.00"));
    openSheet();
    auto* empty = find<t1ui::T1EmptyState>(QStringLiteral("receipts-empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->args().title, QStringLiteral("No receipts on this device yet"));
}
