/*
 * Lets a device choose its part in the branch network and, on a cashier device, which cashier
 * screen it uses. The constructor builds the widgets once and fills the form from the restaurant
 * controller; rebuild() then only updates texts and visibility. The role tapped lives in m_role as
 * a draft until save() checks the form and runSave() asks for permission and stores it. The
 * cashier choice skips the Save button and goes through its own permission request. Both
 * coroutines hold a guarded pointer to the screen, because it may be closed while they wait.
 */
#include "kitchen_screens/lan_screen.h"

#include "kitchen_screens/lan_keys.h"
#include "kitchen_screens/lan_role_row.h"

#include "core/spawn.h"
#include "hardware/display_hub_server.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/restaurant_controller.h"
#include "ui/common/app_scope.h"
#include "ui/common/device_action_gate.h"
#include "ui/common/guard.h"
#include "ui/common/pos_card.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/widgets/text_input.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/components/t1_inline_alert.h"
#include "t1_ui/components/t1_status_badge.h"
#include "t1_ui/core/t1_format.h"
#include "t1_ui/forms/t1_input_core.h"
#include "t1_ui/forms/t1_segmented.h"
#include "t1_ui/t1_context.h"

#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace pos {

namespace {

// An IPv4 or IPv6 address, or a host name of letters, digits and hyphens in
// dot-separated labels: what the link can open, without scheme or port.
bool isHostAddress(const QString& host)
{
    // Tried first, since IPv6 text such as fe80::1 holds colons, which the name pattern below
    // refuses.
    if (QHostAddress address; address.setAddress(host))
        return true;
    static const QRegularExpression name(
        QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\\.?$"));
    return name.match(host).hasMatch();
}

constexpr int kGap = 16;
constexpr int kColumnWidth = 720;

// These strings are handed to setLan() and compared with lanRole(), and they also end the names of
// the role rows, so they must stay equal to the values the restaurant controller uses.
const QString kOff = QStringLiteral("off");
const QString kMain = QStringLiteral("main");
const QString kClient = QStringLiteral("client");

constexpr char16_t kBackStart = 0xE5C4; // arrow_back
constexpr char16_t kBackRtl = 0xE5C8;   // arrow_forward: points to the reading start in Arabic

// The bar above the screen: surface fill and a divider under it.
class LanTopBar : public QWidget {
public:
    explicit LanTopBar(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(66);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const t1ui::T1Palette c = t1ui::t1c(this);
        p.fillRect(rect(), c.surface);
        // The last pixel row is painted over the fill, so it must come second. buildTopBar() keeps
        // a bottom margin of 1 so that no child covers it.
        p.fillRect(QRect(0, height() - 1, width(), 1), c.border);
    }
};

// A line the user may select and copy, in a text style and colour of the
// theme, laid out left to right (addresses and codes read the same in both
// languages).
QLabel* selectableLine(const QString& key, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(key);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Several addresses joined in one line can be wider than the column, so the text wraps instead
    // of being cut.
    label->setWordWrap(true);
    // Font and colour are read from the theme when the label is made, so the parent must already
    // sit where the theme can be found.
    label->setFont(t1ui::T1Typography::numeric(t1ui::t1Type(parent).title).font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, t1ui::t1c(parent).text);
    label->setPalette(palette);
    return label;
}

// A field's label over the field.
QWidget* labelled(const QString& label, QWidget* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(posText(label, &t1ui::T1Typography::label, &t1ui::T1Palette::textSecondary, box));
    // The field exists before its box, with another parent; it moves into the box here and is
    // deleted along with it.
    field->setParent(box);
    column->addWidget(field);
    return box;
}

} // namespace

// An empty lookup falls back to the addresses the hub server reports for this device; passing
// another one replaces where the address line gets its text. The order inside matters: the widgets
// come first, then the stored values, then follow().
LanScreen::LanScreen(QWidget* parent, AddressLookup addresses)
    : RestaurantView(parent)
    , m_addresses(addresses ? std::move(addresses) : AddressLookup(&DisplayHubServer::localAddresses))
{
    setObjectName(lan_keys::screen);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    buildTopBar(page);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made under the screen, so what it holds finds the scopes from the start.
    auto* body = new QWidget(this);
    auto* centre = new QHBoxLayout(body);
    centre->setContentsMargins(kGap, kGap + 8, kGap, kGap + 8);
    auto* columnBox = new QWidget(body);
    columnBox->setMaximumWidth(kColumnWidth);
    centre->addStretch(1);
    // The column takes nearly all the width until it reaches its maximum of 720; beyond that the
    // two equal stretches share the rest and keep it centred. On a wide window of 1200, less 16 of
    // margin at each side, 448 is left over, 224 on either side.
    centre->addWidget(columnBox, 100);
    centre->addStretch(1);
    auto* column = new QVBoxLayout(columnBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);

    // The status badge is replaced whenever its tone or text changes.
    auto* statusBox = new QWidget(columnBox);
    // Kept as a member because refreshStatus() puts each new badge into this layout and takes its
    // parent widget as the badge's parent.
    m_statusRow = new QVBoxLayout(statusBox);
    m_statusRow->setContentsMargins(0, 0, 0, 0);
    m_statusRow->setAlignment(Qt::AlignLeading);
    column->addWidget(statusBox);
    m_hubError = new t1ui::T1InlineAlert(t1ui::T1ToneName::warn, QString(), 0xE002, columnBox); // warning
    m_hubError->setObjectName(lan_keys::hubError);
    m_hubError->hide();
    column->addWidget(m_hubError);

    auto* explanation = posText(
        t1ui::t1Tr(this, QStringLiteral("لو انقطع الإنترنت عن الفرع، الطلبات توصل المطبخ ولوحة الجاهز عبر الجهاز الرئيسي خلال أقل من ثانية، وتتزامن مع السحابة بدون تكرار لما يرجع الاتصال."), QStringLiteral("If the branch loses internet, orders reach the kitchen and the ready board through the main device in under a second, and sync to the cloud without duplicates when the connection returns.")),
        &t1ui::T1Typography::body, &t1ui::T1Palette::textSecondary, columnBox, 4);
    explanation->setObjectName(lan_keys::explanation);
    column->addWidget(explanation);

    column->addWidget(buildRoles(columnBox));
    // The cast holds only as long as buildMainCard() returns a PosCard; the compiler checks
    // nothing here at run time.
    m_mainCard = static_cast<PosCard*>(buildMainCard(columnBox));
    column->addWidget(m_mainCard);
    m_clientFields = buildClientFields(columnBox);
    column->addWidget(m_clientFields);

    m_save = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("حفظ"), QStringLiteral("Save")), [this] { save(); },
                                t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::pos, columnBox);
    m_save->setObjectName(lan_keys::save);
    m_save->setExpand(true);
    column->addWidget(m_save);

    m_cashier = buildCashier(columnBox);
    column->addWidget(m_cashier);
    column->addStretch(1);

    scroll->setWidget(body);
    page->addWidget(scroll, 1);

    // The fields start from what is stored; the code only for a client, so
    // a main device's own code is never offered as the one to join with.
    const RestaurantController& rest = RestaurantScope::of(this);
    // From here on m_role is the draft the user edits, and it may differ from rest.lanRole() until
    // a save succeeds.
    m_role = rest.lanRole();
    m_host->setText(rest.lanHost().value_or(QString()));
    m_code->setText(rest.lanRole() == kClient ? rest.lanCode() : QString());
    // rebuild() uses the role rows, both cards' widgets and the cashier control without null
    // checks, so nothing may trigger it before this point.
    follow();
}

