/*
 * Drives the branch-network settings screen as a person would, by tapping role rows, typing into
 * fields and pressing Save, and compares what the screen shows with what the restaurant controller
 * `rest` holds. The usual path is to sign in, plant settings with stored(), build the screen with
 * open(), act, and then wait with waitFor(), because saving and linking finish on the event loop.
 * Real sockets on this machine play the other devices: a hub that welcomes, one that refuses, and
 * a listener that occupies a port. Order matters: stored settings go in before open(), and
 * rest->lanPort before the Save that uses it.
 */
#include "lan_screen_fixture.h"

#include "app/pos_app.h"
#include "core/spawn.h"
#include "restaurant/lan/lan_frames.h"
#include "restaurant/lan/lan_server.h"
#include "restaurant/lan/lan_socket.h"
#include "choice_roles.h"
#include "screen_walk.h"

#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/forms/t1_input_core.h"
#include "warning_log.h"

#include <QAccessible>
#include <QRegularExpression>
#include <QTcpServer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string_view>

namespace pos::test {
namespace {

// The pattern is tied to both ends, so "001234" passes while "12345" and "1234567" do not. An
// empty code fails as well, which is what tells a freshly made code from the empty one that "off"
// leaves behind.
bool sixDigits(const QString& code)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{6}$"));
    return pattern.match(code).hasMatch();
}

// This suite runs on a device paired as a cashier with the interface in English, which is why the
// expected texts can be written out literally. SetUp opens no screen: a test first arranges what
// is stored and then calls open().
class LanScreenTest : public LanScreenFixture {
protected:
    void SetUp() override
    {
        LanScreenFixture::SetUp();
        pairAs(QStringLiteral("cashier"));
        setLanguage(QStringLiteral("en"));
    }

    // A fatal assertion inside a helper returns from the helper only. If the tap fails, the
    // calling test is marked as failed but goes on with its next statement.
    void choose(const char* role) { ASSERT_TRUE(tap(lan_keys::role(QString::fromLatin1(role)))); }

    // Types into an empty field, as a person would.
    void retype(const QString& key, const QString& text)
    {
        // Without the clear, the keys would be added to what the field already holds, such as a
        // stored address or the input of the previous case. The key must name a line edit on the
        // open screen, because the result of find() is used directly.
        find<QLineEdit>(key)->clear();
        type(key, text);
    }
};

// A hub of the test's own that refuses every hello as a wrong network code,
// the way the main device does.
class RefusingHub : public QObject {
public:
    RefusingHub()
        : m_server(QStringLiteral("refusing hub"), QWebSocketServer::NonSecureMode)
    {
        // Port 0 lets the system pick a free port, so tests running side by side do not collide.
        // The number is known only after listen(), and port() hands it to the test, which puts it
        // into rest->lanPort.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QWebSocketServer::newConnection, this, [this] {
            QWebSocket* socket = m_server.nextPendingConnection();
            // The hub is the context object of both connections, so they end with it and the
            // lambdas cannot run on a hub that is gone. The socket is captured by value because
            // the local pointer ends with this handler.
            connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
                hellos.append(text);
                // The error frame is sent before the close, so a client can read the refusal as a
                // message and then meets it again as the close code. After close() nothing more
                // could be sent.
                socket->sendTextMessage(lanFrameText(lanErrorFrame()));
                socket->close(static_cast<QWebSocketProtocol::CloseCode>(kLanUnauthorizedCloseCode));
            });
            connect(socket, &QWebSocket::disconnected, this, [this, socket] {
                // The count rises when the connection has ended, not when the refusal is sent, so
                // closed >= 1 means that one whole attempt is over. The socket is freed with
                // deleteLater() because this code runs inside one of its own signals.
                ++closed;
                socket->deleteLater();
            });
        });
    }
    quint16 port() const { return m_server.serverPort(); }

    // Raw text of the messages received, in order of arrival, so first() is what the client said
    // on its first attempt.
    QStringList hellos;
    int closed = 0;

private:
    // Declared after hellos and closed and therefore destroyed before them: a socket that goes
    // down together with the server still finds both fields alive if it signals on the way.
    QWebSocketServer m_server;
};

