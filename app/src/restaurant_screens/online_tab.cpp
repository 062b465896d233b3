/*
 * Draws the tab that counts the waiting delivery-app orders, and drives its flashing. stateFor
 * decides whether there is a tab and what it shows, and forScreen builds one from that whose tap
 * opens the queue. The flash phase is worked out from the clock and not toggled, so OnlineFlash
 * only has to ask for a repaint on its ticks. OnlineFlash also starts one refresh of the list
 * after the screen is first shown.
 */
#include "restaurant_screens/online_tab.h"

#include "restaurant_screens/online_queue.h"
#include "restaurant_screens/rest_common.h"

#include "core/cashier_session.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "pos_controller/qt_loop_timer.h"
#include "restaurant/restaurant_controller.h"

#include "t1_ui/core/t1_format.h"
#include "t1_ui/foundation/t1_status.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace pos {

// The flash is dropped when nothing waits, here and in setState, so m_flashOn being true implies a
// count above zero.
OnlineTab::OnlineTab(int waiting, bool flashOn, std::function<void()> onTap, QWidget* parent)
    : T1PosPressable(parent)
    , m_waiting(waiting)
    , m_flashOn(flashOn && waiting > 0)
{
    setObjectName(QStringLiteral("type-online"));
    setFocusable(true);
    setOnTap(std::move(onTap));
    setMinimumHeight(48);

    m_text = new t1ui::T1Text(
        QString(), [](const QWidget* w) { return t1ui::t1Type(w).label.withWeight(QFont::DemiBold); },
        [this](const QWidget* w) {
            if (m_waiting <= 0)
                return t1ui::t1c(w).text;
            return m_flashOn ? t1ui::t1c(w).surface : t1ui::t1Status(w).warn.ink;
        },
        this);
    m_text->setObjectName(QStringLiteral("online-count"));
    // Presses on the text pass through to the tab, which holds the tap handler.
    m_text->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->addWidget(m_text, 0, Qt::AlignCenter);
    showTexts();
}

void OnlineTab::setState(int waiting, bool flashOn)
{
    // Done before the comparison; otherwise a flash requested with no orders would look like a
    // change on each call.
    flashOn = flashOn && waiting > 0;
    if (waiting == m_waiting && flashOn == m_flashOn)
        return;
    const bool countChanged = waiting != m_waiting;
    m_waiting = waiting;
    m_flashOn = flashOn;
    // Only the count alters the text and so the wanted width; a change of phase needs just the
    // repaint.
    if (countChanged) {
        showTexts();
        updateGeometry();
    }
    m_text->update();
    update();
}

void OnlineTab::showTexts()
{
    const QString shaped = t1ui::t1Format(this).shape(QString::number(m_waiting));
    setLabel(t1ui::t1TrFill(this, QStringLiteral("طلبات أونلاين بانتظار القبول: {0}"),
                            QStringLiteral("Online orders waiting: {0}"), {shaped}, {QString::number(m_waiting)}));
    m_text->setText(t1ui::t1TrFill(this, QStringLiteral("أونلاين · {0}"), QStringLiteral("Online · {0}"), {shaped},
                                   {QString::number(m_waiting)}));
}

// None means no tab at all. Seeing it takes orders.view, while deciding in the queue takes
// orders.manage.
std::optional<std::pair<int, bool>> OnlineTab::stateFor(const PosController& pos, const RestaurantController& rest)
{
    const std::optional<CashierSession>& session = pos.session();
    if (!rest.cashierRestaurant() || !session || !session->can(QStringLiteral("orders.view")))
        return std::nullopt;
    return std::pair<int, bool>(static_cast<int>(rest.pending().size()), phaseOn(pos, rest));
}

OnlineTab* OnlineTab::forScreen(QWidget* screen, PosController& pos, RestaurantController& rest, QWidget* parent)
{
    const std::optional<std::pair<int, bool>> state = stateFor(pos, rest);
    if (!state)
        return nullptr;
    // The tap handler can outlive the screen, so it checks the pointer before opening the queue
    // over it.
    QPointer<QWidget> context(screen);
    return new OnlineTab(state->first, state->second, [context] {
        if (context)
            spawn(onlineQueueSheet(context), QStringLiteral("open the delivery-app queue"));
    }, parent);
}

// Lit during even intervals: a quotient of 10 is on, 11 is off. Tabs that read the same clock
// flash together, and a rebuilt tab keeps the phase.
bool OnlineTab::phaseOn(const PosController& pos, const RestaurantController& rest)
{
    return rest.pendingFlash() && (pos.now().toMSecsSinceEpoch() / OnlineFlash::kIntervalMs) % 2 == 0;
}

QSize OnlineTab::sizeHint() const
{
    // The 32 is the row's two side margins of 16: a text 50 wide gives 82 and is raised to 96, one
    // of 80 gives 112.
    return {std::max(96, m_text->sizeHint().width() + 32), 48};
}

void OnlineTab::paintContent(QPainter& p, const t1ui::T1PressState& state)
{
    p.setRenderHint(QPainter::Antialiasing);
    const t1ui::T1Palette pal = t1ui::t1c(this);
    const t1ui::T1Tone warn = t1ui::t1Status(this).warn;
    QColor bg = pal.surface;
    QColor border = pal.border;
    // Waiting orders take precedence, so pressed and hovered change the background only at a count
    // of zero.
    if (m_waiting > 0) {
        bg = m_flashOn ? warn.ink : warn.soft;
        border = m_flashOn ? warn.ink : warn.border;
    } else if (state.pressed) {
        bg = pal.surfaceSunken;
    } else if (state.hovered) {
        bg = pal.surfaceHover;
    }
    QPainterPath path;
    // The half-pixel inset keeps the one-pixel border inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    p.fillPath(path, bg);
    p.setPen(QPen(border, 1));
    p.drawPath(path);
}

OnlineFlash::OnlineFlash(QWidget* screen, std::function<void()> repaint, std::unique_ptr<LoopTimer> timer)
    : QObject(screen)
    , m_screen(screen)
    , m_rest(&RestaurantScope::of(screen))
    , m_repaint(std::move(repaint))
    , m_timer(timer ? std::move(timer) : std::make_unique<QtLoopTimer>())
{
    m_timer->start(kIntervalMs, [this] { tick(); });
    screen->installEventFilter(this);
    // A screen that is already visible may send no further Show event, so its first frame is
    // started directly.
    if (screen->isVisible())
        firstFrame();
}

OnlineFlash::~OnlineFlash()
{
    m_timer->stop();
}

bool OnlineFlash::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_screen && event->type() == QEvent::Show && !m_framed)
        firstFrame();
    // The event is only observed and goes on to the screen as usual.
    return QObject::eventFilter(watched, event);
}

void OnlineFlash::firstFrame()
{
    // Set before the queued call, so hiding and showing the screen again does not start a second
    // refresh.
    m_framed = true;
    // The turn after the show, once the screen has painted.
    QTimer::singleShot(0, this, [this] {
        if (m_screen && m_rest)
            spawn(m_rest->refreshPending(true), QStringLiteral("refresh the delivery-app orders"));
    });
}

void OnlineFlash::tick()
{
    // A hidden screen is not repainted; the timer keeps running and takes effect again once it is
    // shown.
    if (!m_screen || !m_rest || !m_screen->isVisible())
        return;
    if (m_rest->pendingFlashUntil())
        m_repaint();
}

} // namespace pos