void LanScreen::buildTopBar(QVBoxLayout* page)
{
    auto* bar = new LanTopBar(this);
    auto* row = new QHBoxLayout(bar);
    // The bottom margin of 1 leaves the divider drawn by LanTopBar uncovered.
    row->setContentsMargins(16, 0, 16, 1);
    row->setSpacing(8);
    const QString backLabel = t1ui::t1Tr(this, QStringLiteral("رجوع"), QStringLiteral("Back"));
    auto* backButton = new t1ui::T1Button(backLabel, [this] { back(); }, t1ui::T1ButtonVariant::ghost,
                                          t1ui::T1ButtonSize::md, bar);
    backButton->setObjectName(lan_keys::back);
    backButton->setIcon(isRightToLeft() ? kBackRtl : kBackStart);
    backButton->setIconOnly(true);
    // With only an icon on the button, the label text has to reach the user through the tooltip.
    backButton->setTooltip(backLabel);
    row->addWidget(backButton);
    auto* title = posText(t1ui::t1Tr(this, QStringLiteral("الشبكة المحلية والجهاز الرئيسي"), QStringLiteral("Branch network & main device")),
                          &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, bar);
    title->setObjectName(lan_keys::title);
    title->setHeading(true);
    row->addWidget(title, 1);
    page->addWidget(bar);
}

