#include "screens/customer_display_screen.h"

#include "core/ids.h"
#include "core/spawn.h"
#include "hardware/display_client.h"
#include "hardware/display_payment_terminal.h"
#include "hardware/host_port.h"
#include "hardware/payment_terminal.h"
#include "pos_controller/pos_controller.h"
#include "pos_controller/qt_loop_timer.h"
#include "router/pos_router.h"
#include "settings/app_settings.h"
#include "ui/common/app_scope.h"
#include "ui/common/pos_card.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/widgets/labeled_field.h"
#include "ui/widgets/text_input.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr int kSetupWidth = 460;
constexpr int kGap = 20;
constexpr char16_t kExitGlyph = 0xE9BA;

// The dark side of the display: the inverse surface with rounded corners.
class DarkPanel : public QWidget {
public:
    explicit DarkPanel(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(displayKeys::darkPanel);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 24, 24);
        p.fillPath(shape, t1ui::t1c(this).inverseSurface);
    }
};

// What the guest reads as the till's cart: its lines, discount and total.
Json cartOf(const std::optional<Json>& state)
{
    Json cart = Json::object();
    if (!state || !state->is_object())
        return cart;
    for (const char* key : {"lines", "discount", "total"}) {
        if (const auto it = state->find(key); it != state->end())
            cart[key] = *it;
    }
    return cart;
}

// The id of a state's pay request; none without one.
std::optional<QString> payIdOf(const std::optional<Json>& state)
{
    if (!state || !state->is_object())
        return std::nullopt;
    const auto pay = state->find("pay");
    if (pay == state->end() || !pay->is_object())
        return std::nullopt;
    return displayText(*pay, "id");
}

} // namespace

CustomerDisplayScreen::CustomerDisplayScreen(bool preview, QWidget* parent)
    : QWidget(parent)
    , m_preview(preview)
{
    setObjectName(QStringLiteral("customer-display-screen"));
    // A new language is shown in place (changeEvent): the link, its state
    // and a charge under way stay with this screen.
    setProperty(kFollowsLanguage, true);
    m_displayId = controller().displayLinkId();
    m_counterTimer = std::make_unique<QtLoopTimer>();
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(kGap, kGap, kGap, kGap);
    m_layout->setSpacing(0);
    // Before its first placement the screen takes its parent's width.
    m_wide = (parentWidget() ? parentWidget()->width() : width()) >= kTwoPanelsFrom;

    buildSetup();
    const QString exitLabel = t1ui::t1Tr(this, QStringLiteral("خروج"), QStringLiteral("Exit"));
    m_exit = new t1ui::T1Button(exitLabel, [this] { exit(); }, t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::md, this);
    m_exit->setObjectName(displayKeys::exit);
    m_exit->setIcon(kExitGlyph);
    m_exit->setIconOnly(true);
    m_exit->setTooltip(exitLabel);
    // Its own row above the panels, at the end of the reading direction.
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 8);
    top->addStretch(1);
    top->addWidget(m_exit);
    m_layout->insertLayout(0, top);

    PosController& c = controller();
    // The till's state comes over the link; of this controller only the
    // terminal setting shows (the preview shows all of it).
    connect(&c, &PosController::changed, this, [this] {
        if (m_preview || hasTerminal() != m_shownTerminal)
            rebuild();
    });
    // The preview follows the till's state; a display follows its charge,
    // which the controller keeps.
    connect(&c, &PosController::displayChanged, this, [this] { rebuild(); });
    rebuild();
}

bool CustomerDisplayScreen::holdsUnsentResult() const
{
    const std::optional<PosController::DisplayCharge>& memo = controller().displayCharge();
    return memo && memo->unsent.has_value();
}

bool CustomerDisplayScreen::charging() const
{
    const std::optional<PosController::DisplayCharge>& memo = controller().displayCharge();
    return memo && memo->running;
}

CustomerDisplayScreen::~CustomerDisplayScreen()
{
    m_counterTimer->stop();
    if (m_client) {
        m_client->disconnect(this);
        m_client->close();
    }
}

