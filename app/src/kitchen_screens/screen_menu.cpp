/*
 * Shows a popup menu as a child widget covering its whole screen, with a card of button rows
 * beside an anchor. open() builds the rows, places the card and moves the focus in. A chosen row,
 * Escape and a press outside the card all lead to close(), after which the menu deletes itself.
 */
#include "kitchen_screens/screen_menu.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_palette.h"
#include "t1_ui/t1_context.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr int kCardWidth = 260;
constexpr int kGap = 4;

// The menu's raised surface.
class MenuCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& c = t1ui::t1c(this);
        QPainterPath path;
        // The half-pixel inset keeps the 1-wide border inside the widget: at width 260 the path
        // runs from 0.5 to 259.5.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(path, c.surfaceRaised);
        p.setPen(QPen(c.border, 1));
        p.drawPath(path);
    }
};

} // namespace

ScreenMenu::ScreenMenu(QWidget* screen, QWidget* anchor)
    : QWidget(screen)
    , m_anchor(anchor)
{
}

// The screen owns the returned menu, which is destroyed after closing, so callers should hold it
// in a QPointer.
ScreenMenu* ScreenMenu::open(QWidget* screen, QWidget* anchor, const QString& key, const QString& name,
                             const QList<Item>& items)
{
    auto* menu = new ScreenMenu(screen, anchor);
    menu->setObjectName(key);
    menu->setFocusPolicy(Qt::StrongFocus);
    t1ui::T1A11y::set(menu, QAccessible::Grouping, QString());
    menu->m_card = new MenuCard(menu);
    t1ui::T1A11y::set(menu->m_card, QAccessible::PopupMenu, name);
    auto* column = new QVBoxLayout(menu->m_card);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(0);
    QPointer<ScreenMenu> self(menu);
    t1ui::T1Button* first = nullptr;
    for (const Item& item : items) {
        const std::function<void()> action = item.action;
        auto* row = new t1ui::T1Button(
            item.label,
            [self, action] {
                // Closes before acting, so the menu is hidden when the action opens another
                // screen.
                if (self)
                    self->close();
                if (action)
                    action();
            },
            t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::lg, menu->m_card);
        row->setObjectName(item.key);
        row->setExpand(true);
        if (item.icon)
            row->setIcon(item.icon);
        t1ui::T1A11y::set(row, QAccessible::MenuItem, item.label);
        column->addWidget(row);
        if (!first)
            first = row;
    }
    // Must precede place(), which measures against the menu's width.
    menu->setGeometry(screen->rect());
    menu->place();
    menu->raise();
    menu->show();
    if (first)
        first->setFocus(Qt::PopupFocusReason);
    else
        menu->setFocus(Qt::PopupFocusReason);
    return menu;
}

void ScreenMenu::close()
{
    hide();
    // Deferred because the call may come from a row's own click handler.
    deleteLater();
}

void ScreenMenu::place()
{
    if (!m_card)
        return;
    m_card->adjustSize();
    const int height = m_card->sizeHint().height();
    int top = 8;
    int endEdge = width() - 8;
    if (m_anchor) {
        // The menu fills the screen from its origin, so screen coordinates serve as its own.
        const QRect a(m_anchor->mapTo(parentWidget(), QPoint(0, 0)), m_anchor->size());
        // QRect::bottom() is the last row inside: an anchor at y 56, 40 high, gives 95 and a top
        // of 100.
        top = a.bottom() + 1 + kGap;
        endEdge = layoutDirection() == Qt::RightToLeft ? a.left() : a.right() + 1;
    }
    const int width = std::min(kCardWidth, this->width() - 16);
    const int left = layoutDirection() == Qt::RightToLeft ? endEdge : endEdge - width;
    // On a screen 200 wide the card shrinks to 184 and starts at 8.
    m_card->setGeometry(std::clamp(left, 8, std::max(8, this->width() - width - 8)), top, width, height);
}

void ScreenMenu::mousePressEvent(QMouseEvent* event)
{
    // Presses on the card's padding leave the menu open.
    if (!m_card || !m_card->geometry().contains(event->position().toPoint()))
        close();
}

void ScreenMenu::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ScreenMenu::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

} // namespace pos
