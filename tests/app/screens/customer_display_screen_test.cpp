// The customer display: setup with the till's address and pairing code, the
// panels it shows from the till's state, paying on the display's own
// terminal, and the link to a real hub over loopback WebSockets.
#include "screen_fixture.h"
#include "screen_walk.h"

#include "hardware/display_hub_server.h"
#include "hardware/display_payment_terminal.h"
#include "screens/customer_display_screen.h"
#include "screens/display_panels.h"
#include "pos_shell.h"

#include "fake_loop_timer.h"
#include "scripted_payment_terminal.h"

#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/overlay/t1_dialog.h"

#include <QBuffer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>

namespace pos::test {
namespace {

const QString kCode = QStringLiteral("482913");

// A TCP relay in front of the till's hub: cut() drops the display's link
// and turns new connections away until release(), while the hub keeps
// running with its state.
class Relay {
public:
    explicit Relay(quint16 target)
        : m_target(target)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* in = m_server.nextPendingConnection()) {
                if (m_hold) {
                    in->abort();
                    in->deleteLater();
                    continue;
                }
                auto* out = new QTcpSocket(in);
                QObject::connect(in, &QTcpSocket::readyRead, out, [this, in, out] {
                    const QByteArray bytes = in->readAll();
                    if (!m_swallow)
                        out->write(bytes);
                });
                QObject::connect(out, &QTcpSocket::readyRead, in, [this, in, out] {
                    const QByteArray bytes = out->readAll();
                    if (!m_swallow)
                        in->write(bytes);
                });
                QObject::connect(out, &QTcpSocket::disconnected, in, [in] { in->abort(); });
                QObject::connect(in, &QTcpSocket::disconnected, in, [in, out] {
                    out->abort();
                    in->deleteLater();
                });
                out->connectToHost(QHostAddress::LocalHost, m_target);
                m_links.append(in);
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    void cut()
    {
        m_hold = true;
        for (const QPointer<QTcpSocket>& link : m_links) {
            if (link)
                link->abort();
        }
        m_links.clear();
    }
    void release()
    {
        m_hold = false;
        m_swallow = false;
    }
    // The link dies without either end noticing: both keep their sockets and
    // every byte is lost.
    void swallow() { m_swallow = true; }

private:
    QTcpServer m_server;
    quint16 m_target;
    bool m_hold = false;
    bool m_swallow = false;
    QList<QPointer<QTcpSocket>> m_links;
};

class CustomerDisplayTest : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        DisplayHubServer::Options options;
        options.bindAddress = QHostAddress::LocalHost;
        options.port = 0;
        options.pairingCode = kCode;
        till = std::make_unique<DisplayHubServer>(options);
        await(till->start());
        QObject::connect(till.get(), &DisplayHub::received, [this](const Json& frame) { fromDisplay.append(frame); });
    }

    void TearDown() override
    {
        screen = nullptr;
        root.reset();
        await(till->stop());
        ScreenFixture::TearDown();
    }

    QString tillAddress(quint16 port = 0) const
    {
        return QStringLiteral("127.0.0.1:%1").arg(port ? port : till->serverPort());
    }

    CustomerDisplayScreen* display(bool preview = false)
    {
        delete screen;
        auto* made = new CustomerDisplayScreen(preview, root.get());
        made->setGeometry(root->rect());
        screen = made;
        root->show();
        made->show();
        QCoreApplication::processEvents();
        return made;
    }

    // Types the address and code into the setup card and connects.
    void connectByHand(const QString& address, const QString& code)
    {
        type(displayKeys::host, address);
        type(displayKeys::code, code);
        ASSERT_TRUE(tap(displayKeys::connect));
    }

    // Publishes a state and waits until the display shows it.
    ::testing::AssertionResult publish(CustomerDisplayScreen* shown, const Json& state)
    {
        till->publish(state);
        if (!waitFor([&] { return shown->lastState() == state; }))
            return ::testing::AssertionFailure() << "the display never got " << state.dump();
        QCoreApplication::processEvents();
        return ::testing::AssertionSuccess();
    }

    bool visible(const QString& key)
    {
        const QList<QWidget*> found = root->findChildren<QWidget*>(key);
        return std::any_of(found.begin(), found.end(), [this](QWidget* w) { return w->isVisibleTo(root.get()); });
    }

    QString amountOf(const QString& key)
    {
        for (auto* amount : root->findChildren<t1ui::T1Amount*>(key)) {
            if (amount->isVisibleTo(root.get()))
                return amount->amount();
        }
        return QString();
    }

    QString textOf(const QString& key)
    {
        for (auto* text : root->findChildren<t1ui::T1Text*>(key)) {
            if (text->isVisibleTo(root.get()))
                return text->text();
        }
        return QString();
    }

    static Json state(const char* total, Json extra = Json::object())
    {
        Json s = Json::object();
        s["ads"] = Json::array();
        s["loyaltyUrl"] = nullptr;
        s["seller"] = "متجر الاختبار";
        s["lines"] = Json::array({Json{{"name", "قهوة"}, {"qty", "2"}, {"total", total}}});
        s["total"] = total;
        for (auto it = extra.begin(); it != extra.end(); ++it)
            s[it.key()] = it.value();
        return s;
    }

    static Json payRequest(const char* id, const char* amount = "12.50")
    {
        return Json{{"id", id}, {"amount", amount}, {"method", "mada"}};
    }

    std::optional<Json> lastPayResult() const
    {
        for (auto it = fromDisplay.rbegin(); it != fromDisplay.rend(); ++it) {
            if (it->value("t", "") == "pay_result")
                return *it;
        }
        return std::nullopt;
    }

    std::optional<Json> lastHello() const
    {
        for (auto it = fromDisplay.rbegin(); it != fromDisplay.rend(); ++it) {
            if (it->value("t", "") == "hello")
                return *it;
        }
        return std::nullopt;
    }