PosController& CustomerDisplayScreen::controller() const
{
    return PosScope::of(this);
}

bool CustomerDisplayScreen::hasTerminal() const
{
    return !m_preview && controller().terminal() != TerminalVendor::manual;
}

Json CustomerDisplayScreen::hello() const
{
    Json out = Json::object();
    out["t"] = "hello";
    out["terminal"] = hasTerminal();
    out["code"] = utf8(m_code);
    out["displayId"] = utf8(m_displayId);
    return out;
}

std::optional<Json> CustomerDisplayScreen::shownState()
{
    if (m_preview)
        return controller().displayState();
    return m_lastState;
}

void CustomerDisplayScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_started || m_preview)
        return;
    m_started = true;
    // After the first frame: the screen is up before the link is tried.
    QMetaObject::invokeMethod(this, [this] {
        const std::optional<QString> host = controller().displayHost();
        if (!host || host->trimmed().isEmpty() || m_client)
            return;
        m_hostField->setText(*host);
        auto run = [](QPointer<CustomerDisplayScreen> self, QPointer<PosController> controller,
                      QString host) -> QCoro::Task<void> {
            // Awaited in a statement of its own: GCC 12 destroys the
            // temporaries of a conditional expression holding a co_await
            // twice, which released the code read from the keychain one
            // time too many and corrupted the heap at the next start.
            QString code;
            if (controller)
                code = co_await controller->displayHostCode();
            // The person may have connected by hand meanwhile.
            if (!self || self->m_client)
                co_return;
            // Without its code the hub would only count a wrong try: the
            // setup card waits for the code instead.
            if (code.isEmpty())
                co_return;
            self->m_codeField->setText(code);
            self->connectTo(host, code);
        };
        spawn(run(QPointer<CustomerDisplayScreen>(this), QPointer<PosController>(&controller()), *host),
              QStringLiteral("customer display: saved till"));
    }, Qt::QueuedConnection);
}

void CustomerDisplayScreen::connectTo(const QString& host, const QString& code)
{
    if (m_preview)
        return;
    if (m_client) {
        m_client->disconnect(this);
        m_client->close();
        m_client->deleteLater();
    }
    const QString address = host.trimmed();
    m_code = code.trimmed();
    m_refused = false;
    // The hub's port when the address names none: the till's own default.
    const HostPort target = hostPort(address, AppSettings::resolveDisplayPort());
    QPointer<CustomerDisplayScreen> self(this);
    // Built at each connect, so a changed terminal setting is announced then.
    auto* client = new DisplayClient(target.host, quint16(target.port),
                                     [self] { return self ? self->hello() : Json::object(); }, this);
    m_client = client;
    connect(client, &DisplayClient::received, this, &CustomerDisplayScreen::onState);
    connect(client, &DisplayClient::connectedChanged, this, &CustomerDisplayScreen::onConnected);
    connect(client, &DisplayClient::codeRefused, this, &CustomerDisplayScreen::onRefused);
    connect(client, &DisplayClient::payConfirmed, this, &CustomerDisplayScreen::onPayConfirmed);
    client->connectToHub();
    spawn(controller().setDisplayHostCode(m_code), QStringLiteral("customer display: keep the pairing code"));
    controller().setDisplayHost(address);
    syncSetup();
    rebuild();
}

void CustomerDisplayScreen::setCounterTimer(std::unique_ptr<LoopTimer> timer)
{
    m_counterTimer->stop();
    m_counterNote.reset();
    m_counterTimer = timer ? std::move(timer) : std::make_unique<QtLoopTimer>();
}

