#include "kitchen_screens/kitchen_menu.h"

#include "kitchen_screens/kitchen_keys.h"

#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "restaurant/restaurant_controller.h"
#include "restaurant_screens/rest_common.h"
#include "router/pos_router.h"
#include "ui/common/app_scope.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"

#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr int kPanelWidth = 340;
constexpr int kRowHeight = 56;

struct Row {
    QString key;
    QString title;
    char16_t icon;
    std::function<void()> action; // empty: dimmed
};

} // namespace

KitchenMenu::KitchenMenu(QWidget* screen)
    : QWidget(screen)
{
    setObjectName(kitchen_keys::drawer);
    hide();
    m_panel = new QWidget(this);
    m_panel->setAutoFillBackground(true);
    m_list = new QVBoxLayout(m_panel);
    m_list->setContentsMargins(12, 16, 12, 16);
    m_list->setSpacing(2);
    screen->installEventFilter(this);
    connect(&PosScope::of(this), &PosController::changed, this, [this] {
        if (isVisible())
            rebuild();
    });
}

void KitchenMenu::rebuild()
{
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    PosController& pos = PosScope::of(this);
    const bool ar = t1ui::t1IsAr(this);
    QString deviceName;
    QString branchName;
    if (const std::optional<DeviceInfo>& device = pos.device()) {
        deviceName = device->name;
        branchName = ar || !device->branchNameEn || device->branchNameEn->isEmpty() ? device->branchNameAr
                                                                                   : *device->branchNameEn;
    }
    auto* name = posText(deviceName, &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, m_panel);
    name->setObjectName(kitchen_keys::device);
    t1ui::T1A11y::set(name, QAccessible::StaticText, deviceName);
    m_list->addWidget(name);
    auto* branch = posText(branchName, &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textSecondary, m_panel);
    branch->setObjectName(kitchen_keys::branch);
    t1ui::T1A11y::set(branch, QAccessible::StaticText, branchName);
    m_list->addWidget(branch);
    m_list->addSpacing(12);

    QPointer<RestaurantController> rest(&RestaurantScope::of(this));
    QPointer<AppScope> app(AppScope::maybeOf(this));
    const auto push = [app](const char16_t* path) {
        return [app, path] {
            if (app)
                app->push(QString::fromUtf16(path));
        };
    };
    std::function<void()> refresh;
    if (pos.online())
        refresh = [rest] {
            if (rest)
                spawn(rest->refreshTickets(), QStringLiteral("refresh the kitchen tickets"));
        };
    const QList<Row> rows{
        {kitchen_keys::refresh, t1ui::t1Tr(this, QStringLiteral("تحديث التذاكر"), QStringLiteral("Refresh tickets")),
         0xE5D5 /* refresh */, refresh},
        {kitchen_keys::lan,
         t1ui::t1Tr(this, QStringLiteral("الشبكة المحلية والجهاز الرئيسي"), QStringLiteral("Branch network & main device")),
         0xE1BA /* lan */, push(routes::lan)},
        {kitchen_keys::status,
         t1ui::t1Tr(this, QStringLiteral("حالة الجهاز والإعدادات"), QStringLiteral("Device status & settings")),
         0xE326 /* devices */, push(routes::status)},
    };
    for (const Row& row : rows) {
        auto* tile = new t1ui::T1PosPressable(m_panel);
        tile->setObjectName(row.key);
        tile->setFocusable(true);
        tile->setLabel(row.title);
        tile->setFixedHeight(kRowHeight);
        const Row shown = row;
        tile->setPainter([shown](QPainter& p, const t1ui::T1PosPressable& w, const t1ui::T1PressState& state) {
            const t1ui::T1Palette c = t1ui::t1c(&w);
            if (state.hovered || state.pressed)
                t1ui::T1Paint::box(p, QRectF(w.rect()), 10, c.surfaceHover);
            const QColor ink = state.enabled ? c.text : c.textDisabled;
            const bool rtl = w.layoutDirection() == Qt::RightToLeft;
            const QRectF r(w.rect());
            const QRectF icon = rtl ? QRectF(r.right() - 44, r.top(), 40, r.height())
                                    : QRectF(r.left() + 4, r.top(), 40, r.height());
            t1ui::T1Paint::icon(p, icon, shown.icon, 22, ink);
            p.setLayoutDirection(w.layoutDirection());
            const QRectF text = rtl ? r.adjusted(8, 0, -52, 0) : r.adjusted(52, 0, -8, 0);
            t1ui::T1Paint::line(p, text, shown.title, t1ui::T1Paint::font(t1ui::t1Type(&w).body), ink,
                                Qt::AlignLeft | Qt::AlignVCenter);
        });
        if (row.action) {
            const std::function<void()> action = row.action;
            tile->setOnTap([this, action] {
                close();
                QTimer::singleShot(0, parentWidget(), [action] { action(); });
            });
        }
        m_list->addWidget(tile);
    }
    m_list->addStretch();
}

void KitchenMenu::open()
{
    rebuild();
    place();
    show();
    raise();
}

void KitchenMenu::close()
{
    hide();
}

void KitchenMenu::place()
{
    QWidget* screen = parentWidget();
    setGeometry(screen->rect());
    const int w = qMin(kPanelWidth, width());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_panel->setGeometry(rtl ? 0 : width() - w, 0, w, height());
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, t1ui::t1c(this).surfaceRaised);
    m_panel->setPalette(pal);
}

void KitchenMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), t1ui::t1c(this).scrim);
}

void KitchenMenu::mousePressEvent(QMouseEvent* event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
}

bool KitchenMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

} // namespace pos
