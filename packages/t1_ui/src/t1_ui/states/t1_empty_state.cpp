/*
 * Builds an icon, a title, an optional description and an optional action as either a centred
 * column or a compact row, chosen once in the constructor. The icon circle is a small widget that
 * paints itself, sized to suit each layout. The stored arguments are read again in paintEvent() to
 * choose the frame, so the frame and the layout follow the same compact flag.
 */
#include "t1_ui/states/t1_empty_state.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/t1_context.h"
#include "t1_ui/t1_keys.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace t1ui {

namespace {

// The icon in its sunken circle; not read by assistive tools.
class IconCircle : public QWidget {
public:
    // iconSize is the glyph's size within the circle: 28 in 56 for the full layout, 20 in 40 for
    // the compact one, half the diameter both times.
    IconCircle(char16_t glyph, int size, int iconSize, QWidget* parent)
        : QWidget(parent)
        , m_glyph(glyph)
        , m_icon(iconSize)
    {
        setFixedSize(size, size);
        T1A11y::setDecorative(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const T1Palette c = t1c(this);
        QPainter p(this);
        p.setLayoutDirection(layoutDirection());
        T1Paint::pill(p, rect(), c.surfaceSunken);
        T1Paint::icon(p, rect(), m_glyph, m_icon, c.textSecondary);
    }

private:
    char16_t m_glyph;
    int m_icon;
};

} // namespace

T1EmptyState::T1EmptyState(const T1EmptyStateArgs& args, QWidget* parent)
    : QWidget(parent)
    , m_args(args)
{
    T1A11y::set(this, QAccessible::Grouping, args.title);
    // Both parts are required: a label without a callback would give a button with nothing to run,
    // a callback without a label a button with no text.
    const bool hasAction = !args.actionLabel.isEmpty() && bool(args.onAction);
    // Passed as functions rather than colours, so each call reads the palette of the widget it is
    // given.
    auto textColor = [](const QWidget* w) { return t1c(w).text; };
    auto secondary = [](const QWidget* w) { return t1c(w).textSecondary; };
    if (!args.compact) {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        // Has no parent yet; addLayout() below places it in outer, the layout installed on the
        // widget.
        auto* col = new QVBoxLayout;
        col->setContentsMargins(20, 32, 20, 32);
        col->setSpacing(0);
        col->addWidget(new IconCircle(args.icon, 56, 28, this), 0, Qt::AlignHCenter);
        col->addSpacing(10);
        auto* title = new T1Text(args.title, [](const QWidget* w) { return t1Type(w).heading3.withWeight(500); },
                                 textColor, this);
        title->setStyleFn([](const QWidget* w) {
            T1TextStyle s = t1Type(w).heading3;
            s.size = 16;
            return s;
        });
        title->setHeading(true);
        title->setMaxLines(3);
        title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        col->addWidget(title);
        if (!args.description.isEmpty()) {
            col->addSpacing(10);
            auto* d = new T1Text(args.description,
                                 [](const QWidget* w) {
                                     T1TextStyle s = t1Type(w).bodySm;
                                     s.lineHeight = 1.7;
                                     return s;
                                 },
                                 secondary, this);
            d->setMaxLines(8);
            d->setMaxTextWidth(300);
            d->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            d->setMaximumWidth(300);
            // A centred item is not stretched to the column's width, so the label is bounded from
            // both sides: a hint of 180 allows 180 to 300, a hint of 300 or more fixes it at 300.
            // The hint is read after the text limits are set, as they may affect it.
            d->setMinimumWidth(std::min(300, d->sizeHint().width()));
            col->addWidget(d, 0, Qt::AlignHCenter);
        }
        if (hasAction) {
            col->addSpacing(16);
            m_button = new T1Button(args.actionLabel, args.onAction, T1ButtonVariant::primary, T1ButtonSize::md, this);
            m_button->setIcon(args.actionIcon);
            col->addWidget(m_button, 0, Qt::AlignHCenter);
        }
        // Equal stretches above and below share the spare height, which keeps the column
        // vertically centred.
        outer->addStretch(1);
        outer->addLayout(col);
        outer->addStretch(1);
    } else {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(0);
        row->addWidget(new IconCircle(args.icon, 40, 20, this), 0, Qt::AlignVCenter);
        row->addSpacing(12);
        auto* col = new QVBoxLayout;
        col->setSpacing(0);
        auto* title = new T1Text(args.title, [](const QWidget* w) { T1TextStyle s = t1Type(w).label; s.size = 14; return s; },
                                 textColor, this);
        title->setHeading(true);
        col->addWidget(title);
        if (!args.description.isEmpty()) {
            auto* d = new T1Text(args.description, [](const QWidget* w) { return t1Type(w).caption; }, secondary, this);
            d->setMaxLines(4);
            col->addWidget(d);
        }
        // The text column takes the spare width, which pushes the button to the row's far end.
        row->addLayout(col, 1);
        if (hasAction) {
            row->addSpacing(12);
            m_button = new T1Button(args.actionLabel, args.onAction, T1ButtonVariant::secondary, T1ButtonSize::sm, this);
            m_button->setIcon(args.actionIcon);
            row->addWidget(m_button, 0, Qt::AlignVCenter);
        }
    }
    // Still null when there is no action; otherwise the button gets the same key in either layout.
    if (m_button)
        m_button->setObjectName(QLatin1String(keys::EmptyAction));
}

void T1EmptyState::paintEvent(QPaintEvent*)
{
    // Unframed, nothing is painted here, so whatever lies behind shows between the children.
    if (!m_args.framed)
        return;
    const T1Palette c = t1c(this);
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    if (m_args.compact)
        T1Paint::box(p, rect(), 8, c.surfaceHover, c.border, 1);
    else
        T1Paint::box(p, rect(), 12, c.surface, c.border, 1);
}

} // namespace t1ui
