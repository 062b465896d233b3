/*
 * Shows a chip for everything and one for each category, in a row or column that scrolls. entries
 * turns the arguments into a list, build creates a chip for each entry, and sync fills in
 * selection, tap action, spoken label and size. The painters look up their entry by index at each
 * paint, so new arguments of the same shape need only sync. Sizes are computed in sync and drawn
 * in the painter with the same fonts and paddings, so a change in one has to be made in the other.
 */
#include "t1_ui/pos/t1_category_bar.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_keys.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace t1ui {

namespace {

// Old parts leave later, not now: the rebuild may run inside one of their own
// click handlers (a caller that rebuilds from its callback).
template <class T>
void retire(QList<T*>& parts)
{
    for (T* w : std::as_const(parts)) {
        // A widget without a parent is a window of its own, so the chip is hidden before it is
        // detached.
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    }
    parts.clear();
}

} // namespace

namespace {

constexpr int kGap = 8;

// Count badge: a pill at least 22 x 20.
QSizeF badgeSize(const QString& n, const QFont& f)
{
    // The text gets 6 on each side: a number 8 wide would need 20 and is held at 22, one 24 wide
    // gives 36.
    return QSizeF(std::max<qreal>(22, T1Paint::width(n, f) + 12), 20);
}

} // namespace

T1CategoryBar::T1CategoryBar(const T1CategoryBarArgs& args, QWidget* parent)
    : QScrollArea(parent)
    , m_args(args)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    T1A11y::set(this, QAccessible::Grouping, QString());
    m_inner = new QWidget;
    m_inner->setAutoFillBackground(false);
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, m_inner);
    m_layout->setSpacing(kGap);
    setWidget(m_inner);
    m_inner->setAutoFillBackground(false); // setWidget turned it on; the bar sits on its parent
    build();
}

void T1CategoryBar::setArgs(const T1CategoryBarArgs& args)
{
    // Compared before m_args is overwritten. Reusing the chips spares their widgets, so one that
    // has the keyboard focus keeps it.
    const bool same = args.categories.size() == m_args.categories.size() && args.axis == m_args.axis
                      && args.compact == m_args.compact;
    m_args = args;
    if (same)
        sync();
    else
        build();
}

// Entry 0 stands for all categories and has no id; category i is entry i + 1. Chips are created in
// this order, so an index means the same in build, sync and the painters.
QList<T1CategoryBar::Entry> T1CategoryBar::entries() const
{
    QList<Entry> out;
    const bool vertical = m_args.axis == T1CategoryBarAxis::vertical;
    bool anyIcon = false;
    for (const T1Category& c : m_args.categories)
        anyIcon = anyIcon || c.icon != 0;
    // In a column this entry has an icon in any case; in a row it has one only if some category
    // does, so it matches its neighbours.
    out.append({std::nullopt, t1Tr(this, QStringLiteral("الكل"), QStringLiteral("All")),
                char16_t(vertical || anyIcon ? 0xE5C3 : 0), m_args.totalCount});
    for (const T1Category& c : m_args.categories)
        out.append({c.id, c.label, char16_t(vertical && !c.icon ? 0xE72C : c.icon), c.count});
    return out;
}