TEST_F(LanScreenTest, StartsFromTheStoredSettings)
{
    // Role, host and code are what is stored beforehand, and the remaining fields are what the
    // screen must show. An empty role means that the case stores nothing at all.
    struct Case {
        const char* name;
        QString role, host, code;
        QStringList chosen;
        QString hostField, codeField;
        bool card, clientFields;
    };
    const Case cases[] = {
        {"nothing_stored", QString(), QString(), QString(), {"off"}, "", "", false, false},
        {"client", QStringLiteral("client"), QStringLiteral("10.0.0.5"), QStringLiteral("123456"), {"client"},
         "10.0.0.5", "123456", false, true},
        // A main device's own code is never offered as the one to join with.
        {"main_from_client_days", QStringLiteral("main"), QStringLiteral("10.0.0.5"), QStringLiteral("654321"),
         {"main"}, "10.0.0.5", "", true, false},
        {"off_forgets_the_code", QStringLiteral("off"), QStringLiteral("10.0.0.9"), QString(), {"off"}, "10.0.0.9", "",
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.role.isEmpty())
            stored(c.role, c.host, c.code);
        open();
        EXPECT_EQ(chosenRoles(), c.chosen);
        // The field is read whether or not it can be seen: in the "main" case the address is
        // expected in the host field although the client fields are hidden. Visibility is checked
        // separately with shown().
        EXPECT_EQ(fieldText(lan_keys::host), c.hostField);
        EXPECT_EQ(fieldText(lan_keys::codeField), c.codeField);
        EXPECT_EQ(shown(lan_keys::mainCard), c.card);
        EXPECT_EQ(shown(lan_keys::clientFields), c.clientFields);
    }
    // Choosing "client" on the main device shows the stored address and an
    // empty code field.
    stored(QStringLiteral("main"), QStringLiteral("10.0.0.5"), QStringLiteral("654321"));
    open();
    choose("client");
    EXPECT_EQ(chosenRoles(), QStringList{"client"});
    EXPECT_TRUE(shown(lan_keys::clientFields));
    EXPECT_EQ(fieldText(lan_keys::host), "10.0.0.5");
    EXPECT_EQ(fieldText(lan_keys::codeField), "");
    // Nothing is stored until Save.
    EXPECT_EQ(rest->lanRole(), "main");
}

// A screen reader or an automation tool chooses the role as a touch does:
// each row offers a press, and the press chooses it.
TEST_F(LanScreenTest, AssistiveToolsChooseTheRoleByPressingItsRow)
{
    open();
    // The device starts on "off", so this order makes each press a real change: off to main, main
    // to client, client to off. With "off" first, a press that did nothing would go unnoticed.
    for (const char* role : {"main", "client", "off"}) {
        SCOPED_TRACE(role);
        QAccessibleInterface* row = QAccessible::queryAccessibleInterface(find<QWidget>(lan_keys::role(QString::fromLatin1(role))));
        ASSERT_NE(row, nullptr);
        // The radio button role is what tells a screen reader that choosing one row gives up the
        // others. The interface belongs to Qt's accessibility cache, so the test does not delete
        // it.
        EXPECT_EQ(row->role(), QAccessible::RadioButton);
        QAccessibleActionInterface* action = row->actionInterface();
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
        action->doAction(QAccessibleActionInterface::pressAction());
        settle();
        EXPECT_EQ(chosenRoles(), QStringList{QString::fromLatin1(role)});
        // The string_view makes this a comparison of text. Comparing the two `const char*` values
        // directly would compare addresses.
        EXPECT_EQ(shown(lan_keys::clientFields), std::string_view(role) == "client");
    }
}

