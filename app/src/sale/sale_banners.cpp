/*
 * Turns the till controller's state into a column of coloured status bands. bannersFor tests each
 * condition on its own and returns plain SaleBanner values in display order; rebuild compares
 * those with the bands on screen and replaces the widgets only when something differs. It runs
 * once at construction, then on each controller change, digit-shape change and locale change.
 * Texts are worded while the values are built, so a language switch shows up as a difference like
 * any other. A band with an action text opens the status route when tapped; the others are display
 * only.
 */
#include "sale/sale_banners.h"

#include "pos_controller/pos_controller.h"
#include "router/pos_router.h"
#include "ui/common/app_scope.h"
#include "ui/common/pos_labels.h"
#include "ui/common/pos_scope.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/states/t1_connection_bar.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_scope.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>

namespace pos {

namespace {

constexpr char16_t kClockIcon = 0xE8B5; // schedule
constexpr char16_t kOfflineIcon = 0xE2C1; // cloud_off
constexpr char16_t kDeadlineIcon = 0xE002; // warning
constexpr char16_t kSignInIcon = 0xE7FD; // person
constexpr char16_t kRejectedIcon = 0xE000; // error

// Ages are divided by this as integers, so part hours are dropped: 3,599,999 ms counts as 0 hours
// and 7,200,000 ms as 2.
constexpr qint64 kHourMs = 3'600'000;

// The tone's glyph, painted in the tone's ink.
class BandIcon : public QWidget {
public:
    BandIcon(char16_t glyph, t1ui::T1ToneName tone, QWidget* parent)
        : QWidget(parent)
        , m_glyph(glyph)
        , m_tone(tone)
    {
        // The widget is exactly as large as the 20-pixel glyph painted into it.
        setFixedSize(20, 20);
        // Presses pass through to the band underneath, which is the widget that handles the tap.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The tone is looked up at every paint, so a change of the status colours needs only a
        // repaint.
        t1ui::T1Paint::icon(p, QRectF(rect()), m_glyph, 20, t1ui::t1Status(this).tone(m_tone).ink);
    }

private:
    char16_t m_glyph;
    t1ui::T1ToneName m_tone;
};

// Before the first sync there is no time to show, so the sentence stops after the waiting count.
// With one, the count is followed by the clock label of the last sync.
QString offlineText(const QWidget* context, const PosController& controller)
{
    const QString count = t1ui::t1OperationsCount(context, controller.outboxCount(OutboxStatus::pending));
    if (!controller.lastSync())
        return t1ui::t1Tr(context, QStringLiteral("%1 بانتظار المزامنة.").arg(count),
                          QStringLiteral("%1 waiting to sync.").arg(count));
    const QString time = clockLabel(context, *controller.lastSync());
    // Both values go in through one arg call, which fills %1 and %2 in a single pass, so neither
    // text is searched for placeholders again.
    return t1ui::t1Tr(context, QStringLiteral("%1 بانتظار المزامنة. آخر مزامنة %2.").arg(count, time),
                      QStringLiteral("%1 waiting to sync. Last sync %2.").arg(count, time));
}

// The level picks the key, the tone and the wording, while hours only supplies numbers. For level
// 20 and 21 hours the key is banner-offline-20, the tone is bad, the title says 21 hours and the
// text says 24 - 21 = 3 h left. From level 23 on the text has no remaining number, so the
// subtraction is not made there.
SaleBanner deadlineBanner(const QWidget* context, int level, qint64 hours)
{
    SaleBanner band;
    band.key = QStringLiteral("banner-offline-") + QString::number(level);
    band.tone = level < 20 ? t1ui::T1ToneName::warn : t1ui::T1ToneName::bad;
    band.icon = kDeadlineIcon;
    const QString h = QString::number(hours);
    band.title = t1ui::t1Tr(context, QStringLiteral("فواتير لم تصل منذ %1 ساعة").arg(h),
                            QStringLiteral("Receipts not sent for %1 hours").arg(h));
    if (level < 23) {
        const QString r = QString::number(24 - hours);
        band.text = t1ui::t1Tr(
            context, QStringLiteral("مهلة الإبلاغ لهيئة الزكاة 24 ساعة — بقي %1 ساعة. اتصل بالإنترنت لتصل الفواتير.").arg(r),
            QStringLiteral("ZATCA reporting is due within 24 hours — %1 h left. Connect so the receipts are sent.").arg(r));
    } else {
        band.text = t1ui::t1Tr(context,
                               QStringLiteral("بقي أقل من ساعة على مهلة الإبلاغ لهيئة الزكاة (24 ساعة). اتصل بالإنترنت الآن وزامن."),
                               QStringLiteral("Less than an hour is left of the 24-hour ZATCA reporting window. Connect now and sync."));
    }
    band.action = t1ui::t1Tr(context, QStringLiteral("حالة الجهاز"), QStringLiteral("Device status"));
    return band;
}

QString signInText(const QWidget* context, const PosController& controller)
{
    // Staff-list order; ids the list does not know, and members without a
    // name, add nothing.
    QStringList names;
    for (const StaffMember& member : controller.staff()) {
        // The name is trimmed only to test for blankness; it is listed as stored.
        if (controller.needsSignIn().contains(member.id) && !member.name.trimmed().isEmpty())
            names << member.name;
    }
    // Arabic text needs its own comma between the names.
    const QString joined = names.join(t1ui::t1IsAr(context) ? QStringLiteral("، ") : QStringLiteral(", "));
    return t1ui::t1Tr(context, QStringLiteral("عمليات %1 تنتظر دخوله برمزه وهو متصل لترسل باسمه.").arg(joined),
                      QStringLiteral("Operations of %1 wait for them to sign in online so they are sent under their name.")
                          .arg(joined));
}

} // namespace

SaleBannerBand::SaleBannerBand(const SaleBanner& banner, QWidget* parent)
    : t1ui::T1PosPressable(parent)
    , m_banner(banner)
{
    setObjectName(banner.key);
    setLabel(banner.title + QStringLiteral(" — ") + banner.text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    const t1ui::T1ToneName tone = banner.tone;
    // The tone is captured by value and the colour is resolved for the widget passed in, so the
    // function does not depend on the banner argument after the constructor has returned.
    const auto ink = [tone](const QWidget* w) { return t1ui::t1Status(w).tone(tone).ink; };
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);

    row->addWidget(new BandIcon(banner.icon, tone, this), 0, Qt::AlignTop);

    auto* title = new t1ui::T1Text(
        banner.title, [](const QWidget* w) { return t1ui::t1Type(w).label.withWeight(700); }, ink, this);
    title->setObjectName(QStringLiteral("banner-title"));
    // A long title wraps rather than squeezing the text on a narrow screen.
    title->setMaxLines(2);
    title->setMaxTextWidth(240);
    // Title, text, action and icon all let the mouse through, so a press anywhere on the row
    // reaches the band itself.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(title, 0, Qt::AlignTop);

    auto* text = new t1ui::T1Text(banner.text, [](const QWidget* w) { return t1ui::t1Type(w).bodySm; }, ink, this);
    text->setObjectName(QStringLiteral("banner-text"));
    text->setMaxLines(6);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The only stretch in the row is here, so the text takes the width that the icon, title and
    // action leave.
    row->addWidget(text, 1, Qt::AlignTop);

    // Without an action text the band gets neither focus nor a tap handler. With one, the whole
    // band is the target, not just the underlined words.
    if (!banner.action.isEmpty()) {
        auto* action = new t1ui::T1Text(
            banner.action, [](const QWidget* w) { return t1ui::t1Type(w).label.withWeight(600); }, ink, this);
        action->setObjectName(QStringLiteral("banner-action"));
        action->setUnderline(true);
        action->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(action, 0, Qt::AlignTop);
        setFocusable(true);
        setOnTap([this] {
            // The scope is looked up at the moment of the tap; without one the tap does nothing.
            if (AppScope* scope = AppScope::maybeOf(this))
                scope->push(QString::fromUtf16(routes::status));
        });
    }
    // Bands in the bad tone are marked live for accessibility: the blocked clock, refused
    // operations and the deadline from level 20 up. The warn and info bands are not.
    if (tone == t1ui::T1ToneName::bad)
        t1ui::T1A11y::setLive(this, true);
}

void SaleBannerBand::paintContent(QPainter& p, const t1ui::T1PressState& state)
{
    const t1ui::T1Tone tone = t1ui::t1Status(this).tone(m_banner.tone);
    // While pressed, the band is filled with the tone's border colour in place of the soft one.
    p.fillRect(rect(), transition(0, state.pressed ? tone.border : tone.soft));
}

SaleBanners::SaleBanners(QWidget* parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("sale-banners"));
    // The stack never grows beyond its size hint vertically, and with zero margins an empty column
    // asks for no height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    connect(&PosScope::of(this), &PosController::changed, this, &SaleBanners::rebuild);
    // Counts and times are written in the user's digit shapes.
    if (t1ui::T1Scope* scope = t1ui::T1Scope::maybeOf(this))
        connect(scope, &t1ui::T1Scope::digitsChanged, this, &SaleBanners::rebuild);
    rebuild();
}