void CustomerDisplayScreen::onState(const Json& state)
{
    // The till withdraws a request as soon as it hears that this display's
    // terminal could not take the card: the guest still reads where to pay
    // until the cart changes or a few seconds have passed.
    const std::optional<QString> withdrawn = payIdOf(m_lastState);
    const std::optional<PosController::DisplayCharge>& charged = controller().displayCharge();
    const std::optional<Json> next(state);
    if (withdrawn && payIdOf(next) != withdrawn && charged && !charged->running && charged->requestId == *withdrawn
        && charged->atCounter) {
        m_counterNote = (*m_lastState)["pay"];
        m_counterCart = cartOf(m_lastState);
        QPointer<CustomerDisplayScreen> self(this);
        m_counterTimer->start(kCounterNoteMs, [self] {
            if (!self)
                return;
            self->m_counterTimer->stop();
            self->m_counterNote.reset();
            self->rebuild();
        });
    }
    if (m_counterNote && (payIdOf(next) || cartOf(next) != m_counterCart)) {
        m_counterTimer->stop();
        m_counterNote.reset();
    }
    m_lastState = state;
    // A result sent on this link for a request the till no longer shows
    // has arrived (a till that confirms says so before): nothing is left
    // to send. One sent on an earlier link may have died with it, and goes
    // again after the next hello.
    PosController& c = controller();
    const std::optional<PosController::DisplayCharge>& memo = c.displayCharge();
    if (memo && memo->unsent && payIdOf(m_lastState) != memo->requestId && m_client
        && memo->sentOnLink == m_client->linkId()) {
        PosController::DisplayCharge done = *memo;
        done.unsent.reset();
        c.setDisplayCharge(done);
    }
    rebuild();
}

void CustomerDisplayScreen::onPayConfirmed(const QString& requestId)
{
    PosController& c = controller();
    const std::optional<PosController::DisplayCharge>& memo = c.displayCharge();
    if (!memo || !memo->unsent || memo->requestId != requestId)
        return;
    PosController::DisplayCharge done = *memo;
    done.unsent.reset();
    c.setDisplayCharge(done);
}

void CustomerDisplayScreen::onConnected(bool connected)
{
    if (connected)
        sendUnsent();
    syncSetup();
}

void CustomerDisplayScreen::onRefused()
{
    m_refused = true;
    syncSetup();
    rebuild();
}

void CustomerDisplayScreen::sendUnsent()
{
    PosController& c = controller();
    const std::optional<PosController::DisplayCharge>& memo = c.displayCharge();
    if (!memo || !memo->unsent || !m_client || !m_client->connected() || memo->sentOnLink == m_client->linkId())
        return;
    // The hub knows this display by its id, so a request the till withdrew
    // while the link was down still takes the result (as a late approval).
    // Kept until the till confirms it: a socket takes bytes it never sends.
    if (m_client->send(*memo->unsent)) {
        PosController::DisplayCharge sent = *memo;
        sent.sentOnLink = m_client->linkId();
        c.setDisplayCharge(sent);
    }
}

void CustomerDisplayScreen::charge(const Json& request)
{
    if (!hasTerminal() || charging())
        return;
    const std::optional<QString> id = displayText(request, "id");
    if (!id)
        return;
    // A request this display charged and the guest paid is never charged again.
    if (const std::optional<PosController::DisplayCharge>& memo = controller().displayCharge();
        memo && memo->requestId == *id && memo->approved)
        return;
    controller().setDisplayCharge(PosController::DisplayCharge{*id});

    // The charge belongs to the controller, not to this screen: a screen
    // that goes meanwhile leaves the result to the next one.
    auto run = [](QPointer<CustomerDisplayScreen> self, QPointer<PosController> controller,
                  std::shared_ptr<PaymentTerminal> terminal, QString id, QString amount,
                  QString method) -> QCoro::Task<void> {
        TerminalResult result;
        std::exception_ptr failure;
        try {
            if (!controller)
                co_return;
            result = co_await terminal->charge(amount, method, id);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!controller)
            co_return;
        PosController::DisplayCharge memo{id, false};
        if (failure) {
            controller->setDisplayCharge(memo);
            std::rethrow_exception(failure);
        }
        memo.approved = result.outcome == TerminalOutcome::approved;
        // A terminal this device cannot drive: the till is told the charge
        // was not made, and the guest pays at the counter. Nobody here
        // reads a code off a slip, so none is asked for.
        memo.atCounter = result.outcome == TerminalOutcome::unavailable;
        if (!memo.approved) {
            memo.messageAr = result.messageAr;
            memo.messageEn = result.messageEn;
        }
        const Json frame = DisplayPaymentTerminal::replyOf(id, result);
        // The guest paid: the till must hear of it, or the cashier might
        // charge again. Kept until the till confirms it; sent again after
        // the next hello while unconfirmed.
        if (memo.approved)
            memo.unsent = frame;
        DisplayClient* client = self ? self->m_client.data() : nullptr;
        if (client && client->connected() && client->send(frame) && memo.approved)
            memo.sentOnLink = client->linkId();
        controller->setDisplayCharge(memo);
    };
    const QString amount = displayText(request, "amount").value_or(QStringLiteral("0.00"));
    const QString method = displayText(request, "method").value_or(QStringLiteral("card"));
    std::shared_ptr<PaymentTerminal> terminal = m_terminalPick ? m_terminalPick() : nullptr;
    if (!terminal) {
        // A guest has no approval code to type.
        terminal = controller().vendorTerminal([](QString, QString) -> QCoro::Task<std::optional<QString>> {
            co_return std::nullopt;
        });
    }
    spawn(run(QPointer<CustomerDisplayScreen>(this), QPointer<PosController>(&controller()), std::move(terminal), *id,
              amount, method),
          QStringLiteral("customer display card charge"));
}

