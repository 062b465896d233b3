/*
 * Drives the customer sheet through its named widgets against a fake back office and checks what
 * ends up on the cart, in the catalog and in the requests sent. A test opens the list with
 * openSheet, or goes straight to the quick-add form with openForm, which also arranges the
 * permission and the sign-in. What the cashier would see is read back through rowKeys, hint and
 * formError, which skip hidden widgets. The cart belongs to the controller and outlives the sheet,
 * so a customer picked in one opening is still there in the next.
 */
#include "sale/customer_sheet.h"
#include "sale/sheets.h"

#include "sheets_fixture.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/forms/t1_search_field.h"
#include "t1_ui/states/t1_empty_state.h"

using namespace pos;
using namespace pos::test;

namespace {

class CustomerSheetTest : public SheetsFixture {
protected:
    CustomerSheet* openSheet() { return open<CustomerSheet>(customerSheet(page), QStringLiteral("customer-sheet")); }

    // Opens the quick-add form; the cashier may create customers.
    CustomerSheet* openForm()
    {
        // The grant has to come before the sign-in: the session goes by the permissions held when
        // the cashier signed in, and without them customer-add stays disabled.
        grantCustomers();
        signIn(QStringLiteral("u-cashier"), QStringLiteral("1111"));
        CustomerSheet* sheet = openSheet();
        // EXPECT is used here because the ASSERT macros return without a value and do not compile
        // in a function that returns a pointer. After a failure the caller still gets the sheet
        // and carries on.
        EXPECT_TRUE(tap(QStringLiteral("customer-add")));
        EXPECT_TRUE(sheet->adding());
        return sheet;
    }

    void search(const QString& text)
    {
        // setText replaces the whole query, so one search does not build on the one before. The
        // events are then processed so that rowKeys can be read straight after the call.
        find<t1ui::T1SearchField>(QStringLiteral("customer-search"))->setText(text);
        QCoreApplication::processEvents();
    }

    QStringList rowKeys()
    {
        QStringList keys;
        for (QWidget* w : root->findChildren<QWidget*>()) {
            // Rows are told from the other widgets by the prefix alone: customer-c1 matches, while
            // customer-search, customer-add and customer-empty do not. A new control whose name
            // began with customer-c would be counted as a row. Rows filtered out by a search may
            // still exist, hence the visibility check.
            if (w->objectName().startsWith(QLatin1String("customer-c")) && w->isVisible())
                keys << w->objectName();
        }
        // findChildren follows the widget tree, not the screen, so the names are sorted to give a
        // stable list. The tests therefore say nothing about the order in which customers are
        // shown.
        keys.sort();
        return keys;
    }

    QString hint()
    {
        // A missing label and a hidden one both give an empty string, which is what the gate cases
        // expect when adding is allowed.
        auto* text = find<t1ui::T1Text>(QStringLiteral("customer-add-hint"));
        return text && text->isVisible() ? text->text() : QString();
    }

    QString formError()
    {
        // Empty until an error is visible, so a test can wait for a refusal by waiting for this
        // text.
        auto* text = find<t1ui::T1Text>(QStringLiteral("new-customer-error"));
        return text && text->isVisible() ? text->text() : QString();
    }
};

class EmptyCustomerListTest : public CustomerSheetTest {
protected:
    // Set in the constructor because googletest runs it before SetUp and the test body; a change
    // made in the test itself would come after the fixture was set up.
    EmptyCustomerListTest() { withCustomers = false; }
};

} // namespace