QWidget* LanScreen::buildRoles(QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    struct Role {
        QString value;
        char16_t icon;
        QString title;
    };
    const Role roles[] = {
        {kOff, 0xE2C1, t1ui::t1Tr(this, QStringLiteral("بدون شبكة محلية"), QStringLiteral("No branch network"))}, // cloud_off
        {kMain, 0xE328, t1ui::t1Tr(this, QStringLiteral("هذا الجهاز هو الجهاز الرئيسي"), QStringLiteral("This device is the main device"))}, // router
        {kClient, 0xE157, t1ui::t1Tr(this, QStringLiteral("اتصل بجهاز رئيسي"), QStringLiteral("Connect to a main device"))}, // link
    };
    for (const Role& role : roles) {
        auto* row = new LanRoleRow(lan_keys::role(role.value), role.icon, role.title, box);
        // The tap handler runs long after this loop and its local array are gone, so it holds its
        // own copy of the value.
        const QString value = role.value;
        row->setOnTap([this, value] { choose(value); });
        column->addWidget(row);
        // Remembered so that rebuild() can move the chosen mark between the rows without making
        // them again.
        m_roles.append(row);
    }
    return box;
}

// The address and code lines start empty. rebuild() fills them at the moment the card is to be
// shown, so no address lookup runs for a device that is not a main one.
QWidget* LanScreen::buildMainCard(QWidget* parent)
{
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* card = new PosCard(inner, kGap, std::nullopt, std::nullopt, parent);
    card->setObjectName(lan_keys::mainCard);
    column->addWidget(posText(t1ui::t1Tr(this, QStringLiteral("على الأجهزة الثانية اكتب:"), QStringLiteral("On the other devices type:")),
                              &t1ui::T1Typography::label, &t1ui::T1Palette::textSecondary, inner));
    m_addressLine = selectableLine(lan_keys::addresses, inner);
    column->addWidget(m_addressLine);
    m_codeLine = selectableLine(lan_keys::code, inner);
    column->addWidget(m_codeLine);
    return card;
}

QWidget* LanScreen::buildClientFields(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(lan_keys::clientFields);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const QString hostLabel = t1ui::t1Tr(this, QStringLiteral("عنوان الجهاز الرئيسي"), QStringLiteral("Main device address"));
    m_host = new TextInput(lan_keys::host, QStringLiteral("192.168.1.20"), box);
    m_host->setLeftToRight();
    // The visible label is a separate text that labelled() places above the field, so the input
    // gets the same words as its accessible name.
    m_host->input()->setAccessibleName(hostLabel);
    column->addWidget(labelled(hostLabel, m_host, box));
    const QString codeLabel = t1ui::t1Tr(this, QStringLiteral("رمز الشبكة (6 أرقام)"), QStringLiteral("Network code (6 digits)"));
    m_code = new TextInput(lan_keys::codeField, QString(), box);
    // This limits what can be typed, but a shorter code is still possible; save() checks that
    // there are exactly six digits.
    m_code->setDigitsOnly(6);
    m_code->input()->setAccessibleName(codeLabel);
    // Submitting from the code field takes the same path as the Save button, including its checks
    // and its guard against a second run.
    m_code->setOnSubmit([this] { save(); });
    column->addWidget(labelled(codeLabel, m_code, box));
    return box;
}