void T1CategoryBar::build()
{
    retire(m_chips);
    m_chips.clear();
    const bool vertical = m_args.axis == T1CategoryBarAxis::vertical;
    m_layout->setDirection(vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_layout->setContentsMargins(m_args.insets);
    // Clears what the layout still holds, such as the stretch from the last build; otherwise a new
    // one would be added with each build.
    while (m_layout->count() > 0)
        delete m_layout->takeAt(0);
    // Scrolls along its own axis only; the other bar is switched off.
    setHorizontalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const QList<Entry> list = entries();
    for (int i = 0; i < list.size(); ++i) {
        auto* chip = new T1PosPressable(m_inner);
        chip->setFocusable(true);
        chip->setObjectName(list[i].id ? QLatin1String(keys::CategoryPrefix) + *list[i].id
                                       : QLatin1String(keys::CategoryAll));
        // Captures the index and not the entry, so a reused chip paints the current label, icon
        // and count.
        chip->setPainter([this, i](QPainter& p, const T1PosPressable& w, const T1PressState& s) {
            const QList<Entry> all = entries();
            // The arguments may have been replaced by a shorter list since this chip was made.
            if (i >= all.size())
                return;
            const Entry& e = all[i];
            const T1Palette c = t1c(&w);
            const T1Typography type = t1Type(&w);
            const bool selected = w.isSelected();
            const bool vert = m_args.axis == T1CategoryBarAxis::vertical;
            const qreal radius = vert ? 14 : 12;
            // Selected wins over pressed, and pressed over hovered.
            const QColor fill = selected ? c.primary : s.pressed ? c.surfaceSunken : s.hovered ? c.surfaceHover : c.surface;
            const QColor border = selected ? c.primary : s.hovered ? c.borderStrong : c.border;
            const QColor ink = selected ? c.onPrimary : w.isEnabled() ? c.text : c.textDisabled;
            const QRectF r = w.rect();
            T1Paint::box(p, r, radius, w.transition(0, fill), w.transition(1, border), 1);
            const QFont labelFont = T1Paint::font(type.label, vert ? 13 : 14, vert ? 600 : 500);
            const QFont countFont = T1Paint::font(T1Typography::numeric(type.caption), 12, 600);
            const QString count = e.count ? t1Format(&w).number(std::int64_t(*e.count)) : QString();
            auto drawBadge = [&](const QRectF& b) {
                // On a selected chip the pill is the text colour at an alpha of 41 out of 255,
                // about 16%, so the fill shows through.
                T1Paint::pill(p, b, selected ? QColor(c.onPrimary.red(), c.onPrimary.green(), c.onPrimary.blue(), 41)
                                             : c.surfaceSunken);
                T1Paint::line(p, b, count, countFont, selected ? c.onPrimary : c.textSecondary, int(Qt::AlignCenter));
            };
            if (vert) {
                qreal y = 10;
                T1Paint::icon(p, QRectF(0, y, r.width(), 24), e.icon, 24, ink);
                y += 28;
                const QFontMetricsF fm(labelFont);
                // The number of lines is the text's whole width over the width available, from 1
                // to 4: a label 150 wide in a tile of 96 has 80 to use, so 2 lines. sync sizes the
                // tile by the same sum.
                const int lines = std::max(1, std::min(4, int(std::ceil(fm.horizontalAdvance(e.label) / (r.width() - 16)))));
                p.save();
                p.setFont(labelFont);
                p.setPen(ink);
                p.drawText(QRectF(8, y, r.width() - 16, lines * fm.height()), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                           e.label);
                p.restore();
                y += lines * fm.height() + 4;
                if (e.count) {
                    const QSizeF bs = badgeSize(count, countFont);
                    drawBadge(QRectF((r.width() - bs.width()) / 2, y, bs.width(), bs.height()));
                }
            } else {
                const qreal side = m_args.compact ? 16 : 20;
                const bool rtl = w.layoutDirection() == Qt::RightToLeft;
                qreal x = side;
                // Hands out boxes from the reading start and moves x past each one, so the calls
                // must follow the reading order. In a chip 120 wide with padding 20, the first box
                // of 20 is at 20, or at 80 when mirrored.
                auto place = [&](qreal width) {
                    const QRectF box(rtl ? r.width() - x - width : x, 0, width, r.height());
                    x += width;
                    return box;
                };
                if (e.icon) {
                    T1Paint::icon(p, place(20), e.icon, 20, ink);
                    x += 8;
                }
                const qreal badgeW = e.count ? badgeSize(count, countFont).width() + 8 : 0;
                // The label gives way first: it gets what is left after the end padding and the
                // badge, whose width here includes the gap of 8 before it.
                const qreal labelW = std::min(T1Paint::width(e.label, labelFont) + 1, r.width() - x - side - badgeW);
                T1Paint::line(p, place(labelW), e.label, labelFont, ink);
                if (e.count) {
                    x += 8;
                    // The gap was just added to x, so it is taken out of the badge's width again.
                    const QRectF slot = place(badgeW - 8);
                    drawBadge(QRectF(slot.left(), (r.height() - 20) / 2, slot.width(), 20));
                }
            }
            if (s.focused)
                T1Paint::focusRing(p, r, radius, t1(&w));
        });
        if (vertical) {
            chip->setFixedWidth(m_args.tileWidth);
            chip->setMinimumHeight(76);
        } else {
            chip->setFixedHeight(m_args.compact ? 48 : 56);
        }
        m_layout->addWidget(chip);
        m_chips.append(chip);
    }
    // Takes up the spare length, so the chips stay together at the start.
    m_layout->addStretch(1);
    sync();
}

// Updates the existing chips in place, without creating or removing any. It must run after build
// and whenever the arguments or the language change, since labels, numbers and sizes depend on
// both.
void T1CategoryBar::sync()
{
    const QList<Entry> list = entries();
    const bool vertical = m_args.axis == T1CategoryBarAxis::vertical;
    const bool ar = t1IsAr(this);
    for (int i = 0; i < m_chips.size() && i < list.size(); ++i) {
        const Entry& e = list[i];
        T1PosPressable* chip = m_chips[i];
        chip->setSelected(e.id == m_args.selectedId);
        const std::optional<QString> id = e.id;
        chip->setOnTap(m_args.onSelect ? std::function<void()>([this, id] {
            // Calls a copy, because the callback may well call setArgs, which replaces
            // m_args.onSelect while it is still running.
            auto cb = m_args.onSelect;
            cb(id);
        })
                                       : std::function<void()>());
        // Label and count are joined into one phrase, with the comma of the language, so the
        // number in the badge is read out too.
        QString spoken = e.label;
        if (e.count)
            spoken += (ar ? QStringLiteral("، ") : QStringLiteral(", ")) + t1Format(this).number(std::int64_t(*e.count));
        chip->setLabel(spoken);
        if (!vertical) {
            const QFont labelFont = T1Paint::font(t1Type(this).label, 14, 500);
            const QFont countFont = T1Paint::font(T1Typography::numeric(t1Type(this).caption), 12, 600);
            const qreal side = m_args.compact ? 16 : 20;
            // Mirrors the painter: padding on both sides, the label, 20 + 8 for an icon, and 8
            // plus the badge. With padding 20, a label of 50, an icon and a badge of 22 this is 40
            // + 50 + 28 + 30 = 148.
            qreal w = 2 * side + T1Paint::width(e.label, labelFont) + (e.icon ? 28 : 0);
            if (e.count)
                w += 8 + badgeSize(t1Format(this).number(std::int64_t(*e.count)), countFont).width();
            chip->setFixedWidth(int(std::ceil(w)));
        } else {
            const QFont labelFont = T1Paint::font(t1Type(this).label, 13, 600);
            const QFontMetricsF fm(labelFont);
            const int lines = std::max(1, std::min(4, int(std::ceil(fm.horizontalAdvance(e.label) / (m_args.tileWidth - 16)))));
            // Top padding, icon with its gap, text, gap, badge and bottom padding. Two lines of 18
            // with a count give 10 + 28 + 36 + 4 + 20 + 10 = 108; one line without a count gives
            // 70 and is held at 76.
            chip->setFixedHeight(std::max(76, int(10 + 28 + lines * fm.height() + 4 + (e.count ? 20 : 0) + 10)));
        }
        chip->update();
    }
    T1A11y::setName(this, t1Tr(this, QStringLiteral("الأقسام"), QStringLiteral("Categories")));
}

QSize T1CategoryBar::sizeHint() const
{
    const QSize inner = m_inner->sizeHint();
    // Asks for the full length of the chips up to a limit, 600 in a column and 800 in a row; past
    // that the bar scrolls.
    if (m_args.axis == T1CategoryBarAxis::vertical)
        return QSize(m_args.tileWidth + m_args.insets.left() + m_args.insets.right(), std::min(inner.height(), 600));
    // A visible scroll bar takes height from the chips, so 8 more is asked for while it shows.
    return QSize(std::min(inner.width(), 800), inner.height() + (horizontalScrollBar()->isVisible() ? 8 : 0));
}

void T1CategoryBar::changeEvent(QEvent* event)
{
    QScrollArea::changeEvent(event);
    // The chips stay; their spoken labels and sizes are worked out again for the new language.
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange)
        sync();
}

} // namespace t1ui
