/*
 * Fills the drawer with the device's and branch's names and three rows built from a small table. A
 * rebuild throws the old contents away and reads language, device and connection afresh, so
 * nothing shown is carried over. The row actions hold the controller and the app scope weakly,
 * since they run later, on a tap, when either may be gone.
 */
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
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr int kRowHeight = 56;

struct Row {
    QString key;
    QString title;
    char16_t icon;
    // An empty function is how a row is switched off; no separate flag exists that could disagree
    // with it.
    std::function<void()> action; // empty: dimmed
};

} // namespace

// Lays out an empty column in the drawer's panel. The names and rows come from rebuild, which
// clears this same layout and fills it again.
KitchenMenu::KitchenMenu(QWidget* screen)
    : SideDrawer(screen)
{
    setObjectName(kitchen_keys::drawer);
    m_list = new QVBoxLayout(panel());
    m_list->setContentsMargins(12, 16, 12, 16);
    m_list->setSpacing(2);
}

// Without a paired device both names stay empty, but their labels are still added, so the rows
// below keep their order and the keys can still be found.
void KitchenMenu::rebuild()
{
    clearList(m_list);
    PosController& pos = PosScope::of(this);
    const bool ar = t1ui::t1IsAr(this);
    QString deviceName;
    QString branchName;
    if (const std::optional<DeviceInfo>& device = pos.device()) {
        deviceName = device->name;
        // The Arabic name is the fallback: with the screen in English and the English name missing
        // or empty, the Arabic one shows instead of a blank line.
        branchName = ar || !device->branchNameEn || device->branchNameEn->isEmpty() ? device->branchNameAr
                                                                                   : *device->branchNameEn;
    }
    auto* name = posText(deviceName, &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, panel());
    name->setObjectName(kitchen_keys::device);
    t1ui::T1A11y::set(name, QAccessible::StaticText, deviceName);
    m_list->addWidget(name);
    auto* branch = posText(branchName, &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textSecondary, panel());
    branch->setObjectName(kitchen_keys::branch);
    t1ui::T1A11y::set(branch, QAccessible::StaticText, branchName);
    m_list->addWidget(branch);
    m_list->addSpacing(12);

    QPointer<RestaurantController> rest(&RestaurantScope::of(this));
    QPointer<AppScope> app(AppScope::maybeOf(this));
    // Makes one navigation action per path. The lambda keeps the bare pointer and not a copy of
    // the text, so a path passed here must live as long as the program, as a constant does.
    const auto push = [app](const char16_t* path) {
        return [app, path] {
            if (app)
                app->push(QString::fromUtf16(path));
        };
    };
    // Left empty while offline, which dims the row. The connection is read once per rebuild, so
    // the row keeps that state until the next one.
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
        // The loop variable hides the inherited row method, hence the explicit this.
        m_list->addWidget(this->row(row.key, row.title, {}, row.icon, kRowHeight, row.action));
    }
    m_list->addStretch();
}

} // namespace pos
