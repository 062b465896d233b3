/*
 * Gives a dialog a frameless, translucent window and paints its visible card by hand around an
 * inner frame widget. The constructor nests the margin, the frame and the frame's layout. Each
 * show sizes and centres the window through place(), and painting then follows the geometry the
 * outer layout gave the frame.
 */
#include "sale/framed_dialog.h"

#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/t1_context.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace pos {

namespace {

// Room for the card's shadow around the frame.
constexpr int kMargin = 16;

} // namespace

FramedDialog::FramedDialog(QWidget* context, const QString& key, QSize most)
    : QDialog(context)
{
    setObjectName(key);
    // A window of its own: it takes the screen's language and direction.
    setLayoutDirection(context->layoutDirection());
    setLocale(context->locale());
    setWindowFlag(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    m_frame = new QWidget(this);
    m_frame->setMaximumSize(most);
    m_frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    outer->addWidget(m_frame);
    m_frameLayout = new QVBoxLayout(m_frame);
    // Keeps the content off the 1-pixel border: children paint over their parent, so without this
    // they would cover it.
    m_frameLayout->setContentsMargins(1, 1, 1, 1);
    m_frameLayout->setSpacing(0);
}

void FramedDialog::showEvent(QShowEvent* event)
{
    place();
    QDialog::showEvent(event);
}

void FramedDialog::place()
{
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    if (!over)
        return;
    const QSize room = over->size();
    const QSize most = m_frame->maximumSize();
    // A frame limited to 400 wide asks for 400 + 2 × 16 = 432, cut to the host window's width.
    resize(std::min(room.width(), most.width() + 2 * kMargin), std::min(room.height(), most.height() + 2 * kMargin));
    // Reads width() and height() after the resize, so the order matters.
    move(over->mapToGlobal(QPoint((room.width() - width()) / 2, (room.height() - height()) / 2)));
}

void FramedDialog::paintEvent(QPaintEvent*)
{
    const t1ui::T1Palette c = t1ui::t1c(this);
    QPainter p(this);
    const QRectF r = m_frame->geometry();
    t1ui::T1Paint::shadows(p, r, 14, t1ui::t1(this).shadow());
    t1ui::T1Paint::box(p, r, 14, c.surfaceRaised, c.border, 1);
}

} // namespace pos