void CustomerDisplayScreen::submitSetup()
{
    const QString host = m_hostField->text().trimmed();
    if (host.isEmpty())
        return;
    const QString code = m_codeField->text().trimmed();
    if (code.isEmpty()) {
        m_setupMessage->setText(t1ui::t1Tr(this, QStringLiteral("اكتب رمز ربط الشاشة الظاهر على جهاز الكاشير."),
                                           QStringLiteral("Type the display pairing code shown on the cashier device.")));
        m_setupMessage->show();
        return;
    }
    m_setupMessage->hide();
    connectTo(host, code);
}

void CustomerDisplayScreen::exit()
{
    // The guest is paying here: the screen waits for the result.
    if (charging())
        return;
    AppScope* scope = AppScope::maybeOf(this);
    if (!scope)
        return;
    if (scope->canPop())
        scope->pop();
    else
        scope->go(QString::fromUtf16(routes::status));
}

void CustomerDisplayScreen::buildSetup()
{
    const QString host = m_hostField ? m_hostField->text() : QString();
    const QString code = m_codeField ? m_codeField->text() : QString();
    const bool visible = m_setup && m_setup->isVisible();
    if (m_setup) {
        m_layout->removeWidget(m_setup);
        delete m_setup;
    }
    auto tr = [this](const char* ar, const char* en) {
        return t1ui::t1Tr(this, QString::fromUtf8(ar), QString::fromUtf8(en));
    };
    m_setup = new QWidget(this);
    m_setup->setObjectName(QStringLiteral("display-setup"));
    auto* outer = new QVBoxLayout(m_setup);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto* title = posText(t1ui::t1Tr(this, QStringLiteral("شاشة العميل"), QStringLiteral("Customer display")),
                          &t1ui::T1Typography::heading2, &t1ui::T1Palette::text, body);
    title->setHeading(true);
    layout->addWidget(title);
    layout->addWidget(posText(t1ui::t1Tr(this,
                                         QStringLiteral("اكتب عنوان جهاز الكاشير على الشبكة (يظهر في حالة الجهاز ← شاشة العميل)."),
                                         QStringLiteral("Type the cashier device address on the network (shown in Device "
                                                        "status → Customer display).")),
                              &t1ui::T1Typography::body, &t1ui::T1Palette::textSecondary, body, 4));

    m_hostField = new TextInput(displayKeys::host, QStringLiteral("192.168.1.20"), body);
    m_hostField->setLeftToRight();
    m_hostField->setText(host);
    const QString hostLabel = t1ui::t1Tr(this, QStringLiteral("عنوان جهاز الكاشير"), QStringLiteral("Cashier device address"));
    m_hostField->input()->setAccessibleName(hostLabel);
    m_hostField->setOnSubmit([this] { submitSetup(); });
    layout->addWidget(new LabeledField(hostLabel, m_hostField, body));

    m_codeField = new TextInput(displayKeys::code, QStringLiteral("••••••"), body);
    m_codeField->setDigitsOnly(6);
    m_codeField->setText(code);
    const QString codeLabel = t1ui::t1Tr(this, QStringLiteral("رمز ربط الشاشة"), QStringLiteral("Display pairing code"));
    m_codeField->input()->setAccessibleName(codeLabel);
    m_codeField->setOnSubmit([this] { submitSetup(); });
    layout->addWidget(new LabeledField(codeLabel, m_codeField, body));

    m_setupMessage = posText(QString(), &t1ui::T1Typography::bodySm, &t1ui::T1Palette::badInk, body, 3);
    m_setupMessage->setObjectName(QStringLiteral("display-setup-error"));
    m_setupMessage->hide();
    layout->addWidget(m_setupMessage);

    auto* connectButton = new t1ui::T1Button(tr("اتصل", "Connect"), [this] { submitSetup(); },
                                             t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::pos, body);
    connectButton->setObjectName(displayKeys::connect);
    connectButton->setExpand(true);
    layout->addWidget(connectButton);

    m_connecting = posText(t1ui::t1Tr(this, QStringLiteral("يحاول الاتصال…"), QStringLiteral("Connecting…")),
                           &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textMuted, body);
    m_connecting->setObjectName(displayKeys::connecting);
    m_connecting->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    t1ui::T1A11y::setLive(m_connecting, true);
    layout->addWidget(m_connecting);

    m_refusal = posText(t1ui::t1Tr(this,
                                   QStringLiteral("جهاز الكاشير رفض رمز الربط. اكتب الرمز الظاهر في حالة الجهاز ← شاشة العميل."),
                                   QStringLiteral("The cashier device refused the pairing code. Type the code shown in "
                                                  "Device status → Customer display.")),
                        &t1ui::T1Typography::bodySm, &t1ui::T1Palette::badInk, body, 4);
    m_refusal->setObjectName(displayKeys::refused);
    t1ui::T1A11y::setLive(m_refusal, true);
    layout->addWidget(m_refusal);

    auto* status = new t1ui::T1Button(tr("حالة الجهاز", "Device status"), [this] {
        if (AppScope* scope = AppScope::maybeOf(this))
            scope->push(QString::fromUtf16(routes::status));
    }, t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::md, body);
    status->setObjectName(displayKeys::status);
    status->setExpand(true);
    layout->addWidget(status);

    auto* card = new PosCard(body, 28, std::nullopt, std::nullopt, m_setup);
    card->setMaximumWidth(kSetupWidth);
    card->setMinimumWidth(qMin(kSetupWidth, 320));
    outer->addStretch(1);
    outer->addWidget(card, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    m_layout->insertWidget(m_layout->count() > 0 ? 1 : 0, m_setup, 1);
    m_setup->setVisible(visible);
    syncSetup();
}

void CustomerDisplayScreen::syncSetup()
{
    if (!m_setup)
        return;
    m_connecting->setVisible(m_client && !m_client->connected() && !m_refused);
    m_refusal->setVisible(m_refused);
}

void CustomerDisplayScreen::rebuild()
{
    // Never inside the handler of a control that goes with the old view.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        m_rebuildQueued = false;
        m_shownTerminal = hasTerminal();
        m_exit->setEnabled(!charging());
        const std::optional<Json> state = shownState();
        const bool setup = !state || !state->is_object() || (!m_preview && m_refused);
        if (m_adLoop) {
            // Out of the old view before it goes; the new one may take it back.
            m_adLoop->hide();
            m_adLoop->setParent(this);
        }
        if (m_stateView) {
            m_layout->removeWidget(m_stateView);
            delete m_stateView;
            m_stateView = nullptr;
        }
        m_setup->setVisible(setup);
        syncSetup();
        if (setup) {
            delete m_adLoop;
            return;
        }
        m_stateView = new QWidget(this);
        m_stateView->setObjectName(QStringLiteral("display-state"));
        auto* row = new QHBoxLayout(m_stateView);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(kGap);
        auto* order = new PosCard(displayOrderPanel(*state, m_wide, this), 0, std::nullopt, std::nullopt, m_stateView);
        row->addWidget(order, 6);
        QWidget* dark = m_wide ? buildDarkPanel(*state) : nullptr;
        if (dark) {
            dark->setParent(m_stateView);
            row->addWidget(dark, 4);
        }
        if (m_adLoop && m_adLoop->parentWidget() == this)
            delete m_adLoop;
        m_layout->addWidget(m_stateView, 1);
        m_stateView->show();
        }, Qt::QueuedConnection);
}