TEST_F(LanScreenTest, AClientWithoutAnAddressOrSixDigitsStoresNothing)
{
    struct Case {
        const char* name;
        QString host, code;
    };
    // The first case breaks only the code and the second only the address, whose four spaces count
    // as no address. Each check is thus seen to refuse by itself before both are broken together.
    const Case cases[] = {
        {"five_digits", QStringLiteral("10.0.0.5"), QStringLiteral("12345")},
        {"blank_address", QStringLiteral("    "), QStringLiteral("123456")},
        {"both_empty", QString(), QString()},
    };
    // The owner holds the device permission, so a Save that stores nothing must have been stopped
    // by the fields and not by a permission question waiting for an answer.
    signIn(QStringLiteral("u-owner"), QStringLiteral("1234"));
    // Taken before the first Save, so comparing with it later shows whether a refused attempt
    // wrote anything. It is an optional, so "nothing stored yet" can be compared too.
    const std::optional<QString> prefs = store->kv(QStringLiteral("rest.prefs"));
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        choose("client");
        retype(lan_keys::host, c.host);
        retype(lan_keys::codeField, c.code);
        ASSERT_TRUE(tap(lan_keys::save));
        settle();
        EXPECT_EQ(noticeText(), "Type the main device address and the 6-digit network code.");
        EXPECT_EQ(authDialog(), nullptr);
        EXPECT_EQ(rest->lanRole(), "off");
        EXPECT_EQ(store->kv(QStringLiteral("rest.prefs")), prefs);
    }
    // The code field takes digits only, six at most.
    retype(lan_keys::codeField, QStringLiteral("12a3-45678"));
    // Refused characters use up none of the six places: "12a3-45678" loses "a" and "-", which
    // leaves 12345678, and the first six digits stay. Cutting the raw text to six characters first
    // would have left only 1234.
    EXPECT_EQ(fieldText(lan_keys::codeField), "123456");

    // An address with a scheme, a port or a path is refused with what to type.
    for (const QString& host : {QStringLiteral("10.0.0.5:8766"), QStringLiteral("http://10.0.0.5"),
                                QStringLiteral("till 1"), QStringLiteral("10.0.0.5/"), QStringLiteral("-till")}) {
        SCOPED_TRACE(host.toStdString());
        choose("client");
        retype(lan_keys::host, host);
        // The code is a good one for each of these addresses, so the address alone can be the
        // reason for the refusal. The notice expected below also differs from the one for missing
        // input.
        retype(lan_keys::codeField, QStringLiteral("123456"));
        ASSERT_TRUE(tap(lan_keys::save));
        settle();
        EXPECT_EQ(noticeText(), "Type the main device address alone, such as 192.168.1.20, without a port or http://.");
        EXPECT_EQ(authDialog(), nullptr);
        EXPECT_EQ(rest->lanRole(), "off");
        EXPECT_EQ(store->kv(QStringLiteral("rest.prefs")), prefs);
    }
}

