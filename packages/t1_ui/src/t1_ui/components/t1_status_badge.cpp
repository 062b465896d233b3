/*
 * Draws status pills, either as a widget or straight into another widget's painter. The widget's
 * own sizeHint and paintEvent go through the same static measure and paint, so both uses look
 * alike. Spec badges keep two labels and choose one on each call to label(), so a locale change
 * has to rename, remeasure and repaint them.
 */
#include "t1_ui/components/t1_status_badge.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace t1ui {

// The static is built on the first call and lives until program exit, so the returned reference
// can be kept.
const T1StatusSpec& T1StatusSpec::inStock()
{
    static const T1StatusSpec s{T1ToneName::ok, 0xE1A1, QStringLiteral("متوفر"), QStringLiteral("In stock")};
    return s;
}

const T1StatusSpec& T1StatusSpec::out()
{
    static const T1StatusSpec s{T1ToneName::bad, 0xE928, QStringLiteral("نفد"), QStringLiteral("Out of stock")};
    return s;
}

T1StatusBadge::T1StatusBadge(T1ToneName tone, char16_t icon, const QString& label, bool compact, QWidget* parent)
    : QWidget(parent)
    , m_tone(tone)
    , m_icon(icon)
    , m_label(label)
    , m_compact(compact)
{
    T1A11y::set(this, QAccessible::StaticText, label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

T1StatusBadge* T1StatusBadge::spec(const T1StatusSpec& spec, QWidget* parent)
{
    auto* b = new T1StatusBadge(spec.tone, spec.icon, QString(), true, parent);
    b->m_labelAr = spec.labelAr;
    b->m_labelEn = spec.labelEn;
    // The constructor set an empty name, as the two labels were not there yet; label() can choose
    // one now.
    T1A11y::setName(b, b->label());
    return b;
}

T1StatusBadge* T1StatusBadge::stock(T1StockStatus status, QWidget* parent)
{
    switch (status) {
    case T1StockStatus::inStock:
        return spec(T1StatusSpec::inStock(), parent);
    case T1StockStatus::out:
        return spec(T1StatusSpec::out(), parent);
    // Has no badge, so callers must be ready for null.
    case T1StockStatus::low:
        break;
    }
    return nullptr;
}

QString T1StatusBadge::label() const
{
    // The fixed label is used only if both translated ones are empty.
    return m_labelAr.isEmpty() && m_labelEn.isEmpty() ? m_label : t1Tr(this, m_labelAr, m_labelEn);
}

namespace {

QFont badgeFont(const QWidget* context, bool compact)
{
    return T1Paint::font(t1Type(context).caption, compact ? 11.5 : 12, 500);
}

} // namespace

QSizeF T1StatusBadge::measure(const QWidget* context, const QString& label, bool compact)
{
    const qreal icon = compact ? 14 : 15;
    // Lead margin, icon, gap, text and trailing margin, rounded up: a 30 wide text in a compact
    // badge gives 7 + 14 + 4 + 30 + 9 = 64. paint uses the same numbers, so change both together.
    return QSizeF(std::ceil(7 + icon + 4 + T1Paint::width(label, badgeFont(context, compact)) + 9), compact ? 22 : 24);
}

void T1StatusBadge::paint(QPainter& p, const QWidget* context, const QPointF& topLeft, T1ToneName toneName,
                          char16_t glyph, const QString& label, bool compact)
{
    const T1Tone tone = t1Status(context).tone(toneName);
    const qreal icon = compact ? 14 : 15;
    const QRectF r(topLeft, measure(context, label, compact));
    T1Paint::pill(p, r, tone.soft, tone.border, 1);
    const bool rtl = context->layoutDirection() == Qt::RightToLeft;
    // Right to left, the icon moves to the right edge and the 9 pixel margin to the left. The
    // direction is taken from context, not from the painter.
    const QRectF iconBox(rtl ? r.right() - 7 - icon : r.left() + 7, r.top(), icon, r.height());
    T1Paint::icon(p, iconBox, glyph, icon, tone.ink);
    // Takes measure's sum apart again; what the rounding added goes to the text.
    const qreal textW = r.width() - 7 - icon - 4 - 9;
    const QRectF textBox(rtl ? r.left() + 9 : iconBox.right() + 4, r.top(), textW, r.height());
    T1Paint::line(p, textBox, label, badgeFont(context, compact), tone.ink, int(Qt::AlignLeading | Qt::AlignVCenter));
}

QSize T1StatusBadge::sizeHint() const
{
    return measure(this, label(), m_compact).toSize();
}

void T1StatusBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    p.setRenderHint(QPainter::Antialiasing);
    paint(p, this, QPointF(0, 0), m_tone, m_icon, label(), m_compact);
}

void T1StatusBadge::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A new parent may bring another inherited locale, so it is handled like a locale change.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange) {
        T1A11y::setName(this, label());
        updateGeometry();
        update();
    }
}

} // namespace t1ui