// Conditions are independent, so several bands can stand together. With a clock problem, no
// connection and warning level 20 the list is banner-clock, banner-offline, banner-offline-20. The
// order of the append calls is the display order.
QList<SaleBanner> SaleBanners::bannersFor(const QWidget* context, PosController& controller)
{
    auto tr = [context](const QString& ar, const QString& en) { return t1ui::t1Tr(context, ar, en); };
    QList<SaleBanner> out;

    const ClockVerdict& verdict = controller.clockVerdict();
    if (verdict.problem() != ClockProblem::none) {
        out.append({QStringLiteral("banner-clock"), t1ui::T1ToneName::bad, kClockIcon,
                    tr(QStringLiteral("البيع متوقف"), QStringLiteral("Selling is blocked")),
                    verdict.message(t1ui::t1IsAr(context)), QString()});
    }

    if (!controller.online()) {
        out.append({QStringLiteral("banner-offline"), t1ui::T1ToneName::warn, kOfflineIcon,
                    tr(QStringLiteral("بدون إنترنت — الفواتير تُحفظ وتُرسل تلقائيًا"),
                       QStringLiteral("Offline — receipts are saved and sent automatically")),
                    offlineText(context, controller), QString()});
    }

    // Tested apart from the connection, so the deadline band can show while the till is online.
    // Level 0 gives no band, and a missing age counts as 0 hours.
    const int level = controller.offlineWarningLevel();
    if (level > 0)
        out.append(deadlineBanner(context, level, controller.oldestPendingAgeMs().value_or(0) / kHourMs));

    if (!controller.needsSignIn().isEmpty()) {
        out.append({QStringLiteral("banner-login"), t1ui::T1ToneName::info, kSignInIcon,
                    tr(QStringLiteral("تحتاج دخول"), QStringLiteral("Sign-in needed")), signInText(context, controller),
                    QString()});
    }

    const int rejected = controller.outboxCount(OutboxStatus::rejected);
    if (rejected > 0) {
        const QString n = t1ui::t1Format(context).number(std::int64_t(rejected));
        out.append({QStringLiteral("banner-rejected"), t1ui::T1ToneName::bad, kRejectedIcon,
                    tr(QStringLiteral("%1 مرفوضة").arg(n), QStringLiteral("%1 rejected").arg(n)),
                    tr(QStringLiteral("رفضها الخادم — افتح حالة الجهاز لمعرفة السبب وإصلاحها."),
                       QStringLiteral("The server refused them — open device status to see why and fix them.")),
                    tr(QStringLiteral("افتح"), QStringLiteral("Open"))});
    }
    return out;
}

