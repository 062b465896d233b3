/*
 * Shows the connection state as a coloured pill and opens the status route when tapped. Each
 * controller change runs sync(), which takes a fresh text, icon and tone from lookFor() and stores
 * them in m_look. sizeHint() and paintContent() both work from that stored look and do not ask the
 * controller, so the measured width and the drawn text stay in step.
 */
#include "ui/top_bar/connection_pill.h"

#include "pos_controller/pos_controller.h"
#include "router/pos_router.h"
#include "ui/common/app_scope.h"
#include "ui/common/pos_scope.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QPainter>

namespace pos {

ConnectionPill::ConnectionPill(QWidget* parent)
    : t1ui::T1PosPressable(parent)
{
    setObjectName(QStringLiteral("connection-pill"));
    setFocusable(true);
    setOnTap([this] {
        // The scope is looked up at tap time; without one the tap does nothing.
        if (AppScope* scope = AppScope::maybeOf(this))
            scope->push(QString::fromUtf16(routes::status));
    });
    connect(&PosScope::of(this), &PosController::changed, this, &ConnectionPill::sync);
    sync();
}

ConnectionPill::Look ConnectionPill::lookFor(const QWidget* context, const PosController& controller)
{
    auto tr = [context](const QString& ar, const QString& en) { return t1ui::t1Tr(context, ar, en); };
    const t1ui::T1Format format = t1ui::t1Format(context);
    const int pending = controller.outboxCount(OutboxStatus::pending);
    const int rejected = controller.outboxCount(OutboxStatus::rejected);
    // The order of the checks is the priority, since the first match returns. A clock problem
    // hides every other state, even being offline.
    if (controller.clockVerdict().problem() != ClockProblem::none)
        return {tr(QStringLiteral("ساعة الجهاز غير صحيحة"), QStringLiteral("Device clock is wrong")), 0xE8B5,
                t1ui::T1ToneName::bad};
    // Needs a sync under way and something pending: online with 3 pending but no sync running
    // falls through to the rejected or plain online look.
    if (controller.online() && controller.syncing() && pending > 0) {
        const QString n = format.number(std::int64_t(pending));
        return {tr(QStringLiteral("يتم المزامنة… ") + n, QStringLiteral("Syncing… ") + n), 0xE627,
                t1ui::T1ToneName::info};
    }
    if (controller.online() && rejected >= 1) {
        const QString r = format.number(std::int64_t(rejected));
        return {tr(QStringLiteral("متصل · ") + r + QStringLiteral(" مرفوضة"),
                   QStringLiteral("Online · ") + r + QStringLiteral(" rejected")),
                0xE000, t1ui::T1ToneName::bad};
    }
    if (controller.online())
        return {tr(QStringLiteral("متصل"), QStringLiteral("Online")), 0xE2BF, t1ui::T1ToneName::ok};
    // From here on the till is offline. Leaving the tone empty makes paintContent() keep the
    // inverse colours.
    if (pending != 0) {
        const QString n = format.number(std::int64_t(pending));
        return {tr(QStringLiteral("غير متصل · ") + n + QStringLiteral(" معلقة"),
                   QStringLiteral("Offline · ") + n + QStringLiteral(" pending")),
                0xE2C1, std::nullopt};
    }
    return {tr(QStringLiteral("غير متصل"), QStringLiteral("Offline")), 0xE2C1, std::nullopt};
}

void ConnectionPill::sync()
{
    m_look = lookFor(this, PosScope::read(this));
    setLabel(m_look.text);
    t1ui::T1A11y::setLive(this, true);
    // A new text can change the width, so the layout has to ask sizeHint() again; update() alone
    // would repaint at the old size.
    updateGeometry();
    update();
}

QSize ConnectionPill::sizeHint() const
{
    const QFont font = t1ui::T1Paint::font(t1ui::t1Type(this).label);
    // Padding 12, icon 18, gap 6, text, padding 12, and 1 more for the fraction that int drops: a
    // text 60.4 wide gives 109, which leaves 61 for it after the 48 fixed pixels.
    return {int(12 + 18 + 6 + t1ui::T1Paint::width(m_look.text, font) + 12 + 1), 48};
}

void ConnectionPill::paintContent(QPainter& p, const t1ui::T1PressState&)
{
    const t1ui::T1Palette c = t1ui::t1c(this);
    QColor fill = c.inverseSurface;
    QColor ink = c.onInverse;
    if (m_look.tone) {
        const t1ui::T1Tone tone = t1ui::t1Status(this).tone(*m_look.tone);
        fill = tone.soft;
        ink = tone.ink;
    }
    const QRectF r = QRectF(rect()).adjusted(0, 4, 0, -4);
    t1ui::T1Paint::pill(p, r, fill);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF icon = rtl ? QRectF(r.right() - 12 - 18, r.top(), 18, r.height()) : QRectF(r.left() + 12, r.top(), 18, r.height());
    t1ui::T1Paint::icon(p, icon, m_look.icon, 18, ink);
    p.setLayoutDirection(layoutDirection());
    // 36 is the icon side of sizeHint(), 12 + 18 + 6, taken off the right in a right-to-left
    // layout and off the left otherwise, which keeps the text clear of the icon.
    const QRectF text = rtl ? r.adjusted(12, 0, -36, 0) : r.adjusted(36, 0, -12, 0);
    t1ui::T1Paint::line(p, text, m_look.text, t1ui::T1Paint::font(t1ui::t1Type(this).label), ink,
                        Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace pos