TEST_F(CustomerSheetTest, ListsSearchesAndPicksEvenABlockedCustomer)
{
    // Pins the number of customers in the test data, so that a change there fails here and not in
    // the row comparisons below.
    ASSERT_EQ(controller->catalog().customers().size(), 3);
    setLanguage(QStringLiteral("en"));
    openSheet();
    EXPECT_EQ(rowKeys(), (QStringList{QStringLiteral("customer-c1"), QStringLiteral("customer-c2"),
                                      QStringLiteral("customer-c3")}));
    // Name in the UI language (the Arabic one when no English name), code and phone.
    EXPECT_EQ(textsOf(find(QStringLiteral("customer-c1"))),
              (QStringList{QStringLiteral("Khalid Al-Omari"), QStringLiteral("C-0001 · +966501112233")}));
    EXPECT_EQ(textsOf(find(QStringLiteral("customer-c2"))), (QStringList{QStringLiteral("منى السبيعي"), QStringLiteral("C-0002")}));
    EXPECT_EQ(badgeOf(QStringLiteral("customer-c2")), QStringLiteral("Blocked"));
    EXPECT_EQ(badgeOf(QStringLiteral("customer-c1")), QStringLiteral("<no badge>"));

    // A query may match in the middle of a field: 1112 is found inside the phone +966501112233 of
    // c1. The Arabic query below matches the first word of c2's name, although the UI is in
    // English.
    search(QStringLiteral("1112"));
    EXPECT_EQ(rowKeys(), QStringList{QStringLiteral("customer-c1")});
    search(QStringLiteral("B-01"));
    EXPECT_EQ(rowKeys(), QStringList{QStringLiteral("customer-c3")});
    search(QStringLiteral("منى"));
    EXPECT_EQ(rowKeys(), QStringList{QStringLiteral("customer-c2")});

    // c2 is the row with the Blocked badge. The badge only informs: the tap still closes the sheet
    // and puts the customer on the cart.
    ASSERT_TRUE(tap(QStringLiteral("customer-c2")));
    EXPECT_TRUE(closed());
    ASSERT_TRUE(controller->cart().customer().has_value());
    EXPECT_EQ(controller->cart().customer()->id, QStringLiteral("c2"));
}