TEST_F(LanScreenTest, SaveHandsOnTheCodeTheRoleCallsFor)
{
    struct Case {
        const char* name;
        QString storedRole, storedHost, storedCode;
        const char* role;
        QString host, code; // typed on a client
        QString expectRole;
        std::optional<QString> expectHost;
        QString expectCode; // "new": six fresh digits
        LanStatus status;
    };
    const Case cases[] = {
        {"first_main_makes_a_code", QString(), QString(), QString(), "main", QString(), QString(), "main", std::nullopt,
         "new", LanStatus::hub},
        // Leading zeros included.
        {"main_keeps_the_code_of_client_days", QStringLiteral("client"), QStringLiteral("10.0.0.5"),
         QStringLiteral("001234"), "main", QString(), QString(), "main", QStringLiteral("10.0.0.5"), "001234",
         LanStatus::hub},
        {"main_again_keeps_its_code", QStringLiteral("main"), QString(), QStringLiteral("777111"), "main", QString(),
         QString(), "main", std::nullopt, "777111", LanStatus::hub},
        {"off_forgets_the_code", QStringLiteral("main"), QString(), QStringLiteral("777111"), "off", QString(),
         QString(), "off", std::nullopt, "", LanStatus::off},
        {"client_trims_the_address", QString(), QString(), QString(), "client", QStringLiteral("  127.0.0.1 "),
         QStringLiteral("424242"), "client", QStringLiteral("127.0.0.1"), "424242", LanStatus::connecting},
    };
    signIn(QStringLiteral("u-owner"), QStringLiteral("1234"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty role is written as "off" instead of being skipped, so each case overwrites what
        // the one before it saved and does not depend on its place in the table.
        stored(c.storedRole.isEmpty() ? QStringLiteral("off") : c.storedRole, c.storedHost, c.storedCode);
        // The success notice of the previous case must be gone, which is why the loop ends by
        // hiding it. Otherwise the waitFor() below would pass at once on the old text, and the
        // checks would read the state from before this save.
        ASSERT_NE(noticeText(), "Branch network saved");
        open();
        choose(c.role);
        if (c.expectRole == u"client") {
            retype(lan_keys::host, c.host);
            retype(lan_keys::codeField, c.code);
        }
        ASSERT_TRUE(tap(lan_keys::save));
        ASSERT_TRUE(waitFor([&] { return noticeText() == u"Branch network saved"; }));
        EXPECT_EQ(authDialog(), nullptr); // the owner holds the permission
        EXPECT_EQ(rest->lanRole(), c.expectRole);
        EXPECT_EQ(rest->lanHost(), c.expectHost);
        if (c.expectCode == u"new") {
            EXPECT_TRUE(sixDigits(rest->lanCode())) << rest->lanCode().toStdString();
        } else {
            // Codes are compared as text. One that had passed through a number would come back as
            // 1234 instead of 001234.
            EXPECT_EQ(rest->lanCode(), c.expectCode);
        }
        // Read without a further wait: by the time the notice is up, a main device must already
        // run its hub, not merely have the role stored.
        EXPECT_EQ(rest->lanStatus(), c.status);
        // The card shows the stored code whole.
        EXPECT_EQ(shown(lan_keys::mainCard), c.expectRole == u"main");
        if (c.expectRole == u"main") {
            EXPECT_EQ(lineText(lan_keys::code), QStringLiteral("Network code: ") + rest->lanCode());
        }
        NoticeHost::maybeOf(root.get())->hide();
    }
    // After "off" a later "main" makes a new code.
    stored(QStringLiteral("off"), QString(), QString());
    open();
    choose("main");
    ASSERT_TRUE(tap(lan_keys::save));
    ASSERT_TRUE(waitFor([&] { return rest->lanRole() == u"main"; }));
    EXPECT_TRUE(sixDigits(rest->lanCode()));
}

TEST_F(LanScreenTest, TheAddressCardShowsOnlyWhenChosenAndStoredAreMain)
{
    signIn(QStringLiteral("u-owner"), QStringLiteral("1234"));
    open();
    choose("main");
    EXPECT_FALSE(shown(lan_keys::mainCard)); // chosen, not saved
    ASSERT_TRUE(tap(lan_keys::save));
    ASSERT_TRUE(waitFor([&] { return rest->lanRole() == u"main"; }));
    EXPECT_TRUE(shown(lan_keys::mainCard));
    choose("client");
    EXPECT_FALSE(shown(lan_keys::mainCard)); // stored main, another role chosen
    choose("off");
    EXPECT_FALSE(shown(lan_keys::mainCard));
    choose("main");
    EXPECT_TRUE(shown(lan_keys::mainCard));

    struct Case {
        const char* name;
        // The screen gets its addresses from a function that the test passes in, so the expected
        // line does not depend on the network interfaces of the machine running the test.
        LanScreen::AddressLookup lookup;
        bool arabic;
        QString line;
    };
    // An empty list and a failed lookup read differently: the first leaves nothing after the
    // label, the second shows a dash, and the exception must not leave the screen. The throwing
    // lambda spells out its return type because it has no return statement to deduce QStringList
    // from.
    const Case cases[] = {
        {"two_addresses", [] { return QStringList{QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.7")}; }, false,
         QStringLiteral("Address: 192.168.1.20  or  10.0.0.7")},
        {"two_addresses_ar", [] { return QStringList{QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.7")}; },
         true, QStringLiteral("العنوان: 192.168.1.20  أو  10.0.0.7")},
        // Nothing but loopback on the machine.
        {"none", [] { return QStringList{}; }, false, QStringLiteral("Address: ")},
        {"lookup_fails", []() -> QStringList { throw std::runtime_error("no interfaces"); }, false,
         QStringLiteral("Address: —")},
    };
    // The role "main" saved above is still stored, so each newly opened screen starts with the
    // card in view and only the address line changes with the lookup.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setLanguage(c.arabic ? QStringLiteral("ar") : QStringLiteral("en"));
        open(c.lookup);
        EXPECT_TRUE(shown(lan_keys::mainCard));
        EXPECT_EQ(lineText(lan_keys::addresses), c.line);
    }
}

TEST_F(LanScreenTest, TheBadgeFollowsTheLink)
{
    signIn(QStringLiteral("u-owner"), QStringLiteral("1234"));
    open();
    EXPECT_EQ(badgeText(), "No branch network — everything through the cloud");
    EXPECT_EQ(badge()->tone(), t1ui::T1ToneName::mute);
    EXPECT_FALSE(badge()->isCompact());

    // The main device counts the devices that joined its hub.
    choose("main");
    ASSERT_TRUE(tap(lan_keys::save));
    ASSERT_TRUE(waitFor([&] { return rest->lanStatus() == LanStatus::hub; }));
    EXPECT_EQ(badgeText(), "This is the main device · 0 devices connected");
    EXPECT_EQ(badge()->tone(), t1ui::T1ToneName::ok);
    // No code was typed: saving "main" made one, so it is read from the controller. The joining
    // socket likewise asks the running hub for its port.
    const QString code = rest->lanCode();
    LanSocket kitchen(QStringLiteral("127.0.0.1"), [code] {
        LanHello hello;
        hello.code = code;
        hello.mode = QStringLiteral("kitchen");
        return hello.toJson();
    }, rest->hubPort());
    // The join is started without waiting for it, since the badge is what has to report it. The
    // close() further down is awaited, so the kitchen socket is finished before this device turns
    // into a client.
    pos::spawn(kitchen.connect());
    ASSERT_TRUE(waitFor([&] { return badgeText() == u"This is the main device · 1 devices connected"; }));
    await(kitchen.close());

    // A client: connecting, welcomed, then the link drops.
    LanServer::Options options;
    options.bindAddress = QHostAddress::LocalHost;
    options.port = 0;
    options.code = QStringLiteral("135246");
    // The first callback returns a welcome frame whatever it is given, and the second drops its
    // messages without a reply. That is enough here, because the badge follows the link and not
    // the data sent over it.
    LanServer hub([](const Json&) -> std::optional<QString> { return lanFrameText(Json{{"t", "welcome"}}); },
                  [](const Json&, const Json&, const LanServer::Reply&) {}, options);
    await(hub.start());
    // The options asked for port 0, so the real port exists only after start(). It has to be set
    // before Save, which is what makes the device connect.
    rest->lanPort = hub.serverPort();
    choose("client");
    retype(lan_keys::host, QStringLiteral("127.0.0.1"));
    retype(lan_keys::codeField, QStringLiteral("135246"));
    ASSERT_TRUE(tap(lan_keys::save));
    ASSERT_TRUE(waitFor([&] { return rest->lanRole() == u"client"; }));
    ASSERT_TRUE(waitFor([&] { return badgeText() == u"Connected to the main device"; }));
    EXPECT_EQ(badge()->tone(), t1ui::T1ToneName::ok);
    // The hub ends the link from its side while this device still has the client role, so the
    // badge must say "lost" and not fall back to the text for no network.
    await(hub.stop());
    ASSERT_TRUE(waitFor([&] { return badgeText() == u"Lost the connection to the main device"; }));
    EXPECT_EQ(badge()->tone(), t1ui::T1ToneName::warn);
    // The fields stay as typed through every change of the link.
    EXPECT_EQ(fieldText(lan_keys::codeField), "135246");
}

TEST_F(LanScreenTest, ARefusedCodeKeepsConnecting)
{
    signIn(QStringLiteral("u-owner"), QStringLiteral("1234"));
    RefusingHub hub;
    rest->lanPort = hub.port();
    open();
    choose("client");
    retype(lan_keys::host, QStringLiteral("127.0.0.1"));
    retype(lan_keys::codeField, QStringLiteral("999999"));
    ASSERT_TRUE(tap(lan_keys::save));
    // The status is "connecting" before the first attempt as well, so checking it earlier would
    // prove nothing. Once a connection has been closed, the hub has seen a hello and refused it,
    // and "connecting" shows that the refusal did not end the attempts.
    ASSERT_TRUE(waitFor([&] { return hub.closed >= 1; }));
    settle();
    EXPECT_EQ(rest->lanStatus(), LanStatus::connecting);
    EXPECT_EQ(badgeText(), "Connecting to the main device…");
    EXPECT_EQ(badge()->tone(), t1ui::T1ToneName::info);
    // The quotes are part of the search, so the code is found as a whole JSON string and not as a
    // number or as part of a longer one.
    EXPECT_TRUE(hub.hellos.first().contains(QStringLiteral("\"999999\"")));
}

TEST_F(LanScreenTest, AMainDeviceWhoseHubCannotStartShowsLost)
{
    signIn(QStringLiteral("u-owner"), QStringLiteral("1234"));
    // A plain listener on all IPv4 addresses holds the port so that the hub cannot bind it. It
    // stays open to the end of the test: the recovery below moves to another port instead of
    // freeing this one.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::AnyIPv4, 0));
    rest->lanPort = taken.serverPort();
    open();
    choose("main");
    test::WarningLog warnings;
    ASSERT_TRUE(tap(lan_keys::save));
    // The role is stored even though the hub could not start. That is what lets a later Save try
    // again without choosing the role anew.
    ASSERT_TRUE(waitFor([&] { return rest->lanRole() == u"main"; }));
    EXPECT_EQ(rest->lanStatus(), LanStatus::lost);
    // The log says it in one line that scripts starting the till look for
    // (scripts/run, the end-to-end passes), to start it on another port.
    const QString logged = QStringLiteral("kitchen hub server: port %1 is taken by another program (").arg(taken.serverPort());
    // The searched text stops at the opening bracket, which leaves open what the brackets say.
    // Exactly one line may match, so a start that logged its failure twice would fail here.
    EXPECT_EQ(warnings.lines().filter(logged).size(), 1) << warnings.lines().join(u'\n').toStdString();
    EXPECT_EQ(badgeText(), "Lost the connection to the main device");
    EXPECT_EQ(badge()->tone(), t1ui::T1ToneName::warn);
    // Beside the badge: the hub could not start, why, and the setting that
    // names the port.
    const QString port = QString::number(taken.serverPort());
    const auto hubError = [&] {
        // The message appears through a queued update, so it is read only after settle(). An alert
        // that is missing and one that is hidden both give an empty string, which is how the end
        // of the test sees that the line has gone.
        settle();
        auto* alert = find<t1ui::T1InlineAlert>(QStringLiteral("lan-hub-error"));
        return alert && alert->isVisibleTo(root.get()) ? alert->message() : QString();
    };
    EXPECT_EQ(hubError(), QStringLiteral("This device's kitchen hub could not start: port %1 is taken by another program. "
                                         "Close that program, or set T1_LAN_PORT to a free port on every device of the "
                                         "branch, then save again.")
                              .arg(port));
    EXPECT_TRUE(reports.contains(QStringLiteral("restaurant: kitchen hub server"))) << reports.join(u',').toStdString();
    setLanguage(QStringLiteral("ar"));
    // A newly opened screen shows the failure again, so it is kept outside the screen on which
    // Save was pressed.
    open();
    const QString ar = hubError();
    EXPECT_TRUE(ar.startsWith(QStringLiteral("ما اشتغلت شبكة المطبخ على هذا الجهاز"))) << ar.toStdString();
    EXPECT_TRUE(ar.contains(port) && ar.contains(QStringLiteral("T1_LAN_PORT"))) << ar.toStdString();
    picture(QStringLiteral("lan_hub_port_taken_ar"));

    // Once the port is free and the role saved again, the hub runs and the
    // line goes.
    setLanguage(QStringLiteral("en"));
    open();
    rest->lanPort = 0; // the system picks a free one
    ASSERT_TRUE(tap(lan_keys::save));
    ASSERT_TRUE(waitFor([&] { return rest->lanStatus() == LanStatus::hub; }));
    EXPECT_EQ(hubError(), QString());
}

// Without a cashier signed in, Save and the cashier-screen choice wait for a
// staff member who may manage the device.
TEST_F(LanScreenTest, DeviceActionsAskForTheDevicePermission)
{
    open();
    choose("main");
    ASSERT_TRUE(tap(lan_keys::save));
    ASSERT_TRUE(waitFor([&] { return authDialog() != nullptr; }));
    // A second press meanwhile asks nothing more.
    ASSERT_TRUE(tap(lan_keys::save));
    settle();
    EXPECT_EQ(root->findChildren<QDialog*>(QStringLiteral("device-auth-dialog")).size(), 1);
    authDialog()->reject();
    settle();
    EXPECT_EQ(rest->lanRole(), "off");
    // The code is checked as well as the role: a code made before the permission was given would
    // show up here.
    EXPECT_EQ(rest->lanCode(), "");

    ASSERT_TRUE(tap(lan_keys::save));
    ownerConfirms();
    ASSERT_TRUE(waitFor([&] { return noticeText() == u"Branch network saved"; }));
    EXPECT_EQ(rest->lanRole(), "main");

    // The cashier-screen choice: refused leaves the stored mode.
    auto* modes = find<t1ui::T1Segmented>(lan_keys::cashierMode);
    ASSERT_TRUE(modes);
    EXPECT_EQ(modes->value().toString(), "auto");
    // Segment 2 is "off", the third of auto, on, off. The position is in the segment's own
    // coordinates, so its centre is a sure hit in either layout direction.
    QTest::mouseClick(modes->segmentAt(2), Qt::LeftButton, {}, modes->segmentAt(2)->rect().center());
    ASSERT_TRUE(waitFor([&] { return authDialog() != nullptr; }));
    authDialog()->reject();
    settle();
    EXPECT_EQ(rest->cashierMode(), "auto");
    // The control has to return to "auto" after the refusal, or it would show a mode that is not
    // stored.
    EXPECT_EQ(modes->value().toString(), "auto");
    QTest::mouseClick(modes->segmentAt(2), Qt::LeftButton, {}, modes->segmentAt(2)->rect().center());
    ownerConfirms();
    ASSERT_TRUE(waitFor([&] { return rest->cashierMode() == u"off"; }));
    settle();
    EXPECT_EQ(modes->value().toString(), "off");

    // A cashier without the permission is asked too.
    signIn(QStringLiteral("u-cashier"), QStringLiteral("1111"));
    ASSERT_TRUE(tap(lan_keys::save));
    ASSERT_TRUE(waitFor([&] { return authDialog() != nullptr; }));
    authDialog()->reject();
}

TEST_F(LanScreenTest, TheCashierScreenIsOneChoiceReadAsRadioButtons)
{
    signIn(QStringLiteral("u-owner"), QStringLiteral("1234"));
    open();
    choose("client");
    // The control is handed over as a lookup and not as a pointer, so the helper can find it again
    // after a tap. Joining the faults into one string makes a failure print them all, and no
    // faults give "".
    EXPECT_EQ(singleChoiceFaultsAsTapped([&] { return find<t1ui::T1Segmented>(lan_keys::cashierMode); })
                  .join(QLatin1Char('\n'))
                  .toStdString(),
              "");
}

TEST_F(LanScreenTest, TheCashierScreenChoiceTakesEffectWithoutSave)
{
    signIn(QStringLiteral("u-owner"), QStringLiteral("1234"));
    open();
    choose("client");
    auto* modes = find<t1ui::T1Segmented>(lan_keys::cashierMode);
    ASSERT_TRUE(modes && modes->isVisible());
    const QString values[] = {QStringLiteral("auto"), QStringLiteral("on"), QStringLiteral("off")};
    // The values are listed in segment order, so one index serves both. Starting at 1 moves away
    // from the initial "auto", and ending at 0 returns to it, so each of the three clicks is a
    // real change.
    for (int i : {1, 2, 0}) {
        SCOPED_TRACE(i);
        QTest::mouseClick(modes->segmentAt(i), Qt::LeftButton, {}, modes->segmentAt(i)->rect().center());
        ASSERT_TRUE(waitFor([&] { return rest->cashierMode() == values[i]; }));
        settle();
        EXPECT_EQ(modes->value().toString(), values[i]);
    }
    // The role chosen meanwhile stays unsaved and still chosen.
    EXPECT_EQ(rest->lanRole(), "off");
    EXPECT_EQ(chosenRoles(), QStringList{"client"});
}

// Only a device whose mode is exactly "cashier" offers the cashier-screen choice.
class LanScreenModeTest : public LanScreenFixture, public ::testing::WithParamInterface<const char*> {};

// Built on the plain fixture and not on LanScreenTest, whose SetUp would already have paired the
// device as a cashier.
TEST_P(LanScreenModeTest, TheCashierScreenChoiceOnlyOnCashierDevices)
{
    const QString mode = QString::fromLatin1(GetParam());
    pairAs(mode);
    setLanguage(QStringLiteral("en"));
    open();
    EXPECT_EQ(shown(lan_keys::cashier), mode == u"cashier");
    // The Save button is expected in each mode. It shows that the page did open, so a missing
    // cashier choice cannot be mistaken for an empty screen.
    EXPECT_TRUE(shown(lan_keys::save));
}

// The last argument names each test after its mode, so a failure reads "ready_board" instead of
// the index 2. Such names must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, LanScreenModeTest,
                         ::testing::Values("cashier", "kitchen", "ready_board", "waiter", "kiosk"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A kitchen display or ready board opens the screen over its own and always
// finds its way back; a screen that is the only page has nothing to go
// back to, and its back button does nothing.
class LanScreenRouteTest : public LanScreenModeTest {};

TEST_P(LanScreenRouteTest, BackClosesThePageWhenThereIsOneUnderIt)
{
    const QString mode = QString::fromLatin1(GetParam());
    // The root view and its restaurant side stand before the device is
    // paired, as in the program, so the device's own screen finds them.
    rest = std::make_unique<RestaurantController>(*controller);
    // With port 0 the system picks a free one, so the Save further down cannot fail because some
    // other program holds the port.
    rest->lanPort = 0;
    PosApp app(session, settings, *controller);
    // The local variable hides the fixture's pointer of the same name, hence `this->`. The pointer
    // is cleared on the last line because the view it points to ends with this function.
    this->app = &app;
    RestaurantScope::installOn(&app, *rest);
    app.resize(1280, 820);
    app.show();
    await(controller->pair(codeFor(mode)));
    await(controller->settle());
    await(rest->start());
    const QString home = mode == u"kitchen" ? QStringLiteral("/kitchen") : QStringLiteral("/board");
    ASSERT_TRUE(waitFor([&] { return app.currentPath() == home; }));
    AppScope& scope = AppScope::of(app.currentScreen());
    scope.push(QStringLiteral("/lan"));
    ASSERT_EQ(app.currentPath(), "/lan");
    ASSERT_TRUE(app.currentScreen()->inherits("pos::LanScreen"));
    const auto tapBack = [&] {
        // The button is looked up on the current screen at each call, since the pages change
        // between the two uses and the earlier button may be gone.
        auto* back = app.currentScreen()->findChild<QAbstractButton*>(lan_keys::back);
        ASSERT_TRUE(back && back->isVisible());
        QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
    };

    // Saving restarts the network and notifies: the device stays on the page.
    auto* main = app.currentScreen()->findChild<QAbstractButton*>(lan_keys::role(QStringLiteral("main")));
    QTest::mouseClick(main, Qt::LeftButton, {}, main->rect().center());
    auto* save = app.currentScreen()->findChild<QAbstractButton*>(lan_keys::save);
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    ownerConfirms();
    ASSERT_TRUE(waitFor([&] { return rest->lanStatus() == LanStatus::hub; }));
    settle();
    EXPECT_EQ(app.currentPath(), "/lan");

    tapBack();
    EXPECT_EQ(app.currentPath(), home);
    EXPECT_EQ(app.stackPaths(), QStringList{home});

    // push() laid the page over the home screen, while go() replaces the whole stack. The page now
    // has nothing under it, which is the case the second press of Back needs.
    scope.go(QStringLiteral("/lan"));
    ASSERT_EQ(app.stackPaths(), QStringList{"/lan"});
    tapBack();
    // Nothing is expected to happen, so the event loop gets its turn first. A navigation made by
    // mistake would then show in the stack.
    settle();
    EXPECT_EQ(app.stackPaths(), QStringList{"/lan"});
    this->app = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Devices, LanScreenRouteTest, ::testing::Values("kitchen", "ready_board"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(LanScreenTest, PicturesAndWhatAssistiveToolsReach)
{
    signIn(QStringLiteral("u-owner"), QStringLiteral("1234"));
    stored(QStringLiteral("main"), QString(), QStringLiteral("048213"));
    for (const bool en : {true, false}) {
        SCOPED_TRACE(en ? "en" : "ar");
        setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
        open([] { return QStringList{QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.7")}; });
        picture(en ? QStringLiteral("lan-main-en") : QStringLiteral("lan-main-ar"));
        EXPECT_EQ(accessibilityFaultsShown().join(u'\n').toStdString(), "");
        // Arabic text counts as a fault only in the English interface, where it would be a missed
        // translation.
        if (en) {
            EXPECT_EQ(arabicTextsShown({}).join(u'\n').toStdString(), "");
        }
        choose("client");
        retype(lan_keys::host, QStringLiteral("192.168.1.20"));
        // Four digits leave the form half filled for the picture. Nothing is saved, so the second
        // pass again starts from the stored main device.
        retype(lan_keys::codeField, QStringLiteral("0482"));
        settle();
        picture(en ? QStringLiteral("lan-client-en") : QStringLiteral("lan-client-ar"));
        EXPECT_EQ(accessibilityFaultsShown().join(u'\n').toStdString(), "");
        if (en) {
            EXPECT_EQ(arabicTextsShown({}).join(u'\n').toStdString(), "");
        }
    }
}

// A kitchen display joining a main device that does not let it in yet: no
// cashier-screen choice, the fields as stored.
TEST_F(LanScreenFixture, KitchenDevicePictures)
{
    pairAs(QStringLiteral("kitchen"));
    RefusingHub hub;
    // Set before the client role is stored, so the device's attempts go to the refusing hub and
    // not to whatever answers on another port.
    rest->lanPort = hub.port();
    stored(QStringLiteral("client"), QStringLiteral("127.0.0.1"), QStringLiteral("246813"));
    for (const bool en : {true, false}) {
        SCOPED_TRACE(en ? "en" : "ar");
        setLanguage(en ? QStringLiteral("en") : QStringLiteral("ar"));
        open();
        EXPECT_EQ(rest->lanStatus(), LanStatus::connecting);
        EXPECT_FALSE(shown(lan_keys::cashier));
        EXPECT_EQ(fieldText(lan_keys::codeField), "246813");
        picture(en ? QStringLiteral("lan-kitchen-en") : QStringLiteral("lan-kitchen-ar"));
        EXPECT_EQ(accessibilityFaultsShown().join(u'\n').toStdString(), "");
        if (en) {
            EXPECT_EQ(arabicTextsShown({}).join(u'\n').toStdString(), "");
        }
    }
}

} // namespace
} // namespace pos::test