QWidget* CustomerDisplayScreen::buildDarkPanel(const Json& state)
{
    auto* panel = new DarkPanel(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(28, 28, 28, 28);

    const auto lines = state.find("lines");
    const bool hasLines = lines != state.end() && lines->is_array() && !lines->empty();
    std::optional<QString> loyalty;
    if (const auto it = state.find("loyaltyUrl"); it != state.end() && it->is_string() && !it->get<std::string>().empty())
        loyalty = qstr(it->get<std::string>());
    QStringList ads;
    if (const auto it = state.find("ads"); it != state.end() && it->is_array()) {
        for (const Json& ad : *it)
            ads.append(ad.is_string() ? qstr(ad.get<std::string>()) : qstr(ad.dump()));
    }

    if (const auto pay = state.find("pay"); (pay == state.end() || !pay->is_object()) && m_counterNote) {
        // Withdrawn, the card not taken here: the guest pays at the counter.
        PayPaneInput input;
        input.request = *m_counterNote;
        input.hasTerminal = false;
        layout->addWidget(displayPayPane(input, panel));
    } else if (pay != state.end() && pay->is_object()) {
        const std::optional<QString> id = displayText(*pay, "id");
        PayPaneInput input;
        input.request = *pay;
        input.hasTerminal = hasTerminal();
        const std::optional<PosController::DisplayCharge>& memo = controller().displayCharge();
        input.charging = id && memo && memo->running && memo->requestId == *id;
        if (id && memo && !memo->running && memo->requestId == *id && memo->atCounter) {
            // Its terminal could not take the card: as a display without one.
            input.hasTerminal = false;
        } else if (id && memo && !memo->running && memo->requestId == *id) {
            std::optional<QString> message;
            if (!memo->approved)
                message = t1ui::t1IsAr(this) ? memo->messageAr : memo->messageEn;
            input.result = DisplayPayResult{*id, message, memo->approved};
        }
        const Json request = *pay;
        input.charge = [this, request] { charge(request); };
        layout->addWidget(displayPayPane(input, panel));
    } else if (const std::optional<QString> qr = displayText(state, "qr"); qr && !qr->isEmpty()) {
        layout->addWidget(displayReceiptQr(*qr, loyalty, panel));
    } else if (!hasLines && !ads.isEmpty()) {
        if (!m_adLoop || m_adLoop->urls() != ads) {
            delete m_adLoop;
            m_adLoop = new DisplayAdLoop(ads, controller(), panel);
        }
        m_adLoop->setParent(panel);
        layout->addWidget(m_adLoop);
        m_adLoop->show();
    } else if (!loyalty) {
        layout->addWidget(displayThanks(displayText(state, "seller").value_or(QString()), panel));
    } else {
        layout->addWidget(displayLoyalty(*loyalty, panel));
    }
    return panel;
}

void CustomerDisplayScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= kTwoPanelsFrom;
    if (wide != m_wide) {
        m_wide = wide;
        rebuild();
    }
}

void CustomerDisplayScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange) {
        // Texts are looked up when built: build again in the new language.
        QMetaObject::invokeMethod(this, [this] {
            buildSetup();
            const QString exitLabel = t1ui::t1Tr(this, QStringLiteral("خروج"), QStringLiteral("Exit"));
            m_exit->setLabel(exitLabel);
            m_exit->setTooltip(exitLabel);
            rebuild();
        }, Qt::QueuedConnection);
    }
}

} // namespace pos