TEST_F(CustomerSheetTest, NoMatchShowsTheEmptyStateWithoutTheListDescription)
{
    openSheet();
    search(QStringLiteral("zzz"));
    auto* empty = find<t1ui::T1EmptyState>(QStringLiteral("customer-empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->args().title, QStringLiteral("ما لقينا عميل بهذا البحث"));
    // The description is what separates a search without a match from an empty customer list,
    // where AnEmptyCatalogSaysSoWhateverTheQuery expects a text.
    EXPECT_TRUE(empty->args().description.isEmpty());
}

TEST_F(EmptyCustomerListTest, AnEmptyCatalogSaysSoWhateverTheQuery)
{
    setLanguage(QStringLiteral("en"));
    openSheet();
    // The empty query covers the sheet before anything is typed; the second shows that typing does
    // not replace the explanation with the plain no-match state.
    for (const QString& query : {QString(), QStringLiteral("khalid")}) {
        SCOPED_TRACE(query.toStdString());
        search(query);
        auto* empty = find<t1ui::T1EmptyState>(QStringLiteral("customer-empty"));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->args().title, QStringLiteral("No customer matches"));
        EXPECT_EQ(empty->args().description, QStringLiteral("The customer list on this device is empty."));
    }
}

TEST_F(CustomerSheetTest, RemovingTheCustomerResetsTheInvoiceType)
{
    openSheet();
    EXPECT_FALSE(find(QStringLiteral("customer-remove"))->isVisible()) << "no customer, nothing to remove";
    ASSERT_TRUE(tap(QStringLiteral("customer-c3")));
    EXPECT_TRUE(closed());
    // Moves the cart away from simplified first. Otherwise the last check could pass on a cart
    // whose type had not been reset at all.
    controller->cart().setInvoiceSubtype(QStringLiteral("standard"));
    ASSERT_EQ(controller->cart().invoiceSubtype(), QStringLiteral("standard"));

    openSheet();
    ASSERT_TRUE(tap(QStringLiteral("customer-remove")));
    EXPECT_TRUE(closed());
    EXPECT_FALSE(controller->cart().customer().has_value());
    EXPECT_EQ(controller->cart().invoiceSubtype(), QStringLiteral("simplified"));
}

// The quick add needs the connection and the permission; the hint says which
// is missing, and the sheet follows sign-ins and the connection while open.
TEST_F(CustomerSheetTest, QuickAddGateFollowsPermissionAndConnection)
{
    setLanguage(QStringLiteral("en"));
    const QString needsPermission = QStringLiteral("Adding customers needs the customers permission.");
    const QString needsConnection = QStringLiteral("Adding a customer needs a connection.");
    openSheet();
    EXPECT_FALSE(enabled(QStringLiteral("customer-add")));
    EXPECT_EQ(hint(), needsPermission);

    struct Case {
        const char* name;
        const char* user;
        const char* pin;
        const char* grant; // added to the cashier's permissions before signing in
        bool offline;
        bool enabled;
        QString hint;
    };
    // The permission is judged before the connection: the last row lacks both and expects
    // needsPermission, while owner_offline lacks just the connection and expects needsConnection.
    // Either customers.create or customers.manage is enough by itself. The offline rows stand
    // last, since the loop has no call of its own that brings the connection back.
    const Case cases[] = {
        {"create_online", "u-cashier", "1111", "customers.create", false, true, QString()},
        {"manage_online", "u-cashier", "1111", "customers.manage", false, true, QString()},
        {"owner_online", "u-owner", "1234", nullptr, false, true, QString()},
        {"supervisor_without_it", "u-super", "2222", nullptr, false, false, needsPermission},
        {"owner_offline", "u-owner", "1234", nullptr, true, false, needsConnection},
        {"cashier_offline_without_it", "u-super", "2222", nullptr, true, false, needsPermission},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeStaff* cashier = office.state().staffMember(QStringLiteral("u-cashier"));
        // The list is replaced, not extended, so a grant does not leak into the next case: after
        // create_online it shrinks back to pos.sell before customers.manage is appended.
        cashier->permissions = {QStringLiteral("pos.sell")};
        if (c.grant)
            cashier->permissions.append(QString::fromLatin1(c.grant));
        signIn(QString::fromLatin1(c.user), QString::fromLatin1(c.pin));
        if (c.offline)
            controller->networkDown();
        QCoreApplication::processEvents();
        EXPECT_EQ(enabled(QStringLiteral("customer-add")), c.enabled);
        EXPECT_EQ(hint(), c.hint);
    }
}

TEST_F(CustomerSheetTest, SaveNeedsTwoCharactersOfName)
{
    CustomerSheet* sheet = openForm();
    EXPECT_EQ(sheet->focusWidget(), find<t1ui::T1InputCore>(QStringLiteral("new-customer-name")));
    struct Case {
        const char* typed;
        bool enabled;
    };
    // The name is measured after trimming and in characters. One Arabic letter between spaces
    // counts as 1 and is refused, although it takes two bytes in UTF-8; two letters after a space
    // count as 2 and pass; two spaces count as 0. The rows alternate so that the button is also
    // seen to turn off again.
    const Case cases[] = {{"", false}, {" ع ", false}, {" عل", true}, {"  ", false}, {"Al", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        find<t1ui::T1InputCore>(QStringLiteral("new-customer-name"))->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(enabled(QStringLiteral("new-customer-save")), c.enabled);
    }
}

TEST_F(CustomerSheetTest, QuickAddSendsTheMobileInInternationalForm)
{
    struct Case {
        const char* typed;
        std::optional<std::string> sent;
    };
    // A mobile in the local form loses its leading 0 and gains +966, so 0551234567 becomes
    // +966551234567; spaces and Arabic digits make no difference. 0451234567 has the right length
    // but does not start with 05, and 12345 is too short. Such a number does not stop the save:
    // the customer is made without a phone.
    const Case cases[] = {
        {"0551234567", "+966551234567"},
        {"055 123 4567", "+966551234567"},
        {"٠٥٥١٢٣٤٥٦٧", "+966551234567"},
        {"0451234567", std::nullopt},
        {"12345", std::nullopt},
        {"", std::nullopt},
    };
    // Counts the saves so far. It gives both the number of bodies the fake should have received
    // and the id it hands out, so the third case expects three bodies and c-new-3.
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        openForm();
        enter(QStringLiteral("new-customer-name"), QStringLiteral("  سعد الحربي "));
        enter(QStringLiteral("new-customer-phone"), QString::fromUtf8(c.typed));
        ASSERT_TRUE(tap(QStringLiteral("new-customer-save")));
        EXPECT_TRUE(closed());
        ++made;
        ASSERT_EQ(fakeCustomers(office).received.size(), made);
        const Json body = fakeCustomers(office).received.last();
        // The whole body is compared, so an extra key fails the test. Without a usable mobile the
        // phone key must be absent, not null, and the name must arrive without the spaces typed
        // around it.
        Json expected = {{"kind", "individual"}, {"nameAr", "سعد الحربي"}};
        if (c.sent)
            expected["phone"] = *c.sent;
        EXPECT_EQ(body.dump(), expected.dump());
        const auto& customer = controller->cart().customer();
        ASSERT_TRUE(customer.has_value());
        EXPECT_EQ(customer->id, QStringLiteral("c-new-%1").arg(made));
        EXPECT_EQ(customer->nameAr, QStringLiteral("سعد الحربي"));
        EXPECT_EQ(customer->kind, QStringLiteral("individual"));
        EXPECT_EQ(customer->phone, c.sent ? std::optional<QString>(QString::fromStdString(*c.sent)) : std::nullopt);
        EXPECT_FALSE(customer->blocked);
    }
    // The pull started after the add brings the new customers into the catalog.
    await(controller->settle());
    // The cases all save the same name, so the search has to find as many customers as were made,
    // six by now.
    EXPECT_EQ(controller->catalog().searchCustomers(QStringLiteral("سعد")).size(), made);
    const FakeRequest sent = office.requestsTo(QStringLiteral("/v1/customers")).last();
    EXPECT_TRUE(sent.header("x-t1-device").has_value());
    EXPECT_FALSE(sent.bearer().isEmpty());
}

TEST_F(CustomerSheetTest, AnAnswerWithoutTheNameKeepsTheTypedName)
{
    fakeCustomers(office).omitNameAr = true;
    openForm();
    enter(QStringLiteral("new-customer-name"), QStringLiteral("ريم"));
    ASSERT_TRUE(tap(QStringLiteral("new-customer-save")));
    EXPECT_TRUE(closed());
    ASSERT_TRUE(controller->cart().customer().has_value());
    EXPECT_EQ(controller->cart().customer()->nameAr, QStringLiteral("ريم"));
    // The code can only come from the answer, which shows that the typed name fills the gap
    // without replacing the rest of the reply.
    EXPECT_EQ(controller->cart().customer()->code, QStringLiteral("C-0901"));
}

// A refusal keeps the form with the server's message in the UI language;
// nothing changes on the cart and what was typed stays for a retry.
TEST_F(CustomerSheetTest, ARefusedAddKeepsTheFormWithTheServerMessage)
{
    struct Case {
        const char* language;
        bool drop;
        QString error;
    };
    // The dropped case comes last because it leaves the controller offline, and openForm needs the
    // connection for customer-add to be enabled.
    const Case cases[] = {
        {"ar", false, QStringLiteral("رقم الجوال مسجل لعميل آخر.")},
        {"en", false, QStringLiteral("This mobile belongs to another customer.")},
        {"en", true, QStringLiteral("Adding a customer needs a connection.")},
    };
    fakeCustomers(office).refuse(409, QStringLiteral("customer.phone_taken"), QStringLiteral("رقم الجوال مسجل لعميل آخر."),
                                 QStringLiteral("This mobile belongs to another customer."));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.drop ? " dropped" : ""));
        setLanguage(QString::fromLatin1(c.language));
        // The scripted drop takes the place of the 409 refusal set up above, so this case ends in
        // the connection message and not the server's.
        if (c.drop)
            office.script(QStringLiteral("/v1/customers"), FakeReply::dropped());
        CustomerSheet* sheet = openForm();
        enter(QStringLiteral("new-customer-name"), QStringLiteral("سعد"));
        type(QStringLiteral("new-customer-phone"), QStringLiteral("0551234567"));
        const int before = office.requestsTo(QStringLiteral("/v1/customers")).size();
        ASSERT_TRUE(tap(QStringLiteral("new-customer-save")));
        // The log already holds the requests of earlier cases, so it is compared with the count
        // taken before the tap. The request alone is not enough: the error appears once its answer
        // has been handled and the sheet is no longer busy.
        ASSERT_TRUE(waitFor([&] { return office.requestsTo(QStringLiteral("/v1/customers")).size() > before && !sheet->busy(); }));
        EXPECT_EQ(formError(), c.error);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(sheet->adding());
        EXPECT_FALSE(controller->cart().customer().has_value());
        EXPECT_EQ(find<t1ui::T1InputCore>(QStringLiteral("new-customer-name"))->text(), QStringLiteral("سعد"));
        EXPECT_TRUE(enabled(QStringLiteral("new-customer-save"))) << "ready for a retry";
        // A refusal is still an answer and leaves the controller online; a dropped request takes
        // it offline.
        EXPECT_EQ(controller->online(), !c.drop);
        sheet->reject();
        EXPECT_TRUE(closed());
    }
}