QWidget* LanScreen::buildCashier(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(lan_keys::cashier);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(10);
    auto* heading = posText(t1ui::t1Tr(this, QStringLiteral("شاشة الكاشير"), QStringLiteral("Cashier screen")),
                            &t1ui::T1Typography::title, &t1ui::T1Palette::text, box);
    heading->setHeading(true);
    column->addWidget(heading);
    // The first value of each pair is what chooseCashierMode() receives and passes on to the
    // controller; the second is only shown. The value "off" here means the retail screen and has
    // nothing to do with the network role of the same spelling.
    const QList<t1ui::T1Segment> segments{
        {QStringLiteral("auto"), t1ui::t1Tr(this, QStringLiteral("تلقائي"), QStringLiteral("Automatic"))},
        {QStringLiteral("on"), t1ui::t1Tr(this, QStringLiteral("مطعم"), QStringLiteral("Restaurant"))},
        {QStringLiteral("off"), t1ui::t1Tr(this, QStringLiteral("تجزئة"), QStringLiteral("Retail"))},
    };
    m_cashierMode = new t1ui::T1Segmented(RestaurantScope::of(this).cashierMode(), segments,
                                          [this](const QVariant& value) { chooseCashierMode(value.toString()); }, 32,
                                          false, box);
    m_cashierMode->setObjectName(lan_keys::cashierMode);
    m_cashierMode->setAccessibleName(t1ui::t1Tr(this, QStringLiteral("شاشة الكاشير"), QStringLiteral("Cashier screen")));
    m_cashierMode->setSingleChoice(true);
    column->addWidget(m_cashierMode, 0, Qt::AlignLeading);
    column->addWidget(posText(t1ui::t1Tr(this, QStringLiteral("التلقائي: شاشة المطعم (الطاولات والإضافات والمطبخ) لما يكون للفرع طاولات أو محطات مطبخ."), QStringLiteral("Automatic: the restaurant screen (tables, modifiers, kitchen) when the branch has tables or kitchen stations.")),
                              &t1ui::T1Typography::caption, &t1ui::T1Palette::textMuted, box, 3));
    return box;
}

// Brings the widgets in line with the draft role and the controllers, and may run any number of
// times. It leaves the host and code fields alone, so a refresh in the middle of typing does not
// wipe what was typed.
void LanScreen::rebuild()
{
    const PosController& pos = PosScope::of(this);
    const RestaurantController& rest = RestaurantScope::of(this);
    refreshStatus();
    // The rows carry no role of their own; their names do that job. With m_role "client" only the
    // row named "lan-role-client" becomes chosen and the other two are cleared.
    for (LanRoleRow* row : std::as_const(m_roles))
        row->setChosen(row->objectName() == lan_keys::role(m_role));
    // The addresses only once the role is saved: before that this device
    // runs no hub the others could join.
    const bool mainShown = m_role == kMain && rest.lanRole() == kMain;
    if (mainShown) {
        m_addressLine->setText(addressLine());
        m_codeLine->setText(t1ui::t1TrFill(this, QStringLiteral("رمز الشبكة: {0}"), QStringLiteral("Network code: {0}"), {rest.lanCode()}));
    }
    m_mainCard->setVisible(mainShown);
    // This follows the draft alone, since the fields must be open for typing before a client role
    // can be saved.
    m_clientFields->setVisible(m_role == kClient);
    // A device may be absent, so it is tested before its mode is read; without one the cashier
    // part stays hidden.
    m_cashier->setVisible(pos.device() && pos.device()->mode == u"cashier");
    // Sets the control back to the stored mode, whatever was pressed last.
    m_cashierMode->setValue(rest.cashierMode());
}

