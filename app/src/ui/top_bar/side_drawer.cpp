/*
 * Lays a scrim and an end-side panel over a screen, and leaves the rows to a subclass through
 * rebuild(). open() fills the panel before placing and showing it, so the first paint already has
 * the current rows. While the drawer is visible, a till change runs rebuild() again and a resize
 * of the screen runs place() again; while hidden it does neither, because open() does both. A tap
 * on a row hides the drawer first and runs the row's action from the event loop afterwards.
 */
#include "ui/top_bar/side_drawer.h"

#include "pos_controller/pos_controller.h"
#include "ui/common/pos_scope.h"

#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr int kPanelWidth = 340;

} // namespace

SideDrawer::SideDrawer(QWidget* screen)
    : QWidget(screen)
{
    hide();
    m_panel = new QWidget(this);
    m_panel->setAutoFillBackground(true);
    // The drawer is in no layout of the screen, so it learns of a new size only by watching the
    // screen's events.
    screen->installEventFilter(this);
    connect(&PosScope::of(this), &PosController::changed, this, [this] {
        if (isVisible())
            rebuild();
    });
}

void SideDrawer::open()
{
    rebuild();
    place();
    show();
    // Siblings created after the drawer would otherwise be stacked above it.
    raise();
}

void SideDrawer::close()
{
    hide();
}

void SideDrawer::clearList(QVBoxLayout* list)
{
    // takeAt hands the item over to the caller and gives null once the list is empty, which ends
    // the loop.
    while (QLayoutItem* item = list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of sight and out of reach by its key until it goes.
            w->hide();
            w->setObjectName(QString());
            w->deleteLater();
        }
        delete item;
    }
}

t1ui::T1PosPressable* SideDrawer::row(const QString& key, const QString& title, const QString& hint, char16_t icon,
                                      int height, const std::function<void()>& action)
{
    // Created without a parent: it belongs to whatever layout or widget the caller adds it to.
    auto* tile = new t1ui::T1PosPressable;
    tile->setObjectName(key);
    tile->setFocusable(true);
    tile->setLabel(title);
    tile->setFixedHeight(height);
    tile->setPainter([title, hint, icon](QPainter& p, const t1ui::T1PosPressable& w, const t1ui::T1PressState& state) {
        const t1ui::T1Palette c = t1ui::t1c(&w);
        if (state.hovered || state.pressed)
            t1ui::T1Paint::box(p, QRectF(w.rect()), 10, c.surfaceHover);
        const QColor ink = state.enabled ? c.text : c.textDisabled;
        const bool rtl = w.layoutDirection() == Qt::RightToLeft;
        const QRectF r(w.rect());
        // Left to right and 340 wide, the icon takes x 296 to 336 and the text 8 to 288; right to
        // left mirrors both.
        const QRectF iconBox = rtl ? QRectF(r.right() - 44, r.top(), 40, r.height())
                                   : QRectF(r.left() + 4, r.top(), 40, r.height());
        t1ui::T1Paint::icon(p, iconBox, icon, 22, ink);
        p.setLayoutDirection(w.layoutDirection());
        const QRectF text = rtl ? r.adjusted(8, 0, -52, 0) : r.adjusted(52, 0, -8, 0);
        const t1ui::T1Typography type = t1ui::t1Type(&w);
        if (hint.isEmpty()) {
            t1ui::T1Paint::line(p, text, title, t1ui::T1Paint::font(type.body), ink, Qt::AlignLeft | Qt::AlignVCenter);
        } else {
            // With a hint, a row 60 high gives the title y 8 to 30 and the hint 30 to 54.
            t1ui::T1Paint::line(p, text.adjusted(0, 8, 0, -r.height() / 2), title, t1ui::T1Paint::font(type.body), ink,
                                Qt::AlignLeft | Qt::AlignVCenter);
            t1ui::T1Paint::line(p, text.adjusted(0, r.height() / 2, 0, -6), hint, t1ui::T1Paint::font(type.bodySm),
                                c.textMuted, Qt::AlignLeft | Qt::AlignVCenter);
        }
    });
    if (action) {
        tile->setOnTap([this, action] {
            close();
            QTimer::singleShot(0, parentWidget(), [action] { action(); });
        });
    }
    return tile;
}

void SideDrawer::place()
{
    QWidget* screen = parentWidget();
    setGeometry(screen->rect());
    // A screen 300 wide gets a 300 panel and no visible scrim.
    const int w = qMin(kPanelWidth, width());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_panel->setGeometry(rtl ? 0 : width() - w, 0, w, height());
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, t1ui::t1c(this).surfaceRaised);
    m_panel->setPalette(pal);
}

void SideDrawer::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), t1ui::t1c(this).scrim);
}

void SideDrawer::mousePressEvent(QMouseEvent* event)
{
    // A press that the panel's children leave unhandled also arrives here, so the position
    // decides.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
}

bool SideDrawer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

} // namespace pos
