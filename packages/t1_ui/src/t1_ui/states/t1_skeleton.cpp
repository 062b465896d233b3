/*
 * Draws pulsing placeholders for content that is still loading. T1Skeleton owns one T1Pulse, and
 * boxes below it find that pulse through of() while painting, so a group moves in step; updating
 * the skeleton repaints its children too. A box with no such ancestor makes its own pulse when
 * shown. Lines and circles are built on the box, and the list stacks rows of them inside a
 * T1Skeleton, so its rows share one pulse.
 */
#include "t1_ui/states/t1_skeleton.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/states/t1_pulse.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <array>

namespace t1ui {

namespace {

QString loadingText(const QWidget* w)
{
    return t1Tr(w, QStringLiteral("جاري التحميل…"), QStringLiteral("Loading…"));
}

// One placeholder row of the list, with its bottom rule.
class SkeletonRow : public QWidget {
public:
    SkeletonRow(int index, bool last, QWidget* parent)
        : QWidget(parent)
        , m_last(last)
    {
        // Widths as fractions of the text column, repeating every six rows so that neighbours
        // differ: row 7 uses entry 1, that is 0.38 and 0.7.
        static constexpr std::array<qreal, 6> first = {0.46, 0.38, 0.52, 0.42, 0.34, 0.48};
        static constexpr std::array<qreal, 6> second = {0.62, 0.7, 0.56, 0.66, 0.6, 0.72};
        setMinimumHeight(64);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(0);
        row->addWidget(new T1SkeletonCircle(36, this));
        row->addSpacing(12);
        auto* col = new QVBoxLayout;
        col->setSpacing(0);
        col->addWidget(new T1SkeletonLine(first[size_t(index % 6)], 13, this));
        col->addSpacing(8);
        col->addWidget(new T1SkeletonLine(second[size_t(index % 6)], 10, this));
        row->addLayout(col, 1);
        row->addSpacing(16);
        row->addWidget(new T1SkeletonBox(64, 12, 6, this), 0, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_last)
            return;
        QPainter p(this);
        p.setLayoutDirection(layoutDirection());
        p.fillRect(QRectF(0, height() - 1, width(), 1), t1c(this).border);
    }

private:
    bool m_last;
};

} // namespace

T1Skeleton::T1Skeleton(QWidget* child, QWidget* parent)
    : QWidget(parent)
    , m_pulse(new T1Pulse(this))
{
    T1A11y::set(this, QAccessible::Animation, loadingText(this));
    // A widget takes only one layout. With a null child none is installed, which leaves
    // T1SkeletonList free to set its own.
    if (child) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(child);
    }
}

T1Skeleton* T1Skeleton::of(const QWidget* widget)
{
    // Starts at the parent, so a skeleton never finds itself, and the nearest one wins when they
    // are nested.
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* s = qobject_cast<T1Skeleton*>(w))
            return s;
    }
    return nullptr;
}

qreal T1Skeleton::pulse() const
{
    return m_pulse->value();
}

QColor T1Skeleton::colorAt(const QWidget* widget, qreal t)
{
    const T1Tokens tokens = t1(widget);
    const T1Palette& c = tokens.palette;
    if (t <= 0)
        return c.skeleton;
    // The highlight is the far end of the pulse. In light mode it lies 70% of the way to surface,
    // so t = 0.5 gives about 35%.
    const QColor highlight = tokens.mode == T1Mode::light ? lerpColor(c.skeleton, c.surface, 0.7)
                                                          : lerpColor(c.skeleton, c.borderStrong, 0.45);
    return lerpColor(c.skeleton, highlight, t);
}

QColor T1Skeleton::colorOf(const QWidget* widget)
{
    const T1Skeleton* s = of(widget);
    return colorAt(widget, s ? s->pulse() : 0);
}

void T1Skeleton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The pulse does not start on construction; showing the widget starts it if motion is allowed.
    m_pulse->sync();
}

void T1Skeleton::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange)
        T1A11y::setName(this, loadingText(this));
}

T1SkeletonBox::T1SkeletonBox(int width, int height, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_width(width)
    , m_height(height)
    , m_radius(radius)
{
    // A negative width means the box stretches with its layout, and sizeHint() then offers 120.
    setSizePolicy(width < 0 ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (width >= 0)
        setFixedWidth(width);
    setFixedHeight(height);
}

bool T1SkeletonBox::pulsesAlone() const
{
    return m_own != nullptr;
}

QSize T1SkeletonBox::sizeHint() const
{
    return QSize(m_width < 0 ? 120 : m_width, m_height);
}

void T1SkeletonBox::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Alone, a box is its own skeleton: it pulses and announces loading.
    if (!T1Skeleton::of(this)) {
        if (!m_own) {
            m_own = new T1Pulse(this);
            T1A11y::set(this, QAccessible::Animation, loadingText(this));
        }
        m_own->sync();
    }
}

void T1SkeletonBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setLayoutDirection(layoutDirection());
    // The ancestor is looked up again at each paint, so a box later moved into a skeleton takes
    // its colour from the shared pulse.
    const QColor color = m_own && !T1Skeleton::of(this) ? T1Skeleton::colorAt(this, m_own->value()) : T1Skeleton::colorOf(this);
    T1Paint::box(p, rect(), m_radius, color);
}

// The box gets -1 to keep its width free: a fixed width would override the geometry set by
// place().
T1SkeletonLine::T1SkeletonLine(qreal widthFactor, int height, QWidget* parent)
    : QWidget(parent)
    , m_factor(widthFactor)
    , m_box(new T1SkeletonBox(-1, height, 6, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(height);
}

QSize T1SkeletonLine::sizeHint() const
{
    return QSize(200, m_box->height());
}

void T1SkeletonLine::place()
{
    // At width 200 and factor 0.25 the box is 50 wide and starts at 0, or at 150 in right to left.
    const int w = int(width() * m_factor);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_box->setGeometry(rtl ? width() - w : 0, 0, w, height());
}

void T1SkeletonLine::resizeEvent(QResizeEvent*)
{
    place();
}

void T1SkeletonLine::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // A direction change need not resize the line, so the box has to be moved here.
    if (event->type() == QEvent::LayoutDirectionChange)
        place();
}

// A radius of half the size rounds the square box into a circle.
T1SkeletonCircle::T1SkeletonCircle(int size, QWidget* parent)
    : T1SkeletonBox(size, size, size / 2.0, parent)
{
}

T1SkeletonList::T1SkeletonList(int rows, QWidget* parent)
    : T1Skeleton(nullptr, parent)
{
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (int i = 0; i < rows; ++i)
        col->addWidget(new SkeletonRow(i, i == rows - 1, this));
}

} // namespace t1ui
