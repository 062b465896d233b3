/*
 * Draws a dimmed layer over a window with a sheet at its lower edge, all within one frameless,
 * translucent dialog. place() computes the sheet rectangle that layout, painting and the tap test
 * share, so it runs on show, before the first paint, and again when the watched window moves or
 * resizes.
 */
#include "ui/common/bottom_sheet.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_palette.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr int kMaxWidth = 720;
constexpr int kRadius = 16;
constexpr int kPadding = 16;

} // namespace

BottomSheet::BottomSheet(QWidget* context, double heightFraction, QWidget* parent)
    : QDialog(parent ? parent : context->window())
    , m_window(context->window())
    , m_fraction(heightFraction)
{
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    setLayoutDirection(context->layoutDirection());
    setLocale(context->locale());
    m_content = new QWidget(this);
    m_layout = new QVBoxLayout(m_content);
    // The extra 8 at the top keeps content clear of the grab handle, which is painted from 8 to 12
    // below the sheet's edge.
    m_layout->setContentsMargins(kPadding, kPadding + 8, kPadding, kPadding);
    m_layout->setSpacing(12);
    t1ui::T1A11y::set(this, QAccessible::Dialog, QString());
    m_window->installEventFilter(this);
}

void BottomSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    place();
}

// The dialog covers the whole window (so a tap above the sheet reaches it);
// the sheet is the lower part.
void BottomSheet::place()
{
    // The dialog is a top-level window, so its geometry has to be in screen coordinates.
    const QRect area(m_window->mapToGlobal(QPoint(0, 0)), m_window->size());
    setGeometry(area);
    const int width = std::min(area.width(), kMaxWidth);
    int height = 0;
    if (m_fraction > 0)
        height = int(area.height() * m_fraction);
    else
        height = std::min(area.height(), m_content->sizeHint().height());
    // Relative to the dialog, not the screen. In a 1000 by 800 window with fraction 0.5, the width
    // is capped at 720 and the height is 400, which puts the sheet at x 140, y 400.
    m_sheet = QRect((area.width() - width) / 2, area.height() - height, width, height);
    m_content->setGeometry(m_sheet);
}

void BottomSheet::paintEvent(QPaintEvent*)
{
    const t1ui::T1Palette c = t1ui::t1c(this);
    QPainter p(this);
    QColor scrim = c.text;
    scrim.setAlphaF(0.32);
    p.fillRect(rect(), scrim);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The shape runs one radius past the bottom edge, so its lower rounded corners are cut off and
    // the sheet meets the window edge squarely.
    path.addRoundedRect(QRectF(m_sheet).adjusted(0, 0, 0, kRadius), kRadius, kRadius);
    p.fillPath(path, c.surfaceRaised);
    // The grab handle.
    QColor handle = c.border;
    p.setBrush(handle);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(m_sheet.center().x() - 20, m_sheet.top() + 8, 40, 4), 2, 2);
}

void BottomSheet::mousePressEvent(QMouseEvent* event)
{
    if (!m_sheet.contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

bool BottomSheet::eventFilter(QObject* watched, QEvent* event)
{
    // While hidden there is nothing to move, as showEvent places the sheet afresh on the next
    // opening.
    if (watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::Move) && isVisible())
        place();
    return QDialog::eventFilter(watched, event);
}

} // namespace pos