// Turns the link state into tone, icon and text, then updates the hub error, and replaces the
// badge only when something visible has changed. The starting values of tone and icon are those of
// the off state, which sets only its text.
void LanScreen::refreshStatus()
{
    const RestaurantController& rest = RestaurantScope::of(this);
    t1ui::T1ToneName tone = t1ui::T1ToneName::mute;
    char16_t icon = 0xE2C1; // cloud_off
    QString text;
    switch (rest.lanStatus()) {
    case LanStatus::off:
        text = t1ui::t1Tr(this, QStringLiteral("بدون شبكة محلية — كل شيء عبر السحابة"), QStringLiteral("No branch network — everything through the cloud"));
        break;
    case LanStatus::connecting:
        tone = t1ui::T1ToneName::info;
        icon = 0xE627; // sync
        text = t1ui::t1Tr(this, QStringLiteral("يتصل بالجهاز الرئيسي…"), QStringLiteral("Connecting to the main device…"));
        break;
    case LanStatus::connected:
        tone = t1ui::T1ToneName::ok;
        icon = 0xE157; // link
        text = t1ui::t1Tr(this, QStringLiteral("متصل بالجهاز الرئيسي"), QStringLiteral("Connected to the main device"));
        break;
    case LanStatus::lost:
        tone = t1ui::T1ToneName::warn;
        icon = 0xE16F; // link_off
        text = t1ui::t1Tr(this, QStringLiteral("فقد الاتصال بالجهاز الرئيسي"), QStringLiteral("Lost the connection to the main device"));
        break;
    // The braces give the client count its own scope; without them later case labels would jump
    // past its initialisation.
    case LanStatus::hub: {
        tone = t1ui::T1ToneName::ok;
        icon = 0xE328; // router
        const qint64 clients = rest.hubClients();
        text = t1ui::t1TrFill(this, QStringLiteral("هذا الجهاز هو الجهاز الرئيسي · {0} أجهزة متصلة"), QStringLiteral("This is the main device · {0} devices connected"),
                              {t1ui::t1Format(this).shape(QString::number(clients))}, {QString::number(clients)});
        break;
    }
    }
    // The badge says "lost" for a hub that did not start, as for a link
    // that dropped; the line beside it says why and which setting names the
    // port.
    const std::optional<ListenFailure>& failure = rest.hubFailure();
    if (failure && rest.lanStatus() == LanStatus::lost) {
        // A failure that carries port 0 names no port, so the configured one is shown instead.
        const QString port = QString::number(failure->port ? failure->port : rest.lanPort);
        m_hubError->setMessage(
            failure->addressInUse
                ? t1ui::t1TrFill(this,
                                 QStringLiteral("ما اشتغلت شبكة المطبخ على هذا الجهاز: المنفذ {0} يستخدمه برنامج ثاني. سكّر البرنامج، أو اختر منفذًا فاضيًا في الإعداد T1_LAN_PORT على كل أجهزة الفرع، ثم احفظ مرة ثانية."),
                                 QStringLiteral("This device's kitchen hub could not start: port {0} is taken by another program. Close that program, or set T1_LAN_PORT to a free port on every device of the branch, then save again."),
                                 {port})
                : t1ui::t1TrFill(this,
                                 QStringLiteral("ما اشتغلت شبكة المطبخ على هذا الجهاز على المنفذ {0}. المنفذ يُضبط في الإعداد T1_LAN_PORT، والتفاصيل في تقرير الأخطاء."),
                                 QStringLiteral("This device's kitchen hub could not start on port {0}. The port is set by T1_LAN_PORT; the error report has the details."),
                                 {port}));
        m_hubError->show();
    } else {
        m_hubError->hide();
    }
    // Tone and text together identify a badge. The icon can stay out, because the status that
    // picks it also picks the text. A hub going from 2 to 3 clients changes the text and so gets a
    // new badge.
    const QString shown = QString::number(static_cast<int>(tone)) + u'|' + text;
    // Returning here keeps the present badge in place on repeated refreshes. The hub error is
    // handled above this line because its message can change while the badge still says the
    // connection is lost.
    if (m_badge && shown == m_badgeShown)
        return;
    m_badgeShown = shown;
    if (m_badge) {
        m_statusRow->removeWidget(m_badge);
        // deleteLater() waits for the event loop, so the old badge is hidden at once and the two
        // are not seen together.
        m_badge->hide();
        m_badge->deleteLater();
    }
    m_badge = new t1ui::T1StatusBadge(tone, icon, text, false, m_statusRow->parentWidget());
    m_badge->setObjectName(lan_keys::status);
    m_statusRow->addWidget(m_badge, 0, Qt::AlignLeading);
    // A child made under a parent that is already on screen does not appear by itself.
    m_badge->show();
}

QString LanScreen::addressLine() const
{
    QString joined = QStringLiteral("—");
    try {
        // The lookup and the join finish before the assignment, so an exception from either leaves
        // the dash in place.
        joined = m_addresses().join(t1ui::t1Tr(this, QStringLiteral("  أو  "), QStringLiteral("  or  ")));
    } catch (const std::exception&) {
        // The line says nothing rather than something wrong.
    }
    return t1ui::t1TrFill(this, QStringLiteral("العنوان: {0}"), QStringLiteral("Address: {0}"), {joined});
}

void LanScreen::back()
{
    // Only a page opened over another one closes; a device that came here
    // as its only page has nowhere to go back to.
    AppScope* scope = AppScope::maybeOf(this);
    if (scope && scope->canPop())
        scope->pop();
}

// Changes only the draft and what is visible; nothing is stored until Save. An empty role counts
// as "off". Text typed for a client stays in its hidden fields, so switching to another role and
// back loses nothing.
void LanScreen::choose(const QString& role)
{
    m_role = role.isEmpty() ? kOff : role;
    rebuild();
}

