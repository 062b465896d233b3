/*
 * Shows a decimal amount behind a riyal sign and keeps its spoken name in step. The raw text is
 * stored and formatted anew on each use, so a change of digits, locale or theme needs only
 * refresh(). signRect() and textRect() hold the layout for both sizeHint() and paintEvent(), so
 * what is measured is what is drawn.
 */
#include "t1_ui/foundation/t1_amount.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_sar_symbol.h"
#include "t1_ui/foundation/t1_theme.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_scope.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace t1ui {

T1Amount::T1Amount(const QString& amount, std::optional<T1TextStyle> style, int decimals, QWidget* parent)
    : QWidget(parent)
    , m_style(std::move(style))
    , m_decimals(decimals)
{
    setLayoutDirection(Qt::LeftToRight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    T1A11y::set(this, QAccessible::StaticText, QString());
    setAmount(amount);
}

void T1Amount::setAmount(const QString& amount)
{
    // The result is dropped; the call is there to throw. As it runs before the assignment, a
    // refused amount leaves the old one in place.
    formatDecimalString(amount, true, m_decimals); // refuse a malformed amount before keeping it
    m_amount = amount;
    refresh();
}

void T1Amount::setTextStyle(std::optional<T1TextStyle> style)
{
    m_style = std::move(style);
    refresh();
}

QString T1Amount::text() const
{
    return t1Format(this).decimal(m_amount, m_decimals);
}

T1TextStyle T1Amount::effectiveStyle() const
{
    T1TextStyle base = m_style.value_or(t1Type(this).body);
    T1TextStyle s = T1Typography::numeric(base);
    if (s.size <= 0)
        s.size = 14;
    if (!s.color.isValid())
        s.color = t1c(this).text;
    return s;
}

QRectF T1Amount::signRect() const
{
    const T1TextStyle s = effectiveStyle();
    const qreal h = 0.82 * s.size;
    // The line is at least as high as the sign, which is centred in it: at size 14 the sign is
    // 11.48 high, and in a line of 20 it starts at 4.26.
    const qreal lineH = std::max(QFontMetricsF(s.font()).height(), h);
    return QRectF(0, (lineH - h) / 2, T1SarSymbol::widthFor(h), h);
}

QRectF T1Amount::textRect() const
{
    const T1TextStyle s = effectiveStyle();
    const QFontMetricsF fm(s.font());
    // The text starts after the sign and a gap that grows with the font, 3.92 at size 14.
    const qreal x = signRect().right() + 0.28 * s.size;
    return QRectF(x, 0, fm.horizontalAdvance(text()), std::max(fm.height(), 0.82 * s.size));
}

QSize T1Amount::sizeHint() const
{
    const QRectF t = textRect();
    // Rounded up, as a lost fraction would cut the last digit.
    return QSize(int(std::ceil(t.right())), int(std::ceil(t.height())));
}

void T1Amount::paintEvent(QPaintEvent*)
{
    const T1TextStyle s = effectiveStyle();
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    T1SarSymbol::paint(p, signRect(), s.color);
    p.setFont(s.font());
    p.setPen(s.color);
    p.setLayoutDirection(Qt::LeftToRight);
    p.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextForceLeftToRight, text());
}

bool T1Amount::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    // Qt sends ParentChange only to the widget that is moved, not to its descendants, so a move of
    // an ancestor is picked up at the next show.
    case QEvent::Show:
        followScope();
        refresh();
        break;
    case QEvent::LocaleChange:
    case QEvent::FontChange:
    case QEvent::PaletteChange:
        refresh();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void T1Amount::followScope()
{
    T1Scope* scope = T1Scope::maybeOf(this);
    if (scope == m_scope)
        return;
    // Without this, a scope left behind would go on refreshing the amount.
    if (m_scope)
        disconnect(m_scope, nullptr, this, nullptr);
    m_scope = scope;
    if (m_scope)
        connect(m_scope, &T1Scope::digitsChanged, this, &T1Amount::refresh);
    if (T1Theme* theme = T1Theme::of(this))
        connect(theme, &T1Theme::changed, this, &T1Amount::refresh, Qt::UniqueConnection);
}

void T1Amount::refresh()
{
    T1A11y::setName(this, t1TrFill(this, QStringLiteral("{0} ريال سعودي"), QStringLiteral("{0} Saudi riyals"), {text()}));
    // The widget's fixed size policy follows sizeHint(), which depends on the text, so the layout
    // has to ask again.
    updateGeometry();
    update();
}

} // namespace t1ui