TEST_F(CustomerSheetTest, BackKeepsWhatWasTypedAndSaveIsBusyWhileWaiting)
{
    CustomerSheet* sheet = openForm();
    enter(QStringLiteral("new-customer-name"), QStringLiteral("سعد"));
    type(QStringLiteral("new-customer-phone"), QStringLiteral("0551234567"));
    ASSERT_TRUE(tap(QStringLiteral("new-customer-back")));
    EXPECT_FALSE(sheet->adding());
    EXPECT_TRUE(find(QStringLiteral("customer-search"))->isVisible());
    ASSERT_TRUE(tap(QStringLiteral("customer-add")));
    EXPECT_EQ(find<t1ui::T1InputCore>(QStringLiteral("new-customer-name"))->text(), QStringLiteral("سعد"));
    EXPECT_EQ(find<t1ui::T1InputCore>(QStringLiteral("new-customer-phone"))->text(), QStringLiteral("0551234567"));

    // The delay holds the answer back long enough for the busy state to be observed. The checks on
    // it must come before closed(), because the answer ends that state and closes the sheet.
    office.scriptOnce(QStringLiteral("/v1/customers"),
                      FakeReply::json(Json{{"id", 77}, {"code", "C-0077"}, {"nameAr", "سعد"}}, 201).withDelay(300));
    ASSERT_TRUE(tap(QStringLiteral("new-customer-save")));
    EXPECT_TRUE(sheet->busy());
    EXPECT_TRUE(find<t1ui::T1Button>(QStringLiteral("new-customer-save"))->isLoading());
    EXPECT_FALSE(enabled(QStringLiteral("new-customer-save")));
    EXPECT_TRUE(closed());
    EXPECT_EQ(office.requestsTo(QStringLiteral("/v1/customers")).size(), 1);
    ASSERT_TRUE(controller->cart().customer().has_value());
    EXPECT_EQ(controller->cart().customer()->id, QStringLiteral("77")) << "a numeric id is taken as text";
}