    // The display's own terminal answers as the test scripts it.
    std::shared_ptr<ScriptedPaymentTerminal> useTerminal(CustomerDisplayScreen* shown)
    {
        controller->setTerminal(TerminalVendor::geidea);
        auto terminal = std::make_shared<ScriptedPaymentTerminal>(TerminalVendor::geidea);
        shown->setTerminalPick([terminal] { return terminal; });
        return terminal;
    }

    // Whether the display opened any approval-code prompt.
    bool promptOpen()
    {
        for (auto* dialog : screen->findChildren<t1ui::T1Dialog*>()) {
            if (dialog->isVisible())
                return true;
        }
        return false;
    }

    std::unique_ptr<DisplayHubServer> till;
    QList<Json> fromDisplay;
};

TEST_F(CustomerDisplayTest, SetupConnectsWithAddressAndCodeAndKeepsBoth)
{
    CustomerDisplayScreen* shown = display();
    EXPECT_TRUE(visible(displayKeys::host));
    EXPECT_FALSE(visible(displayKeys::connecting));
    picture(QStringLiteral("display_setup_ar"));
    EXPECT_TRUE(accessibilityFaults(root.get()).isEmpty()) << accessibilityFaults(root.get()).join(QStringLiteral("\n")).toStdString();

    // Without the code nothing connects.
    type(displayKeys::host, tillAddress());
    ASSERT_TRUE(tap(displayKeys::connect));
    EXPECT_EQ(shown->client(), nullptr);
    EXPECT_TRUE(visible(QStringLiteral("display-setup-error")));

    till->publish(state("7.00"));
    type(displayKeys::code, kCode);
    ASSERT_TRUE(tap(displayKeys::connect));
    ASSERT_NE(shown->client(), nullptr);
    ASSERT_TRUE(waitFor([&] { return shown->lastState().has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(visible(displayKeys::host));
    EXPECT_EQ(amountOf(displayKeys::total), QStringLiteral("7.00"));
    EXPECT_EQ(controller->displayHost(), tillAddress());
    EXPECT_EQ(await(controller->displayHostCode()), kCode);
    // The hello names this display, and its code stays with the hub.
    ASSERT_TRUE(lastHello().has_value());
    EXPECT_EQ(lastHello()->value("displayId", ""), utf8(shown->displayId()));
    EXPECT_FALSE(lastHello()->contains("code"));
    EXPECT_EQ(lastHello()->value("terminal", true), false);
}

TEST_F(CustomerDisplayTest, ASavedTillIsReconnectedAfterTheFirstFrame)
{
    controller->setDisplayHost(tillAddress());
    await(controller->setDisplayHostCode(kCode));
    till->publish(state("3.00"));
    auto* shown = new CustomerDisplayScreen(false, root.get());
    screen = shown;
    shown->setGeometry(root->rect());
    EXPECT_EQ(shown->client(), nullptr);
    root->show();
    shown->show();
    ASSERT_TRUE(waitFor([&] { return shown->lastState().has_value(); }));
    EXPECT_EQ(shown->lastState()->value("total", ""), "3.00");
    EXPECT_EQ(till->clients(), 1);
}

// A display that lost its power comes back by itself at every start: each
// start reads the till's address and code kept by the last one.
TEST_F(CustomerDisplayTest, EveryStartFindsTheSavedTillAgain)
{
    controller->setDisplayHost(tillAddress());
    // Kept as the keychain gives it back: a text of its own, not a shared constant.
    await(controller->setDisplayHostCode(QString::fromLatin1(kCode.toLatin1())));
    for (int start = 1; start <= 4; ++start) {
        SCOPED_TRACE(start);
        till->publish(state(start % 2 ? "3.00" : "4.00"));
        CustomerDisplayScreen* shown = display();
        ASSERT_TRUE(waitFor([&] { return shown->lastState().has_value(); }));
        EXPECT_EQ(shown->lastState()->value("total", ""), start % 2 ? "3.00" : "4.00");
        EXPECT_EQ(await(controller->displayHostCode()), kCode);
    }
    ASSERT_TRUE(waitFor([&] { return till->clients() == 1; }));
}

TEST_F(CustomerDisplayTest, ASavedTillWithoutItsCodeWaitsForTheCode)
{
    controller->setDisplayHost(tillAddress());
    CustomerDisplayScreen* shown = display();
    ASSERT_TRUE(waitFor([&] { return find<QLineEdit>(displayKeys::host)->text() == tillAddress(); }));
    QTest::qWait(50);
    EXPECT_EQ(shown->client(), nullptr);
    type(displayKeys::code, kCode);
    ASSERT_TRUE(tap(displayKeys::connect));
    ASSERT_TRUE(waitFor([&] { return till->clients() == 1; }));
}

TEST_F(CustomerDisplayTest, ARefusedCodeIsShownAndNotRetried)
{
    CustomerDisplayScreen* shown = display();
    connectByHand(tillAddress(), QStringLiteral("111111"));
    ASSERT_TRUE(waitFor([&] { return visible(displayKeys::refused); }));
    EXPECT_TRUE(shown->client()->refused());
    EXPECT_TRUE(visible(displayKeys::host));
    EXPECT_FALSE(visible(displayKeys::connecting));
    EXPECT_EQ(till->clients(), 0);
}

TEST_F(CustomerDisplayTest, PreviewNeverConnectsAndFollowsTheTill)
{
    controller->setDisplayHost(tillAddress());
    await(controller->setDisplayHostCode(kCode));
    controller->showOrderOnDisplay(Json{{"lines", Json::array({Json{{"name", "شاي"}, {"qty", "1"}, {"total", "6.00"}}})},
                                        {"total", "6.00"}});
    CustomerDisplayScreen* shown = display(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(amountOf(displayKeys::total), QStringLiteral("6.00"));
    controller->showOrderOnDisplay(Json{{"lines", Json::array()}, {"total", "9.00"}});
    ASSERT_TRUE(waitFor([&] { return amountOf(displayKeys::total) == QStringLiteral("9.00"); }));
    QTest::qWait(50);
    EXPECT_EQ(shown->client(), nullptr);
    EXPECT_EQ(till->clients(), 0);
}

struct PanelCase {
    const char* name;
    Json extra;
    bool hasLines;
    int width;
    QStringList shown;
    QStringList hidden;
};

// Which side panel the display shows for a state, the first that applies:
// pay request, invoice QR, advertisements while idle, thanks, loyalty.
TEST_F(CustomerDisplayTest, TheSidePanelFollowsTheState)
{
    office.state().till.files[QStringLiteral("ad.png")] = {[] {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }()};
    const std::string ad = (office.baseUrl().toString() + QStringLiteral("/v1/files/ad.png")).toStdString();
    const QString pay = displayKeys::pay, qr = displayKeys::receiptQr, loyaltyQr = displayKeys::loyaltyQr,
                  ads = displayKeys::ads, thanks = QStringLiteral("display-seller"), side = displayKeys::darkPanel;
    const PanelCase cases[] = {
        {"pay_request", {{"pay", payRequest("TT-1")}, {"qr", "Q"}}, true, 1280, {pay}, {qr, ads, thanks}},
        {"pay_request_narrow", {{"pay", payRequest("TT-1")}}, true, 800, {}, {pay, side}},
        {"invoice_qr", {{"qr", "QR-DATA"}, {"ads", Json::array({ad})}}, false, 1280, {qr}, {loyaltyQr, ads, pay}},
        {"invoice_qr_and_loyalty", {{"qr", "QR-DATA"}, {"loyaltyUrl", "https://loyal.example/j"}}, false, 1280,
         {qr, loyaltyQr, displayKeys::loyalty}, {ads}},
        {"ads_while_idle", {{"ads", Json::array({ad})}}, false, 1280, {ads}, {qr, thanks}},
        {"ads_not_over_lines", {{"ads", Json::array({ad})}}, true, 1280, {thanks}, {ads}},
        {"empty_loyalty_is_none", {{"loyaltyUrl", ""}}, true, 1280, {thanks}, {loyaltyQr}},
        {"loyalty_alone", {{"loyaltyUrl", "https://loyal.example/j"}}, true, 1280, {loyaltyQr, displayKeys::loyalty},
         {thanks, qr}},
    };
    CustomerDisplayScreen* shown = display();
    connectByHand(tillAddress(), kCode);
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.name);
        root->resize(c.width, 820);
        shown->setGeometry(root->rect());
        Json s = state("5.00", c.extra);
        if (!c.hasLines)
            s["lines"] = Json::array();
        ASSERT_TRUE(publish(shown, s));
        ASSERT_TRUE(waitFor([&] { return visible(displayKeys::orderPanel); }));
        for (const QString& key : c.shown)
            EXPECT_TRUE(visible(key)) << key.toStdString();
        for (const QString& key : c.hidden)
            EXPECT_FALSE(visible(key)) << key.toStdString();
    }
    // With the loyalty QR beside it the invoice QR is smaller.
    root->resize(1280, 820);
    shown->setGeometry(root->rect());
    ASSERT_TRUE(publish(shown, state("5.00", {{"qr", "QR-2"}, {"lines", Json::array()}})));
    ASSERT_TRUE(waitFor([&] { return visible(qr); }));
    EXPECT_EQ(find(qr)->sizeHint().width(), 220);
    ASSERT_TRUE(publish(shown, state("5.00", {{"qr", "QR-3"}, {"lines", Json::array()}, {"loyaltyUrl", "https://l.example"}})));
    ASSERT_TRUE(waitFor([&] { return visible(qr) && find(qr)->sizeHint().width() == 180; }));
    picture(QStringLiteral("display_receipt_qr_ar"));
    setLanguage(QStringLiteral("en"));
    ASSERT_TRUE(waitFor([&] { return visible(qr) && textOf(displayKeys::loyalty).startsWith(QStringLiteral("Join")); }));
    picture(QStringLiteral("display_receipt_qr_en"));
    EXPECT_TRUE(accessibilityFaults(root.get()).isEmpty()) << accessibilityFaults(root.get()).join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(arabicTexts(root.get(), {QStringLiteral("display-order"), QStringLiteral("display-seller")}).isEmpty())
        << arabicTexts(root.get(), {QStringLiteral("display-order"), QStringLiteral("display-seller")})
               .join(QStringLiteral(" | "))
               .toStdString();

    // Idle with advertisements: the picture is fetched and shown.
    ASSERT_TRUE(publish(shown, state("0.00", {{"lines", Json::array()}, {"ads", Json::array({ad})}})));
    ASSERT_TRUE(waitFor([&] {
        auto* loop = root->findChild<DisplayAdLoop*>(ads);
        return loop && loop->showingPicture();
    }));
    picture(QStringLiteral("display_ads_en"));
    EXPECT_TRUE(accessibilityFaults(root.get()).isEmpty()) << accessibilityFaults(root.get()).join(QStringLiteral("\n")).toStdString();
}

TEST_F(CustomerDisplayTest, AdvertisementsRotateEveryEightSecondsAndKeepTheirPlace)
{
    office.state().till.files[QStringLiteral("a.png")] = {QByteArray("not a picture")};
    const std::string base = (office.baseUrl().toString() + QStringLiteral("/v1/files/")).toStdString();
    const Json ads = Json::array({base + "a.png", base + "missing.png", "http://example.com/plain-http.png"});
    CustomerDisplayScreen* shown = display();
    connectByHand(tillAddress(), kCode);
    ASSERT_TRUE(publish(shown, state("0.00", {{"lines", Json::array()}, {"ads", ads}})));
    ASSERT_TRUE(waitFor([&] { return root->findChild<DisplayAdLoop*>(displayKeys::ads) != nullptr; }));
    DisplayAdLoop* loop = root->findChild<DisplayAdLoop*>(displayKeys::ads);
    EXPECT_EQ(DisplayAdLoop::kEveryMs, 8000);
    EXPECT_EQ(loop->index(), 0);
    loop->next();
    loop->next();
    EXPECT_EQ(loop->index(), 2);
    loop->next();
    EXPECT_EQ(loop->index(), 0);
    // Pictures that cannot be shown give the brand tile, never an error.
    for (int i = 0; i < 3; ++i) {
        QTest::qWait(200);
        EXPECT_FALSE(loop->showingPicture());
        loop->next();
    }
    // A new state with the same advertisements keeps the loop where it is.
    loop->next();
    const QPointer<DisplayAdLoop> kept(loop);
    ASSERT_TRUE(publish(shown, state("0.00", {{"lines", Json::array()}, {"ads", ads}, {"seller", "x"}})));
    QCoreApplication::processEvents();
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(kept->index(), 1);
    // Lines leave the loop behind.
    ASSERT_TRUE(publish(shown, state("4.00", {{"ads", ads}})));
    ASSERT_TRUE(waitFor([&] { return kept.isNull(); }));
}

TEST_F(CustomerDisplayTest, WithoutATerminalTheGuestPaysAtTheCounter)
{
    CustomerDisplayScreen* shown = display();
    connectByHand(tillAddress(), kCode);
    ASSERT_TRUE(publish(shown, state("12.50", {{"pay", payRequest("TT-1")}})));
    EXPECT_TRUE(visible(displayKeys::payCounter));
    EXPECT_FALSE(visible(displayKeys::payStart));
    EXPECT_EQ(amountOf(displayKeys::payAmount), QStringLiteral("12.50"));
    EXPECT_FALSE(till->terminalReady());
}

// The device's terminal cannot be driven here: the till hears the charge
// was not made and the guest is sent to the counter. A guest never types an
// approval code.
TEST_F(CustomerDisplayTest, ATerminalThatCannotBeUsedSendsTheGuestToTheCounter)
{
    controller->setTerminal(TerminalVendor::geidea);
    CustomerDisplayScreen* shown = display();
    connectByHand(tillAddress(), kCode);
    ASSERT_TRUE(waitFor([&] { return till->terminalReady(); }));
    ASSERT_TRUE(publish(shown, state("12.50", {{"pay", payRequest("TT-1")}})));
    EXPECT_FALSE(visible(displayKeys::payCounter));
    ASSERT_TRUE(tap(displayKeys::payStart));
    ASSERT_TRUE(waitFor([&] { return lastPayResult().has_value() || promptOpen(); }));
    EXPECT_FALSE(promptOpen()) << "no approval code is asked of the guest";
    ASSERT_TRUE(lastPayResult().has_value());
    EXPECT_EQ(lastPayResult()->value("id", ""), "TT-1");
    EXPECT_EQ(lastPayResult()->value("outcome", ""), "unavailable");
    ASSERT_TRUE(waitFor([&] { return visible(displayKeys::payCounter); }));
    EXPECT_EQ(textOf(displayKeys::payCounter), QStringLiteral("ادفع على جهاز الشبكة لدى الكاشير"));
    EXPECT_FALSE(visible(displayKeys::payStart));
    EXPECT_FALSE(visible(displayKeys::payResult));
    EXPECT_FALSE(shown->holdsUnsentResult());
}

// The till's own side of a display payment (the request it publishes, the
// answer it waits for, the request withdrawn once answered) against a
// display whose terminal this machine cannot drive: the till withdraws the
// request as soon as it hears "not done", and the guest still reads where
// to pay until the till's cart changes or a few seconds have passed.
TEST_F(CustomerDisplayTest, TheGuestSentToTheCounterReadsItAfterTheTillWithdrawsTheRequest)
{
    controller->setTerminal(TerminalVendor::geidea);
    CustomerDisplayScreen* shown = display();
    auto timer = std::make_unique<FakeLoopTimer>();
    FakeLoopTimer* counterTimer = timer.get();
    shown->setCounterTimer(std::move(timer));
    connectByHand(tillAddress(), kCode);
    ASSERT_TRUE(waitFor([&] { return till->terminalReady(); }));
    ASSERT_TRUE(publish(shown, state("12.50")));

    const char* cartTotal = "12.50";
    DisplayPaymentTerminal onTill(
        [&](std::optional<Json> request) {
            till->publish(request ? state(cartTotal, {{"pay", *request}}) : state(cartTotal));
        },
        till.get());
    struct Case {
        const char* name;
        // What ends the counter message; none: the few seconds pass.
        const char* newTotal;
    };
    int n = 0;
    for (const Case& c : {Case{"the time passes", nullptr}, Case{"the cart changes", "15.00"}}) {
        SCOPED_TRACE(c.name);
        const QString id = QStringLiteral("TT-%1").arg(++n);
        std::optional<TerminalResult> heard;
        auto ask = [&]() -> QCoro::Task<void> { heard = co_await onTill.charge(QStringLiteral("12.50"), QStringLiteral("mada"), id); };
        QCoro::Task<void> asking = ask();
        ASSERT_TRUE(waitFor([&] { return visible(displayKeys::payStart); }));
        ASSERT_TRUE(tap(displayKeys::payStart));
        ASSERT_TRUE(waitFor([&] { return heard.has_value(); }));
        EXPECT_EQ(heard->outcome, TerminalOutcome::unavailable);
        // The till has withdrawn the request.
        ASSERT_TRUE(waitFor([&] { return shown->lastState() && !shown->lastState()->contains("pay"); }));
        ASSERT_TRUE(waitFor([&] { return visible(displayKeys::payCounter); })) << "the guest is told where to pay";
        EXPECT_EQ(textOf(displayKeys::payCounter), QStringLiteral("ادفع على جهاز الشبكة لدى الكاشير"));
        EXPECT_EQ(amountOf(displayKeys::payAmount), QStringLiteral("12.50"));
        EXPECT_FALSE(visible(displayKeys::payStart));
        EXPECT_TRUE(counterTimer->isActive());
        EXPECT_EQ(counterTimer->intervalMs(), CustomerDisplayScreen::kCounterNoteMs);
        // The same cart published again keeps the message.
        ASSERT_TRUE(publish(shown, state(cartTotal, {{"seller", "x"}})));
        EXPECT_TRUE(visible(displayKeys::payCounter));

        if (c.newTotal) {
            cartTotal = c.newTotal;
            ASSERT_TRUE(publish(shown, state(cartTotal)));
            EXPECT_FALSE(counterTimer->isActive());
        } else {
            counterTimer->fire();
        }
        ASSERT_TRUE(waitFor([&] { return !visible(displayKeys::pay) && !visible(displayKeys::payCounter); }));
        EXPECT_FALSE(shown->counterNote().has_value());
        cartTotal = "12.50";
        ASSERT_TRUE(publish(shown, state(cartTotal)));
    }
}

TEST_F(CustomerDisplayTest, PayingOnTheDisplaySendsTheResult)
{
    CustomerDisplayScreen* shown = display();
    std::shared_ptr<ScriptedPaymentTerminal> terminal = useTerminal(shown);
    TerminalResult cancelled;
    cancelled.outcome = TerminalOutcome::cancelled;
    terminal->answerLate(cancelled);
    terminal->answerLate(ScriptedPaymentTerminal::approved(QStringLiteral("778899")));
    connectByHand(tillAddress(), kCode);
    ASSERT_TRUE(waitFor([&] { return till->terminalReady(); }));
    ASSERT_TRUE(publish(shown, state("12.50", {{"pay", payRequest("TT-1")}})));
    EXPECT_FALSE(visible(displayKeys::payCounter));
    picture(QStringLiteral("display_pay_ar"));
    EXPECT_TRUE(accessibilityFaults(root.get()).isEmpty()) << accessibilityFaults(root.get()).join(QStringLiteral("\n")).toStdString();

    // Two presses, one charge.
    auto* start = find<QAbstractButton>(displayKeys::payStart);
    ASSERT_NE(start, nullptr);
    QTest::mouseClick(start, Qt::LeftButton, {}, start->rect().center());
    QTest::mouseClick(start, Qt::LeftButton, {}, start->rect().center());
    ASSERT_TRUE(waitFor([&] { return terminal->holding(); }));
    ASSERT_TRUE(waitFor([&] {
        auto* button = find<t1ui::T1Button>(displayKeys::payStart);
        return button && button->isLoading();
    }));
    EXPECT_EQ(find<t1ui::T1Button>(displayKeys::payStart)->label(), QStringLiteral("قرّب البطاقة أو الجوال…"));
    EXPECT_EQ(terminal->chargedIds(), QStringList{QStringLiteral("TT-1")});

    // A cancelled charge is reported and the button is offered again.
    terminal->release();
    ASSERT_TRUE(waitFor([&] { return lastPayResult().has_value(); }));
    EXPECT_EQ(lastPayResult()->value("outcome", ""), "cancelled");
    ASSERT_TRUE(waitFor([&] { return visible(displayKeys::payResult) && enabled(displayKeys::payStart); }));
    EXPECT_EQ(textOf(displayKeys::payResult), QStringLiteral("ما تمت العملية. حاول مرة ثانية."));

    // The hub took the first result for TT-1; the till asks again with a new id.
    fromDisplay.clear();
    ASSERT_TRUE(publish(shown, state("12.50", {{"pay", payRequest("TT-2")}})));
    ASSERT_TRUE(tap(displayKeys::payStart));
    ASSERT_TRUE(waitFor([&] { return terminal->holding(); }));
    terminal->release();
    ASSERT_TRUE(waitFor([&] { return lastPayResult().has_value(); }));
    EXPECT_EQ(lastPayResult()->value("id", ""), "TT-2");
    EXPECT_EQ(lastPayResult()->value("outcome", ""), "approved");
    EXPECT_EQ(lastPayResult()->value("reference", ""), "778899");
    ASSERT_TRUE(waitFor([&] { return visible(displayKeys::payResult); }));
    EXPECT_EQ(textOf(displayKeys::payResult), QStringLiteral("تمت الموافقة — شكرًا لك"));
    EXPECT_FALSE(visible(displayKeys::payStart));
    picture(QStringLiteral("display_pay_approved_ar"));

    // The till drops the request: the pane goes.
    ASSERT_TRUE(publish(shown, state("12.50")));
    EXPECT_FALSE(visible(displayKeys::pay));
}

// The guest paid while the link was down and the till withdrew the request
// meanwhile: the display keeps the approval and sends it after its next
// hello, and the hub passes it on to the till (which books it as a late
// approval), so the cashier does not charge the guest a second time.
TEST_F(CustomerDisplayTest, AnApprovalThatCouldNotBeSentGoesAfterTheNextHello)
{
    Relay relay(till->serverPort());
    CustomerDisplayScreen* shown = display();
    std::shared_ptr<ScriptedPaymentTerminal> terminal = useTerminal(shown);
    terminal->answerLate(ScriptedPaymentTerminal::approved(QStringLiteral("55443322")));
    connectByHand(tillAddress(relay.port()), kCode);
    ASSERT_TRUE(publish(shown, state("30.00", {{"pay", payRequest("TT-9", "30.00")}})));
    ASSERT_TRUE(tap(displayKeys::payStart));
    ASSERT_TRUE(waitFor([&] { return terminal->holding(); }));

    relay.cut();
    ASSERT_TRUE(waitFor([&] { return !shown->client()->connected() && till->clients() == 0; }));
    till->publish(state("30.00")); // the till gave up on TT-9

    terminal->release();
    ASSERT_TRUE(waitFor([&] { return shown->holdsUnsentResult(); }));
    EXPECT_FALSE(lastPayResult().has_value());

    relay.release();
    ASSERT_TRUE(waitFor([&] { return lastPayResult().has_value(); }));
    EXPECT_EQ(lastPayResult()->value("id", ""), "TT-9");
    EXPECT_EQ(lastPayResult()->value("reference", ""), "55443322");
    EXPECT_TRUE(waitFor([&] { return !shown->holdsUnsentResult(); })) << "the till confirmed it";
    // Then the till's state, without the request, replaces the old one.
    ASSERT_TRUE(waitFor([&] { return shown->lastState() && !shown->lastState()->contains("pay"); }));
}

// A screen made again (another route, another language) is the same
// display toward the till, and an approval its predecessor could not
// deliver goes from it.
TEST_F(CustomerDisplayTest, AnApprovalNotYetDeliveredOutlivesItsScreen)
{
    Relay relay(till->serverPort());
    CustomerDisplayScreen* shown = display();
    std::shared_ptr<ScriptedPaymentTerminal> terminal = useTerminal(shown);
    terminal->answerLate(ScriptedPaymentTerminal::approved(QStringLiteral("246810")));
    connectByHand(tillAddress(relay.port()), kCode);
    ASSERT_TRUE(publish(shown, state("30.00", {{"pay", payRequest("TT-4", "30.00")}})));
    const QString firstId = shown->displayId();
    ASSERT_TRUE(tap(displayKeys::payStart));
    ASSERT_TRUE(waitFor([&] { return terminal->holding(); }));
    relay.cut();
    ASSERT_TRUE(waitFor([&] { return !shown->client()->connected() && till->clients() == 0; }));
    terminal->release();
    ASSERT_TRUE(waitFor([&] { return shown->holdsUnsentResult(); }));

    // The screen goes; the next one reconnects to the saved till.
    relay.release();
    shown = display();
    EXPECT_EQ(shown->displayId(), firstId);
    ASSERT_TRUE(waitFor([&] { return lastPayResult().has_value(); }));
    EXPECT_EQ(lastPayResult()->value("id", ""), "TT-4");
    EXPECT_EQ(lastPayResult()->value("reference", ""), "246810");
    ASSERT_TRUE(waitFor([&] { return shown->lastState().has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(textOf(displayKeys::payResult), QStringLiteral("تمت الموافقة — شكرًا لك"))
        << "the new screen shows the request paid, not a second Pay button";
    EXPECT_FALSE(visible(displayKeys::payStart));
    EXPECT_TRUE(waitFor([&] { return !shown->holdsUnsentResult(); }));
}

// A socket takes the bytes of a link that died unnoticed: the approval
// stays with the display until the till confirms it.
TEST_F(CustomerDisplayTest, AnApprovalSentIntoADeadLinkGoesAgainUntilTheTillConfirmsIt)
{
    Relay relay(till->serverPort());
    CustomerDisplayScreen* shown = display();
    std::shared_ptr<ScriptedPaymentTerminal> terminal = useTerminal(shown);
    terminal->answerLate(ScriptedPaymentTerminal::approved(QStringLiteral("135799")));
    connectByHand(tillAddress(relay.port()), kCode);
    ASSERT_TRUE(publish(shown, state("18.00", {{"pay", payRequest("TT-7", "18.00")}})));
    ASSERT_TRUE(tap(displayKeys::payStart));
    ASSERT_TRUE(waitFor([&] { return terminal->holding(); }));
    relay.swallow();
    terminal->release();
    ASSERT_TRUE(waitFor([&] { return visible(displayKeys::payResult); }));
    EXPECT_TRUE(shown->holdsUnsentResult()) << "sent is not delivered";
    EXPECT_FALSE(lastPayResult().has_value());

    // The link is noticed dead and comes back: the approval goes again.
    relay.cut();
    relay.release();
    ASSERT_TRUE(waitFor([&] { return lastPayResult().has_value(); }));
    EXPECT_EQ(lastPayResult()->value("id", ""), "TT-7");
    EXPECT_TRUE(waitFor([&] { return !shown->holdsUnsentResult(); }));
}

// An approval last sent on a link that has since died goes again on the
// current one: a state without its request on this link says nothing of
// whether it arrived.
TEST_F(CustomerDisplayTest, AnApprovalLastSentOnAnEarlierLinkIsNotTakenAsDelivered)
{
    Relay relay(till->serverPort());
    CustomerDisplayScreen* shown = display();
    connectByHand(tillAddress(relay.port()), kCode);
    ASSERT_TRUE(publish(shown, state("18.00", {{"pay", payRequest("TT-8", "18.00")}})));
    TerminalResult paid = ScriptedPaymentTerminal::approved(QStringLiteral("864200"));
    PosController::DisplayCharge memo{QStringLiteral("TT-8"), false, true};
    memo.unsent = DisplayPaymentTerminal::replyOf(QStringLiteral("TT-8"), paid);
    memo.sentOnLink = shown->client()->linkId() - 1;
    controller->setDisplayCharge(memo);

    // The till withdraws the request on this link.
    ASSERT_TRUE(publish(shown, state("18.00")));
    EXPECT_TRUE(shown->holdsUnsentResult()) << "not sent on this link, so not known to have arrived";

    // At the next hello it goes, and the till confirms it.
    fromDisplay.clear();
    relay.cut();
    relay.release();
    ASSERT_TRUE(waitFor([&] { return lastPayResult().has_value(); }));
    EXPECT_EQ(lastPayResult()->value("id", ""), "TT-8");
    EXPECT_EQ(lastPayResult()->value("reference", ""), "864200");
    EXPECT_TRUE(waitFor([&] { return !shown->holdsUnsentResult(); }));
}

TEST_F(CustomerDisplayTest, ExitWaitsWhileTheGuestPays)
{
    CustomerDisplayScreen* shown = display();
    std::shared_ptr<ScriptedPaymentTerminal> terminal = useTerminal(shown);
    TerminalResult cancelled;
    cancelled.outcome = TerminalOutcome::cancelled;
    terminal->answerLate(cancelled);
    connectByHand(tillAddress(), kCode);
    ASSERT_TRUE(publish(shown, state("9.00", {{"pay", payRequest("TT-3", "9.00")}})));
    ASSERT_TRUE(tap(displayKeys::payStart));
    ASSERT_TRUE(waitFor([&] { return terminal->holding(); }));
    ASSERT_TRUE(waitFor([&] { return !enabled(displayKeys::exit); }));
    tap(displayKeys::exit);
    EXPECT_TRUE(navigations.isEmpty());
    terminal->release();
    ASSERT_TRUE(waitFor([&] { return enabled(displayKeys::exit); }));
    ASSERT_TRUE(tap(displayKeys::exit));
    EXPECT_EQ(navigations, QStringList{QStringLiteral("go /status")});
}

// The till's 12.00 less 2.40 comes to 9.59: the halala shows on a rounding
// row under the discount, so what the guest reads adds up; a till that
// sends neither the subtotal nor the rounding is shown as before.
TEST_F(CustomerDisplayTest, TheRoundingRowShowsWhereTheTotalDiffersFromItsParts)
{
    const QString subtotalRow = displayKeys::subtotal, roundingRow = displayKeys::rounding;
    CustomerDisplayScreen* shown = display();
    connectByHand(tillAddress(), kCode);
    Json s = state("9.59", {{"discount", "2.40"}, {"subtotal", "12.00"}, {"rounding", "-0.01"}});
    s["lines"] = Json::array({Json{{"name", "مياه"}, {"qty", "3"}, {"total", "4.50"}},
                              Json{{"name", "طماطم"}, {"qty", "1.25"}, {"total", "7.50"}}});
    const std::pair<const char*, QSize> sizes[] = {{"1280x720", {1280, 720}}, {"1024x768", {1024, 768}}};
    for (const char* language : {"ar", "en"}) {
        setLanguage(QString::fromLatin1(language));
        for (const auto& [name, size] : sizes) {
            SCOPED_TRACE(std::string(language) + " " + name);
            root->resize(size);
            shown->setGeometry(root->rect());
            ASSERT_TRUE(publish(shown, s));
            const QString expected = QString::fromLatin1(language) == QLatin1String("en")
                                         ? QStringLiteral("Rounding -0.01 SAR")
                                         : QStringLiteral("فرق التقريب -0.01 ريال");
            // Shown in the language of the moment (the screen is built again in a new one).
            ASSERT_TRUE(waitFor([&] {
                return visible(roundingRow) && visible(subtotalRow) && find(roundingRow)->accessibleName() == expected;
            })) << (find(roundingRow) ? find(roundingRow)->accessibleName().toStdString() : std::string("no row"));
            EXPECT_EQ(amountOf(displayKeys::total), QStringLiteral("9.59"));
            EXPECT_EQ(amountOf(displayKeys::roundingAmount), QStringLiteral("-0.01"));
            EXPECT_EQ(amountOf(displayKeys::subtotalAmount), QStringLiteral("12.00"));
            // Subtotal, discount, rounding and total from top to bottom, all
            // inside the screen.
            QWidget* total = find(displayKeys::total);
            EXPECT_LT(find(subtotalRow)->mapTo(root.get(), QPoint()).y(), find(roundingRow)->mapTo(root.get(), QPoint()).y());
            EXPECT_LT(find(roundingRow)->mapTo(root.get(), QPoint()).y(), total->mapTo(root.get(), QPoint()).y());
            EXPECT_LE(total->mapTo(root.get(), QPoint(0, total->height())).y(), root->height());
            EXPECT_TRUE(accessibilityFaults(root.get()).isEmpty())
                << accessibilityFaults(root.get()).join(QStringLiteral("\n")).toStdString();
            picture(QStringLiteral("display_rounding_%1_%2").arg(QString::fromLatin1(language), QString::fromLatin1(name)));
        }
    }
    EXPECT_TRUE(arabicTexts(root.get(), {QStringLiteral("display-order"), QStringLiteral("display-seller")}).isEmpty());

    // A till of an older build sends the total and the discount alone.
    Json older = s;
    older.erase("subtotal");
    older.erase("rounding");
    ASSERT_TRUE(publish(shown, older));
    ASSERT_TRUE(waitFor([&] { return amountOf(displayKeys::total) == QStringLiteral("9.59") && !visible(roundingRow); }));
    EXPECT_FALSE(visible(subtotalRow));
}

// A restaurant order's 20.00 of lines comes to 27.50 with its service charge
// and its delivery fee: each shows on a row of its own above the total, so
// what the guest reads adds up; a till that sends neither shows as before.
TEST_F(CustomerDisplayTest, TheServiceChargeAndTheDeliveryFeeShowAboveTheTotal)
{
    const QString serviceRow = displayKeys::serviceCharge, feeRow = displayKeys::deliveryFee;
    CustomerDisplayScreen* shown = display();
    connectByHand(tillAddress(), kCode);
    Json s = state("27.50", {{"serviceCharge", "2.00"}, {"deliveryFee", "5.50"}, {"number", "42"}});
    s["lines"] = Json::array({Json{{"name", "برجر — جبن إضافي"}, {"qty", "1"}, {"total", "12.00"}},
                              Json{{"name", "عصير برتقال"}, {"qty", "2"}, {"total", "8.00"}}});
    struct Expected {
        const char* language;
        QString service;
        QString fee;
    };
    const Expected languages[] = {
        {"en", QStringLiteral("Service charge 2.00 SAR"), QStringLiteral("Delivery fee 5.50 SAR")},
        {"ar", QStringLiteral("رسوم خدمة 2.00 ريال"), QStringLiteral("رسوم توصيل 5.50 ريال")},
    };
    const std::pair<const char*, QSize> sizes[] = {{"1280x720", {1280, 720}}, {"1024x768", {1024, 768}}};
    for (const Expected& e : languages) {
        setLanguage(QString::fromLatin1(e.language));
        for (const auto& [name, size] : sizes) {
            SCOPED_TRACE(std::string(e.language) + " " + name);
            root->resize(size);
            shown->setGeometry(root->rect());
            ASSERT_TRUE(publish(shown, s));
            ASSERT_TRUE(waitFor([&] {
                return visible(serviceRow) && visible(feeRow) && find(serviceRow)->accessibleName() == e.service
                       && find(feeRow)->accessibleName() == e.fee;
            })) << (find(serviceRow) ? find(serviceRow)->accessibleName().toStdString() : std::string("no row")) << " / "
                << (find(feeRow) ? find(feeRow)->accessibleName().toStdString() : std::string("no row"));
            EXPECT_EQ(amountOf(displayKeys::serviceChargeAmount), QStringLiteral("2.00"));
            EXPECT_EQ(amountOf(displayKeys::deliveryFeeAmount), QStringLiteral("5.50"));
            EXPECT_EQ(amountOf(displayKeys::total), QStringLiteral("27.50"));
            // Service charge, delivery fee and total from top to bottom, all
            // inside the screen.
            QWidget* total = find(displayKeys::total);
            EXPECT_LT(find(serviceRow)->mapTo(root.get(), QPoint()).y(), find(feeRow)->mapTo(root.get(), QPoint()).y());
            EXPECT_LT(find(feeRow)->mapTo(root.get(), QPoint()).y(), total->mapTo(root.get(), QPoint()).y());
            EXPECT_LE(total->mapTo(root.get(), QPoint(0, total->height())).y(), root->height());
            EXPECT_TRUE(accessibilityFaults(root.get()).isEmpty())
                << accessibilityFaults(root.get()).join(QStringLiteral("\n")).toStdString();
            picture(QStringLiteral("display_charges_%1_%2").arg(QString::fromLatin1(e.language), QString::fromLatin1(name)));
        }
    }

    // A till of an older build sends the lines and the total alone.
    Json older = s;
    older.erase("serviceCharge");
    older.erase("deliveryFee");
    ASSERT_TRUE(publish(shown, older));
    ASSERT_TRUE(waitFor([&] { return amountOf(displayKeys::total) == QStringLiteral("27.50") && !visible(serviceRow); }));
    EXPECT_FALSE(visible(feeRow));
}

TEST_F(CustomerDisplayTest, NamesFromTheTillShowWithoutControlCharacters)
{
    CustomerDisplayScreen* shown = display();
    connectByHand(tillAddress(), kCode);
    // A NUL, a right-to-left override, a bell and a line break.
    std::string name = "Tea";
    name += '\0';
    name += "\xe2\x80\xae pot\n";
    Json s = state("4.00");
    s["lines"] = Json::array({Json{{"name", name}, {"qty", "2\a"}, {"total", "4.00"}}});
    ASSERT_TRUE(publish(shown, s));
    QStringList texts;
    for (auto* text : root->findChildren<t1ui::T1Text*>()) {
        if (text->isVisibleTo(root.get()))
            texts << text->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Tea pot"))) << texts.join(QStringLiteral(" | ")).toStdString();
    for (const QString& text : texts) {
        for (QChar c : text)
            EXPECT_FALSE(c.category() == QChar::Other_Control || c == QChar(0x202E)) << text.toStdString();
    }
}

TEST_F(CustomerDisplayTest, ExitGoesBackOrToTheStatusScreen)
{
    display();
    ASSERT_TRUE(tap(displayKeys::exit));
    EXPECT_EQ(navigations, QStringList{QStringLiteral("go /status")});
    setLanguage(QStringLiteral("en"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    picture(QStringLiteral("display_setup_en"));
    EXPECT_TRUE(arabicTexts(root.get()).isEmpty()) << arabicTexts(root.get()).join(QStringLiteral(" | ")).toStdString();
}

// Another program holds the usual port 8765 (a second till of the demo, a
// second run of the suite): the port that T1_DISPLAY_PORT names serves the
// till's hub as the program makes it, and the display, given the till's
// address alone, finds the hub there.
TEST_F(CustomerDisplayTest, TheHubAndTheDisplayMeetOnThePortTheEnvironmentNames)
{
    QTcpServer other;
    const bool heldHere = other.listen(QHostAddress::AnyIPv4, 8765);
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, 8765);
    ASSERT_TRUE(heldHere || probe.waitForConnected(5000)) << "nothing holds port 8765";
    probe.abort();

    // Whatever the shell running the tests names, this test names its own,
    // and leaves none behind for the tests after it.
    qunsetenv("T1_DISPLAY_PORT");
    const auto unset = qScopeGuard([] { qunsetenv("T1_DISPLAY_PORT"); });
    EXPECT_EQ(tillDisplayHubOptions(kCode).port, 8765);
    // The port must be named before the hub is made, so it cannot be bound
    // and read back: a free one is taken, and another when a program on the
    // machine took it first (a bounded number of times).
    std::unique_ptr<DisplayHubServer> made;
    quint16 port = 0;
    for (int attempt = 0; attempt < 10 && !made; ++attempt) {
        QTcpServer spare;
        ASSERT_TRUE(spare.listen(QHostAddress::AnyIPv4, 0));
        port = spare.serverPort();
        spare.close();
        qputenv("T1_DISPLAY_PORT", QByteArray::number(port));
        const DisplayHubServer::Options options = tillDisplayHubOptions(kCode);
        EXPECT_EQ(options.pairingCode, kCode);
        EXPECT_EQ(options.port, port);
        auto candidate = std::make_unique<DisplayHubServer>(options);
        try {
            await(candidate->start());
            made = std::move(candidate);
        } catch (const ListenError& e) {
            ASSERT_TRUE(e.addressInUse()) << e.what();
        }
    }
    ASSERT_TRUE(made) << "every port tried was taken";
    DisplayHubServer& hub = *made;
    EXPECT_TRUE(hub.running());
    EXPECT_EQ(hub.serverPort(), port);
    hub.publish(state("9.25"));

    CustomerDisplayScreen* shown = display();
    connectByHand(QStringLiteral("127.0.0.1"), kCode);
    ASSERT_TRUE(waitFor([&] { return hub.clients() == 1 && shown->lastState().has_value(); }));
    EXPECT_EQ(shown->lastState()->value("total", ""), "9.25");
    await(hub.stop());
}

} // namespace
} // namespace pos::test