void SaleBanners::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The texts are in the UI language.
    if (event->type() == QEvent::LocaleChange)
        rebuild();
}

// Reads the layout rather than the child widgets, so bands that rebuild has taken out but the
// event loop has not yet deleted are not counted.
QList<SaleBannerBand*> SaleBanners::bands() const
{
    QList<SaleBannerBand*> out;
    for (int i = 0; i < m_column->count(); ++i) {
        if (auto* band = qobject_cast<SaleBannerBand*>(m_column->itemAt(i)->widget()))
            out.append(band);
    }
    return out;
}

void SaleBanners::rebuild()
{
    const QList<SaleBanner> wanted = bannersFor(this, PosScope::of(this));
    QList<SaleBanner> shown;
    for (const SaleBannerBand* band : bands())
        shown.append(band->banner());
    // The comparison covers every field. Controller changes that do not affect the bands therefore
    // keep the same widgets, along with their focus and press state.
    if (shown == wanted)
        return;
    // A band may be the one whose tap led here: the old ones lose their key
    // at once and are deleted from the event loop.
    for (SaleBannerBand* band : bands()) {
        // bands() returned a list of its own, so taking items out of the layout does not disturb
        // this loop.
        m_column->removeWidget(band);
        band->setObjectName(QString());
        band->hide();
        band->deleteLater();
    }
    for (const SaleBanner& banner : wanted) {
        auto* band = new SaleBannerBand(banner, this);
        m_column->addWidget(band);
        // A widget made while its parent is already visible starts hidden, so each band is shown
        // explicitly.
        band->show();
    }
    updateGeometry();
}

} // namespace pos