TEST_F(CustomerSheetTest, TheBackOfficeDecidesThePermission)
{
    // The gate passes (the cashier was granted it), then the back office
    // takes it away: its refusal is shown on the form.
    grantCustomers();
    signIn(QStringLiteral("u-cashier"), QStringLiteral("1111"));
    // Taken away after the sign-in, so the session still passes the gate. Done earlier, it would
    // leave customer-add disabled and the form out of reach.
    office.state().staffMember(QStringLiteral("u-cashier"))->permissions = {QStringLiteral("pos.sell")};
    setLanguage(QStringLiteral("en"));
    CustomerSheet* sheet = openSheet();
    ASSERT_TRUE(tap(QStringLiteral("customer-add")));
    enter(QStringLiteral("new-customer-name"), QStringLiteral("Saad"));
    ASSERT_TRUE(tap(QStringLiteral("new-customer-save")));
    ASSERT_TRUE(waitFor([&] { return !formError().isEmpty(); }));
    EXPECT_EQ(formError(), QStringLiteral("You do not have the permission."));
    EXPECT_TRUE(sheet->isVisible());
}

// The sheet closed while the back office was answering: the cart stays as
// it was, and the new customer still reaches the catalog.
TEST_F(CustomerSheetTest, AnAnswerAfterTheSheetClosedIsDropped)
{
    CustomerSheet* sheet = openForm();
    enter(QStringLiteral("new-customer-name"), QStringLiteral("سعد"));
    office.scriptOnce(QStringLiteral("/v1/customers"),
                      FakeReply::json(Json{{"id", "c-late"}, {"code", "C-0500"}, {"nameAr", "سعد"}}, 201).withDelay(300));
    // The scripted reply answers the request, while this row is what the pull can bring into the
    // catalog. Sync rows spell the name name_ar, the reply nameAr.
    office.state().sync.putRow(QStringLiteral("customers"),
                               Json{{"id", "c-late"}, {"code", "C-0500"}, {"kind", "individual"}, {"name_ar", "سعد"}});
    // Drops the requests logged so far, so that the pull waited for below is one made after the
    // save.
    office.clearRequests();
    ASSERT_TRUE(tap(QStringLiteral("new-customer-save")));
    sheet->reject();
    EXPECT_TRUE(closed());
    ASSERT_TRUE(waitFor([&] { return office.requestsTo(QStringLiteral("/v1/sync/pull")).size() > 0
                                     && controller->catalog().searchCustomers(QStringLiteral("C-0500")).size() == 1; }));
    // Checked after the wait on purpose: before the pull it would pass merely because the answer
    // had not arrived yet.
    EXPECT_FALSE(controller->cart().customer().has_value());
}

TEST_F(CustomerSheetTest, AddingNeedsASignedInCashier)
{
    // With nobody signed in the controller is called directly, since the refusal has to come from
    // it and not from the sheet's gate. The empty list at the end shows that it throws before a
    // customer reaches the back office.
    controller->lock();
    try {
        await(controller->addCustomer(QStringLiteral("سعد"), std::nullopt));
        ADD_FAILURE() << "added without a cashier";
    } catch (const PosError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("auth.session_expired"));
    }
    EXPECT_TRUE(fakeCustomers(office).received.isEmpty());
}
