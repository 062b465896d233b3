/*
 * Shows the till's devices as a column of cards and runs the actions started from them. A change
 * in the controller, the language or the direction queues one rebuild(), which compares each row's
 * key with the stored one and remakes only rows whose key differs. Button and list callbacks spawn
 * coroutines that may outlive the widget, so these hold a QPointer and test it after waiting.
 * While the display hub runs, the network addresses are looked up on a separate turn and kept
 * until a rebuild finds the hub stopped.
 */
#include "screens/status_devices.h"

#include "core/spawn.h"
#include "hardware/display_hub.h"
#include "hardware/display_hub_server.h"
#include "hardware/payment_terminal.h"
#include "hardware/printer_transport.h"
#include "pos_controller/pos_controller.h"
#include "router/pos_router.h"
#include "screens/printer_dialog.h"
#include "screens/status_chip.h"
#include "settings/app_settings.h"
#include "ui/common/app_scope.h"
#include "ui/common/device_action_gate.h"
#include "ui/common/pos_card.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/printing/print_service.h"
#include "ui/printing/printer_error_notice.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/components/t1_status_badge.h"
#include "t1_ui/core/t1_format.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_wrap_layout.h"
#include "t1_ui/t1_context.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace pos {

namespace {

using t1ui::T1ToneName;

constexpr int kVendorListWidth = 420;

QString fill(QString text, const QStringList& values)
{
    // Replaces {0}, {1} and so on by position: "port {0} · {1} connected" with the values 9000 and
    // 2 becomes "port 9000 · 2 connected". A placeholder without a value stays in the text.
    for (int i = 0; i < values.size(); ++i)
        text.replace(QStringLiteral("{%1}").arg(i), values[i]);
    return text;
}

// A device's icon: decorative, so not reported to assistive tools.
class DeviceIcon : public QWidget {
public:
    DeviceIcon(char16_t glyph, QWidget* parent)
        : QWidget(parent)
        , m_glyph(glyph)
    {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Colours are read at paint time, so the icon holds nothing but its glyph.
        const t1ui::T1Palette c = t1ui::t1c(this);
        t1ui::T1Paint::box(p, QRectF(rect()), 10, c.surfaceSunken);
        t1ui::T1Paint::icon(p, QRectF(rect()), m_glyph, 22, c.textSecondary);
    }

private:
    char16_t m_glyph;
};

char16_t toneIcon(T1ToneName tone)
{
    switch (tone) {
    case T1ToneName::ok: return 0xE86C;   // check_circle
    case T1ToneName::warn: return 0xE002; // warning
    case T1ToneName::bad: return 0xE000;  // error
    // Takes the mute tone and whatever else has no case above, so each badge gets an icon.
    default: return 0xE15C;               // remove_circle
    }
}

t1ui::T1StatusBadge* badge(T1ToneName tone, const QString& label)
{
    // Made without naming a parent; deviceRow() puts it under the card's content and so settles
    // who deletes it.
    auto* made = new t1ui::T1StatusBadge(tone, toneIcon(tone), label, true);
    made->setObjectName(QStringLiteral("device-badge"));
    return made;
}

t1ui::T1Button* smallButton(const QString& key, const QString& label, char16_t icon, std::function<void()> action,
                            t1ui::T1ButtonVariant variant = t1ui::T1ButtonVariant::outline)
{
    auto* button = new t1ui::T1Button(label, std::move(action), variant, t1ui::T1ButtonSize::sm);
    // An empty key leaves the button without an object name, as for the display preview. An empty
    // action is passed on as it is; callers use that when the device cannot do what the button
    // offers.
    if (!key.isEmpty())
        button->setObjectName(key);
    button->setIcon(icon);
    return button;
}

// One device: icon, title over subtitle, the badge at the end; its actions
// below in a wrapping line.
QWidget* deviceRow(QWidget* parent, const QString& id, char16_t icon, const QString& title, const QString& subtitle,
                   t1ui::T1StatusBadge* state, const QList<QWidget*>& actions, QWidget* below = nullptr)
{
    // Starts without a parent and is handed to the PosCard at the end. The badge, the actions and
    // the widget below are gathered under it, so a row can later be removed by deleting its card
    // alone.
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new DeviceIcon(icon, inner), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleText = posText(title, &t1ui::T1Typography::title, &t1ui::T1Palette::text, inner);
    titleText->setObjectName(QStringLiteral("device-title"));
    texts->addWidget(titleText);
    auto* subtitleText = posText(subtitle, &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, inner, 3);
    subtitleText->setObjectName(QStringLiteral("device-subtitle"));
    texts->addWidget(subtitleText);
    head->addLayout(texts, 1);
    // The badge is used without a null test, so callers must always pass one. The actions may be
    // empty and the widget below may be null.
    state->setParent(inner);
    head->addWidget(state, 0, Qt::AlignTop);
    column->addLayout(head);
    // Without actions no line is added, which spares the scanner and scale cards an empty strip
    // and its spacing of 12.
    if (!actions.isEmpty()) {
        auto* line = new QWidget(inner);
        auto* wrap = new t1ui::T1WrapLayout(line, 8);
        for (QWidget* action : actions)
            wrap->addWidget(action);
        column->addWidget(line);
    }
    if (below) {
        below->setParent(inner);
        column->addWidget(below);
    }
    auto* card = new PosCard(inner, 16, std::nullopt, std::nullopt, parent);
    card->setObjectName(QStringLiteral("device-") + id);
    // Reports the card as a group named by the device, which ties its texts and buttons together
    // for assistive tools.
    t1ui::T1A11y::set(card, QAccessible::Grouping, title);
    return card;
}

} // namespace

