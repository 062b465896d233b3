/*
 * Draws and handles one selectable language row. The constructor fixes the name, the note and the
 * selected state, and gives the same state to the accessibility layer; paintContent() then draws
 * from these and from the press state. Left-to-right and right-to-left layouts share one painting
 * path, with the rectangles mirrored by hand.
 */
#include "screens/language_row.h"

#include "t1_ui/core/t1_locales.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QPainter>

namespace pos {

namespace {

constexpr int kMinHeight = 56;
constexpr qreal kRadio = 20;

} // namespace

LanguageRow::LanguageRow(const QString& locale, bool selected, std::function<void()> onChoose, QWidget* parent)
    : T1PosPressable(parent)
    , m_locale(locale)
    , m_name(t1ui::T1Locales::nativeName(locale))
{
    setObjectName(QStringLiteral("lang-") + locale);
    if (locale != u"ar" && locale != u"en")
        m_note = t1ui::t1Tr(parent, QStringLiteral("ترجمة أولية — بانتظار مراجعة"),
                            QStringLiteral("First translation — review pending"));
    setLabel(m_name);
    setAccessibleDescription(m_note);
    setSelected(selected);
    // One language among the rows: a radio button, checked when chosen.
    t1ui::T1A11y::set(this, QAccessible::RadioButton, m_name);
    t1ui::T1A11y::setChecked(this, true, selected);
    setFocusable(true);
    // The selected state is read at the time of the tap, not captured at construction. An empty
    // onChoose is allowed and makes the tap do nothing.
    setOnTap([this, onChoose = std::move(onChoose)] {
        if (!isSelected() && onChoose)
            onChoose();
    });
    setMinimumHeight(kMinHeight);
    // The fixed vertical policy takes its height from sizeHint(), so a layout gives extra room to
    // the width alone.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize LanguageRow::sizeHint() const
{
    return {320, kMinHeight};
}

QSize LanguageRow::minimumSizeHint() const
{
    return {160, kMinHeight};
}

void LanguageRow::paintContent(QPainter& p, const t1ui::T1PressState& state)
{
    p.setRenderHint(QPainter::Antialiasing);
    const t1ui::T1Palette c = t1ui::t1c(this);
    const t1ui::T1Typography type = t1ui::t1Type(this);
    const QRectF area = QRectF(rect()).adjusted(12, 0, -12, 0);
    t1ui::T1Paint::box(p, QRectF(rect()), 12,
                       isSelected() ? c.selected : (state.hovered || state.pressed ? c.surfaceHover : c.surface),
                       isSelected() ? c.accent : c.border, 1);
    const bool rtl = isRightToLeft();
    // In a row 320 wide, area runs from 12 to 308, so the mark starts at 12, or at 288 when
    // right-to-left.
    const qreal radioX = rtl ? area.right() - kRadio : area.left();
    const QRectF radio(radioX, area.center().y() - kRadio / 2, kRadio, kRadio);
    p.setPen(QPen(isSelected() ? c.accent : c.borderStrong, 2));
    p.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the outline, so the inset of 1 keeps the ring inside its
    // 20-unit square. The inset of 5 below gives a dot 10 across.
    p.drawEllipse(radio.adjusted(1, 1, -1, -1));
    if (isSelected()) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.accent);
        p.drawEllipse(radio.adjusted(5, 5, -5, -5));
    }
    p.setLayoutDirection(layoutDirection());
    const QFont nameFont = t1ui::T1Paint::font(type.body);
    const QFont noteFont = t1ui::T1Paint::font(type.caption);
    // The note gets at most half the area, so a long one cannot squeeze out the name. With an area
    // of 296 and a note measuring 100, it takes 102, and the name keeps 296 - 32 - 102 = 162 in
    // either direction.
    const qreal noteWidth = m_note.isEmpty() ? 0 : qMin(area.width() / 2, t1ui::T1Paint::width(m_note, noteFont) + 2);
    const qreal textStart = kRadio + 12;
    QRectF nameRect = area.adjusted(rtl ? noteWidth : textStart, 0, rtl ? -textStart : -noteWidth, 0);
    t1ui::T1Paint::line(p, nameRect, m_name, nameFont, c.text, Qt::AlignLeft | Qt::AlignVCenter);
    if (!m_note.isEmpty()) {
        const QRectF noteRect = rtl ? QRectF(area.left(), area.top(), noteWidth, area.height())
                                    : QRectF(area.right() - noteWidth, area.top(), noteWidth, area.height());
        t1ui::T1Paint::line(p, noteRect, m_note, noteFont, c.textMuted, Qt::AlignRight | Qt::AlignVCenter);
    }
    // The ring comes last so that the background and text do not paint over it.
    if (state.focused)
        t1ui::T1Paint::focusRing(p, QRectF(rect()), 12, t1ui::t1(this));
}

} // namespace pos