void LanScreen::save()
{
    // The flag covers the whole run, including the wait for permission, so a second press or a
    // submit from the code field cannot start a parallel save.
    if (m_saving)
        return;
    // The form as it stands at the press; later typing does not change
    // what this Save stores.
    const QString role = m_role;
    const QString host = m_host->text();
    const QString typedCode = m_code->text().trimmed();
    // Only a client depends on the typed address and code, so the other two roles skip these
    // checks.
    if (role == kClient) {
        // The anchors demand the whole text: "123456" passes, "12345" does not. Spaces around the
        // code were already trimmed above.
        static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
        if (host.trimmed().isEmpty() || !sixDigits.match(typedCode).hasMatch()) {
            showPosInfo(this, t1ui::t1Tr(this, QStringLiteral("اكتب عنوان الجهاز الرئيسي ورمز الشبكة (6 أرقام)."), QStringLiteral("Type the main device address and the 6-digit network code.")));
            return;
        }
        // The link adds its own scheme and port: an address typed with
        // either would only ever show "Connecting…".
        if (!isHostAddress(host.trimmed())) {
            showPosInfo(this, t1ui::t1Tr(this, QStringLiteral("اكتب عنوان الجهاز الرئيسي وحده، مثل 192.168.1.20، بدون منفذ أو http://."), QStringLiteral("Type the main device address alone, such as 192.168.1.20, without a port or http://.")));
            return;
        }
    }
    // Set before the coroutine starts: if it finished without ever waiting, its Idle would clear
    // the flag first, and setting it afterwards would block every later save.
    m_saving = true;
    spawn(runSave(role, host, typedCode), QStringLiteral("branch network save"));
}

// The arguments are taken by value because the coroutine goes on after save() has returned and its
// locals are gone.
QCoro::Task<void> LanScreen::runSave(QString role, QString host, QString typedCode)
{
    // Becomes null when the screen is destroyed. After each co_await it has to be tested before
    // this or a member is used again.
    QPointer<LanScreen> self(this);
    // However the save ends, the button takes presses again.
    struct Idle {
        QPointer<LanScreen> screen;
        ~Idle()
        {
            if (screen) {
                screen->m_saving = false;
                screen->m_save->setLoading(false);
            }
        }
    } idle{self};
    const bool allowed = co_await authorizeDeviceAction(this, QString::fromLatin1(kDeviceManagePermission));
    // The order counts: a screen closed during the permission request ends the run even if
    // permission was given.
    if (!self || !allowed)
        co_return;
    RestaurantController& rest = RestaurantScope::of(this);
    // A main device keeps the code it has (made when it first became main,
    // or typed in its client days); "off" forgets it.
    QString code;
    if (role == kClient)
        code = typedCode;
    else if (role == kMain)
        code = rest.lanCode();
    // Shown only once permission is given, so a refused request never puts the button into its
    // loading state.
    m_save->setLoading(true);
    const bool saved = co_await guard(this, rest.setLan(role, host, code));
    // The notice needs both: a screen that still exists to show it on, and a save that succeeded.
    if (self && saved)
        showPosInfo(self, t1ui::t1Tr(self, QStringLiteral("حُفظ إعداد الشبكة المحلية"), QStringLiteral("Branch network saved")));
}

void LanScreen::chooseCashierMode(const QString& mode)
{
    // While one request is open further choices are dropped, not queued. The flag is separate from
    // m_saving, so a network save and a mode choice do not block each other.
    if (m_askingMode)
        return;
    // Set ahead of spawn() for the same reason as in save(): the coroutine's own cleanup must come
    // after it.
    m_askingMode = true;
    spawn(runCashierMode(mode), QStringLiteral("cashier screen choice"));
}

QCoro::Task<void> LanScreen::runCashierMode(QString mode)
{
    QPointer<LanScreen> self(this);
    // Clears the flag on every exit, refusal included, so the control can ask again; a screen
    // already destroyed is left alone.
    struct Idle {
        QPointer<LanScreen> screen;
        ~Idle()
        {
            if (screen)
                screen->m_askingMode = false;
        }
    } idle{self};
    // The screen may close during this wait, which is why self is tested below before the scope is
    // looked up through this.
    const bool allowed = co_await authorizeDeviceAction(this, QString::fromLatin1(kDeviceManagePermission));
    // Refused: the control still shows the stored mode, which it never left.
    if (self && allowed)
        RestaurantScope::of(this).setCashierMode(mode);
}

} // namespace pos