StatusDevices::StatusDevices(PrintService& printer, PrinterLists lists, QWidget* parent)
    : QWidget(parent)
    , m_printer(printer)
    , m_lists(std::move(lists))
{
    setObjectName(QStringLiteral("status-devices"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(12);
    // The signal only asks for a rebuild; the direct call that follows fills the column before the
    // constructor returns.
    connect(&controller(), &PosController::changed, this, &StatusDevices::scheduleRebuild);
    rebuild();
}

PosController& StatusDevices::controller() const
{
    // Found through the widget tree at each call, so it needs a living widget. The coroutines
    // therefore take the reference before they first wait.
    return PosScope::of(this);
}

QString StatusDevices::printerLine(const QWidget* context, const PrinterConfig& config)
{
    // Joins the kind, the paper width and, when set, the address. A paper value of 80 and no
    // address give the kind's label followed by " · 80 mm", with no separator left hanging at the
    // end.
    QString line = t1ui::t1Tr(context, printerKindLabel(config.kind, true), printerKindLabel(config.kind, false))
                   + QStringLiteral(" · ") + config.paper + QLatin1Char(' ')
                   + t1ui::t1Tr(context, QStringLiteral("مم"), QStringLiteral("mm"));
    if (!config.address.isEmpty())
        line += QStringLiteral(" · ") + config.address;
    return line;
}

void StatusDevices::changeEvent(QEvent* event)
{
    // The rows hold translated text, and both language and direction are part of each key, so
    // either event leads to all rows being remade.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange)
        scheduleRebuild();
    QWidget::changeEvent(event);
}

void StatusDevices::scheduleRebuild()
{
    // The flag stays set until rebuild() starts, so a burst of controller changes costs one pass.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    // A row's own callback can lead here, and deleting that row at once would destroy the control
    // still running it. The context object cancels the call if the widget goes first.
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

namespace {

StatusDevices::AddressLookup& addressLookup()
{
    // One function shared by all instances, set up at first use with the real lookup as its
    // default.
    static StatusDevices::AddressLookup lookup = [] { return DisplayHubServer::localAddresses(); };
    return lookup;
}

} // namespace

void StatusDevices::setAddressLookup(AddressLookup lookup)
{
    // An empty function brings the default back. The replacement counts from the next lookup;
    // addresses already stored in a widget are not fetched again because of it.
    addressLookup() = lookup ? std::move(lookup) : AddressLookup([] { return DisplayHubServer::localAddresses(); });
}

QString StatusDevices::rowKey(int row) const
{
    const PosController& c = controller();
    // Each key begins with language and direction. Qt::RightToLeft is 1, so the prefix ends in
    // "1|" there and in "0|" for left to right. It is never empty, which lets an empty stored key
    // force a rebuild.
    QString key = t1ui::t1Format(this).language() + QString::number(int(layoutDirection())) + u'|';
    const PrinterConfig& printer = c.printer();
    switch (row) {
    case 0:
        return key + QString::number(int(printer.kind)) + u'|' + printer.paper + u'|' + printer.address + u'|'
               + QString::number(int(c.printerHealth()));
    case 1:
        // The drawer hangs on the printer, so its key is made of printer settings: the kind
        // decides whether it can be opened and openDrawer what the badge says.
        return key + QString::number(int(printer.kind)) + u'|' + QString::number(int(printer.openDrawer));
    case 2: {
        const DisplayHub* hub = c.hub();
        const bool running = hub && hub->running();
        // The wish to stream and the running state are kept apart, since the hub can be wanted and
        // still have failed to start.
        key += QString::number(int(c.displayHub())) + u'|' + QString::number(int(running));
        if (const std::optional<ListenFailure>& failure = c.displayHubFailure())
            key += u'|' + QString::number(failure->port) + u'|' + QString::number(int(failure->addressInUse));
        // The hub is read only while it runs. The client count is part of the key, so a display
        // that connects or leaves remakes this row and no other on that account.
        if (running)
            key += u'|' + QString::number(hub->clients()) + u'|' + hub->pairingCode() + u'|'
                   + m_addresses.value_or(QStringList()).join(u',');
        return key;
    }
    case 3:
        return key + QString::number(int(c.terminal()));
    default:
        // The scanner and scale rows show fixed text, so the prefix is all they need.
        return key;
    }
}

QWidget* StatusDevices::makeRow(int row)
{
    // The numbers are the order on the page and must agree with those in rowKey(); setVendor()
    // also relies on 3 being the terminal row. A new row needs its number in both switches, as
    // default here makes the scale row.
    switch (row) {
    case 0:
        return printerRow();
    case 1:
        return drawerRow();
    case 2:
        return displayRow();
    case 3:
        return terminalRow();
    case 4:
        return scannerRow();
    default:
        return scaleRow();
    }
}

void StatusDevices::rebuild()
{
    // Cleared first, so a change reported while the rows are being made can queue another pass.
    m_rebuildPending = false;
    const DisplayHub* hub = controller().hub();
    if (hub && hub->running()) {
        // Started only when no result is stored and none is on its way. An empty result is still a
        // stored one, so a till without addresses does not look again at each rebuild.
        if (!m_addresses && !m_lookingUp) {
            m_lookingUp = true;
            // Put off to a later turn, so this pass can place the rows without waiting for the
            // lookup.
            QMetaObject::invokeMethod(this, [this] { lookUpAddresses(); }, Qt::QueuedConnection);
        }
    } else {
        // Looked up again when the hub runs again.
        m_addresses.reset();
    }
    // Runs from the loop (or the constructor), never inside a row's own
    // handler, so a row that changed can go at once; the others stay.
    for (int i = 0; i < kRows; ++i) {
        const QString key = rowKey(i);
        // An unchanged row keeps its widget, and with it the keyboard focus or an open vendor
        // list, when some other device reports a change.
        if (m_rows[std::size_t(i)] && key == m_rowKeys[std::size_t(i)])
            continue;
        QWidget* row = makeRow(i);
        if (QWidget* old = m_rows[std::size_t(i)]) {
            // The layout item returned by replaceWidget() belongs to the caller and is deleted
            // apart from the widget. Swapping in place keeps the order of the rows.
            delete m_column->replaceWidget(old, row);
            delete old;
        } else {
            // Reached only on the first pass, where rows are appended in index order.
            m_column->addWidget(row);
        }
        m_rows[std::size_t(i)] = row;
        m_rowKeys[std::size_t(i)] = key;
        // Shown now, not on a later turn of the loop, so the page never
        // lacks its rows in between.
        if (isVisible())
            row->show();
    }
}

void StatusDevices::lookUpAddresses()
{
    m_lookingUp = false;
    const DisplayHub* hub = controller().hub();
    // The hub may have stopped since the lookup was queued. The flag is already cleared above, so
    // a later start can queue a new one.
    if (!hub || !hub->running())
        return;
    m_addresses = addressLookup()();
    // Called directly, as this already runs from the loop. Addresses that were found change the
    // key of the display row, so that row is remade to show them.
    rebuild();
}

QWidget* StatusDevices::printerRow()
{
    const PosController& c = controller();
    const PrinterConfig& config = c.printer();
    // An unconfigured printer has no kind, paper or address worth showing, so the line invites the
    // user to set it up.
    const QString subtitle = config.kind == PrinterKind::none
                                 ? t1ui::t1Tr(this, QStringLiteral("اضبطها لطباعة الإيصالات تلقائيًا"),
                                              QStringLiteral("Set it up to print receipts automatically"))
                                 : printerLine(this, config);
    // Each health value must set a badge below, because deviceRow() uses it without a null test. A
    // new PrinterHealth value therefore needs its own case.
    t1ui::T1StatusBadge* state = nullptr;
    switch (c.printerHealth()) {
    case PrinterHealth::ready:
        state = badge(T1ToneName::ok, t1ui::t1Tr(this, QStringLiteral("جاهزة"), QStringLiteral("Ready")));
        break;
    case PrinterHealth::paperOut:
        state = badge(T1ToneName::bad, t1ui::t1Tr(this, QStringLiteral("الورق خلص"), QStringLiteral("Out of paper")));
        break;
    case PrinterHealth::offline:
        state = badge(T1ToneName::bad, t1ui::t1Tr(this, QStringLiteral("غير متصلة"), QStringLiteral("Offline")));
        break;
    case PrinterHealth::unknown:
        state = badge(T1ToneName::warn, t1ui::t1Tr(this, QStringLiteral("لم تُختبر"), QStringLiteral("Not tested")));
        break;
    case PrinterHealth::notConfigured:
        state = badge(T1ToneName::mute, t1ui::t1Tr(this, QStringLiteral("غير مضبوطة"), QStringLiteral("Not set up")));
        break;
    }
    auto* setUp = smallButton(QStringLiteral("printer-setup"),
                              t1ui::t1Tr(this, QStringLiteral("ضبط الطابعة"), QStringLiteral("Set up printer")), 0xE8B8,
                              [this] { spawn(setUpPrinter(), QStringLiteral("printer settings")); });
    // Stays empty when no printer is configured, so the button is made without an action. Printer
    // health does not matter here: an offline or untested printer can still be tried.
    std::function<void()> test;
    if (config.kind != PrinterKind::none)
        test = [this] { spawn(testPrint(), QStringLiteral("test print")); };
    auto* testButton = smallButton(QStringLiteral("printer-test"),
                                   t1ui::t1Tr(this, QStringLiteral("طباعة تجريبية"), QStringLiteral("Test print")),
                                   0xE8AD, std::move(test));
    return deviceRow(this, QStringLiteral("printer"), 0xE8AD,
                     t1ui::t1Tr(this, QStringLiteral("طابعة الإيصال"), QStringLiteral("Receipt printer")), subtitle, state,
                     {setUp, testButton});
}

QWidget* StatusDevices::drawerRow()
{
    const PrinterConfig& config = controller().printer();
    // The drawer is opened through the printer; with no printer, or with the browser kind, there
    // is nothing to send the opening signal through.
    const bool noKick = config.kind == PrinterKind::none || config.kind == PrinterKind::browser;
    // The badge follows the settings and not an answer from the drawer. With a suitable printer
    // but openDrawer off it says "Not used", while the button below still works.
    t1ui::T1StatusBadge* state =
        noKick || !config.openDrawer
            ? badge(T1ToneName::mute, t1ui::t1Tr(this, QStringLiteral("غير مستخدم"), QStringLiteral("Not used")))
            : badge(T1ToneName::ok, t1ui::t1Tr(this, QStringLiteral("متصل"), QStringLiteral("Connected")));
    std::function<void()> open;
    if (!noKick)
        open = [this] { spawn(openDrawer(), QStringLiteral("open drawer")); };
    auto* openButton = smallButton(QStringLiteral("drawer-open"),
                                   t1ui::t1Tr(this, QStringLiteral("افتح الدرج"), QStringLiteral("Open drawer")), 0xE89E,
                                   std::move(open));
    return deviceRow(this, QStringLiteral("drawer"), 0xF17E,
                     t1ui::t1Tr(this, QStringLiteral("درج النقود"), QStringLiteral("Cash drawer")),
                     t1ui::t1Tr(this, QStringLiteral("عبر الطابعة · يفتح بعد البيع النقدي"),
                                QStringLiteral("Through the printer · opens after cash sales")),
                     state, {openButton});
}

QWidget* StatusDevices::displayRow()
{
    const PosController& c = controller();
    DisplayHub* hub = c.hub();
    // Tested before any use of the hub pointer, which may be null; the pairing code and client
    // count below are read only when this holds.
    const bool running = hub && hub->running();
    const QString subtitle =
        running ? fill(t1ui::t1Tr(this, QStringLiteral("على الشبكة · منفذ {0} · {1} متصلة"),
                                  QStringLiteral("Network · port {0} · {1} connected")),
                       {QString::number(AppSettings::resolveDisplayPort()), QString::number(hub->clients())})
                : t1ui::t1Tr(this, QStringLiteral("جهاز ثانٍ على نفس الشبكة بوضع «شاشة العميل»"),
                             QStringLiteral("A second device on the same network in customer display mode"));
    t1ui::T1StatusBadge* state =
        running ? badge(T1ToneName::ok, t1ui::t1Tr(this, QStringLiteral("تعمل"), QStringLiteral("Running")))
                : badge(T1ToneName::mute, t1ui::t1Tr(this, QStringLiteral("غير مستخدمة"), QStringLiteral("Not used")));

    QList<QWidget*> actions;
    const bool wanted = c.displayHub();
    // The chip shows what was asked for, the badge what is running. The tap asks for the opposite
    // of the value captured here, which stays current because the wish is part of the row's key.
    auto* stream = new StatusChip(t1ui::t1Tr(this, QStringLiteral("بث السلة لشاشة العميل"),
                                             QStringLiteral("Stream the cart to a display")),
                                  wanted, true, [this, wanted] { spawn(setHub(!wanted), QStringLiteral("display hub")); });
    stream->setObjectName(QStringLiteral("display-hub"));
    actions.append(stream);
    if (running) {
        // A display is served only after it gives this code.
        auto* code = posText(fill(t1ui::t1Tr(this, QStringLiteral("رمز ربط الشاشة: {0}"),
                                             QStringLiteral("Display pairing code: {0}")),
                                  {hub->pairingCode()}),
                             &t1ui::T1Typography::label, &t1ui::T1Palette::text);
        code->setObjectName(QStringLiteral("display-code"));
        actions.append(code);
        // Empty until lookUpAddresses() has stored a result; the rebuild it starts then fills in
        // the line.
        const QStringList addresses = m_addresses.value_or(QStringList());
        const bool arabic = t1ui::t1IsAr(this);
        // The separator follows the language, so Arabic text gets the Arabic comma.
        const QString line = fill(t1ui::t1Tr(this, QStringLiteral("عنوان هذا الجهاز: {0}"), QStringLiteral("This device: {0}")),
                                  {addresses.join(arabic ? QStringLiteral("، ") : QStringLiteral(", "))});
        auto* address = posText(line, &t1ui::T1Typography::caption, &t1ui::T1Palette::textSecondary);
        address->setObjectName(QStringLiteral("display-addresses"));
        actions.append(address);
    }
    actions.append(smallButton(QString(),
                               t1ui::t1Tr(this, QStringLiteral("معاينة شاشة العميل"),
                                          QStringLiteral("Preview customer display")),
                               0xE8F4,
                               [this] {
                                   // Does nothing when the widget is not under an app scope.
                                   if (AppScope* scope = AppScope::maybeOf(this))
                                       scope->push(QString::fromUtf16(routes::display) + QStringLiteral("?preview=1"));
                               },
                               t1ui::T1ButtonVariant::ghost));
    // Asked to stream and could not: the owner learns why and where the
    // port is chosen, as the switch alone would just stay off.
    t1ui::T1InlineAlert* failed = nullptr;
    if (const std::optional<ListenFailure>& failure = c.displayHubFailure(); failure && !running) {
        // A failure recorded with port 0 names no port, so the configured one is shown instead.
        const quint16 port = failure->port ? failure->port : AppSettings::resolveDisplayPort();
        const QString shownPort = QString::number(port);
        const QString text =
            failure->addressInUse
                ? t1ui::t1TrFill(this,
                                 QStringLiteral("ما اشتغل بث شاشة العميل: المنفذ {0} يستخدمه برنامج ثاني. سكّر البرنامج، أو اختر منفذًا فاضيًا في الإعداد T1_DISPLAY_PORT على هذا الجهاز وعلى شاشة العميل، ثم شغّل البث مرة ثانية."),
                                 QStringLiteral("The display hub could not start: port {0} is taken by another program. Close that program, or set T1_DISPLAY_PORT to a free port on this till and on the display, then turn streaming on again."),
                                 {shownPort})
                : t1ui::t1TrFill(this,
                                 QStringLiteral("ما اشتغل بث شاشة العميل على المنفذ {0}. المنفذ يُضبط في الإعداد T1_DISPLAY_PORT، والتفاصيل في تقرير الأخطاء."),
                                 QStringLiteral("The display hub could not start on port {0}. The port is set by T1_DISPLAY_PORT; the error report has the details."),
                                 {shownPort});
        failed = new t1ui::T1InlineAlert(t1ui::T1ToneName::warn, text, 0xE002); // warning
        // Stays null without a failure or once the hub runs; deviceRow() then adds nothing under
        // the actions.
        failed->setObjectName(QStringLiteral("display-hub-error"));
    }
    return deviceRow(this, QStringLiteral("display"), 0xE30A,
                     t1ui::t1Tr(this, QStringLiteral("شاشة العميل"), QStringLiteral("Customer display")), subtitle, state,
                     actions, failed);
}

QWidget* StatusDevices::terminalRow()
{
    const TerminalVendor vendor = controller().terminal();
    const bool manual = vendor == TerminalVendor::manual;
    // The manual choice explains where the approval code comes from; another vendor shows its name
    // and what it requires.
    QString subtitle =
        manual ? t1ui::t1Tr(this, QStringLiteral("يدوي — رقم الموافقة من جهاز الشبكة"),
                            QStringLiteral("Manual — approval code from the card terminal"))
               : t1ui::t1Tr(this, terminalVendorNameAr(vendor), terminalVendorNameEn(vendor)) + QStringLiteral(" · ")
                     + t1ui::t1Tr(this, terminalVendorRequirementAr(vendor), terminalVendorRequirementEn(vendor));
    // A kiosk's guest has no slip to read the approval code from: with the
    // manual terminal the kiosk takes no card at all.
    const std::optional<DeviceInfo>& device = controller().device();
    if (manual && device && device->mode == u"kiosk")
        subtitle += QStringLiteral(" · ")
                    + t1ui::t1Tr(this, QStringLiteral("في الكشك: ما يقبل بطاقات، الضيف يدفع عند الكاشير"),
                                 QStringLiteral("On this kiosk: no card payments, guests pay at the counter"));
    t1ui::T1StatusBadge* state =
        manual ? badge(T1ToneName::ok, t1ui::t1Tr(this, QStringLiteral("يدوي"), QStringLiteral("Manual")))
               : badge(T1ToneName::warn,
                       t1ui::t1Tr(this, QStringLiteral("يحتاج حساب التاجر"), QStringLiteral("Needs merchant account")));

    auto* list = new QComboBox;
    list->setObjectName(QStringLiteral("terminal-vendor"));
    list->setAccessibleName(t1ui::t1Tr(this, QStringLiteral("جهاز الدفع"), QStringLiteral("Payment terminal")));
    // A fixed width keeps the longest vendor name from deciding how wide the row gets.
    list->setFixedWidth(kVendorListWidth);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // setVendor() reads the list index as the enum value, and the current index is set from it
    // below. The order here must therefore match the values of TerminalVendor, starting at 0.
    for (TerminalVendor v : {TerminalVendor::manual, TerminalVendor::geidea, TerminalVendor::neoleap,
                             TerminalVendor::hala, TerminalVendor::nearpay})
        list->addItem(t1ui::t1Tr(this, terminalVendorNameAr(v), terminalVendorNameEn(v)), static_cast<int>(v));
    list->setCurrentIndex(static_cast<int>(vendor));
    // QComboBox emits activated only for a choice by the user, so setting the current index above
    // starts no change. It also fires when the same entry is picked again, which setVendor()
    // ignores.
    connect(list, &QComboBox::activated, this,
            [this](int index) { spawn(setVendor(index), QStringLiteral("payment terminal")); });
    return deviceRow(this, QStringLiteral("terminal"), 0xE870,
                     t1ui::t1Tr(this, QStringLiteral("جهاز الدفع"), QStringLiteral("Payment terminal")), subtitle, state,
                     {list});
}

QWidget* StatusDevices::scannerRow()
{
    // The scanner acts as a keyboard, so no connection is checked and the badge is fixed.
    return deviceRow(this, QStringLiteral("scanner"), 0xF206,
                     t1ui::t1Tr(this, QStringLiteral("قارئ الباركود"), QStringLiteral("Barcode scanner")),
                     t1ui::t1Tr(this, QStringLiteral("قارئ USB أو بلوتوث بوضع لوحة المفاتيح"),
                                QStringLiteral("USB/Bluetooth scanner in keyboard mode")),
                     badge(T1ToneName::ok, t1ui::t1Tr(this, QStringLiteral("جاهز"), QStringLiteral("Ready"))), {});
}

// Has neither actions nor a changing state; only a new language or direction remakes this row.
QWidget* StatusDevices::scaleRow()
{
    // Weighed items come from weight barcodes or typed weights; no scale
    // protocol is spoken here, whatever scale settings the device has.
    return deviceRow(
        this, QStringLiteral("scale"), 0xEB43, t1ui::t1Tr(this, QStringLiteral("الميزان"), QStringLiteral("Scale")),
        t1ui::t1Tr(this,
                   QStringLiteral("باركود الوزن (20–29) أو إدخال الوزن يدويًا · الميزان المتصل بـ USB يحتاج بروتوكول الموديل"),
                   QStringLiteral("Weight barcodes (20–29) or typed weight · a USB scale needs its model protocol")),
        badge(T1ToneName::mute, t1ui::t1Tr(this, QStringLiteral("غير مستخدم"), QStringLiteral("Not used"))), {});
}

QCoro::Task<void> StatusDevices::testPrint()
{
    // The page can be closed while the print is under way. The pointer then turns null and the
    // notice is dropped instead of being shown on a deleted widget.
    QPointer<StatusDevices> self(this);
    try {
        co_await m_printer.testPrint();
    } catch (const PrinterException& e) {
        if (self)
            showPrinterError(self, e);
        // Leaves after a printer error, so the success notice below cannot follow it.
        co_return;
    }
    if (self)
        showPosInfo(self, t1ui::t1Tr(self, QStringLiteral("أُرسلت الطباعة التجريبية."), QStringLiteral("Test print sent.")));
}

QCoro::Task<void> StatusDevices::openDrawer()
{
    QPointer<StatusDevices> self(this);
    PosController& till = controller();
    // The widget is tested after the wait as well as the permission: if the page was closed during
    // the request, the drawer stays shut even when permission was given.
    if (!co_await authorizeDeviceAction(this, QString::fromLatin1(kDrawerPermission)) || !self)
        co_return;
    try {
        // From here the work rests on the controller reference. Closing the page only suppresses
        // the error notice.
        co_await till.openDrawer();
    } catch (const PrinterException& e) {
        if (self)
            showPrinterError(self, e);
    }
}

QCoro::Task<void> StatusDevices::setHub(bool on)
{
    QPointer<StatusDevices> self(this);
    PosController& till = controller();
    // Turning the hub on and off both need the device management permission. A refusal ends here
    // and leaves the setting as it was.
    if (!co_await authorizeDeviceAction(this, QString::fromLatin1(kDeviceManagePermission)) || !self)
        co_return;
    // The rows are not touched here; they follow the controller's changed signal.
    co_await till.setDisplayHub(on);
}

QCoro::Task<void> StatusDevices::setVendor(int index)
{
    QPointer<StatusDevices> self(this);
    PosController& till = controller();
    const auto vendor = static_cast<TerminalVendor>(index);
    // QComboBox uses -1 for no entry. That and the vendor already in use end here, before anyone
    // is asked for permission.
    if (index < 0 || vendor == till.terminal())
        co_return;
    const bool allowed = co_await authorizeDeviceAction(this, QString::fromLatin1(kDeviceManagePermission));
    // Tested before the refusal branch, which writes to members of this widget.
    if (!self)
        co_return;
    if (!allowed) {
        // The list shows the vendor in use again.
        m_rowKeys[3].clear();
        // The emptied key matches no real one, so the terminal row is remade with its list set
        // from the controller's vendor. Without it the key would be unchanged and the list would
        // keep showing the refused choice.
        scheduleRebuild();
        co_return;
    }
    till.setTerminal(vendor);
}

QCoro::Task<void> StatusDevices::setUpPrinter()
{
    // Passes on the printer lists given to the constructor. No row is refreshed here; that is left
    // to the controller's changed signal.
    co_await printerDialog(this, m_lists);
}

} // namespace pos
