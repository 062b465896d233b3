#include "screens/status_screen.h"

#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "retail/punch_dialog.h"
#include "router/pos_router.h"
#include "screens/status_cards.h"
#include "screens/status_devices.h"
#include "ui/common/app_scope.h"
#include "ui/common/pos_scope.h"
#include "ui/top_bar/pos_menu.h"
#include "ui/top_bar/pos_top_bar.h"
#include "ui/top_bar/restaurant_mode.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_palette.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr int kGap = 16;

} // namespace

StatusScreen::StatusScreen(PrintService& printer, PrinterLists lists, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("status-screen"));
    setProperty(kFollowsLanguage, true);
    m_page = new QVBoxLayout(this);
    m_page->setContentsMargins(0, 0, 0, 0);
    m_page->setSpacing(0);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("status-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made under the screen, so what it holds finds the scopes from the start.
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("status-body"));
    m_grid = new QGridLayout(m_body);
    m_grid->setContentsMargins(kGap, kGap, kGap, kGap);
    m_grid->setSpacing(kGap);
    m_devices = new StatusDevices(printer, std::move(lists), m_body);
    m_cards = new QWidget(m_body);
    m_cards->setObjectName(QStringLiteral("status-cards"));
    auto* cards = new QVBoxLayout(m_cards);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(kGap);
    cards->addWidget(makeSyncCard(m_cards));
    cards->addWidget(makeSettingsCard(m_cards));
    cards->addStretch(1);
    m_scroll->setWidget(m_body);
    m_page->addWidget(m_scroll, 1);

    buildTopBar();
    arrange();
    connect(&PosScope::of(this), &PosController::changed, this, [this] { syncMenu(); });
}

void StatusScreen::back()
{
    AppScope* scope = AppScope::maybeOf(this);
    if (!scope)
        return;
    if (scope->canPop()) {
        scope->pop();
        return;
    }
    PosController& controller = PosScope::of(this);
    scope->go(QString::fromUtf16(controller.session() ? cashierHome(controller) : routes::pin));
}

void StatusScreen::buildTopBar()
{
    const bool session = PosScope::of(this).session().has_value();
    if (session && !m_menu) {
        PosMenuActions actions;
        actions.onPunch = [this] { spawn(punchSelfDialog(this), QStringLiteral("clock in or out")); };
        m_menu = new PosMenu(std::move(actions), this);
    } else if (!session && m_menu) {
        // Runs from the loop (or the constructor), never inside the menu's
        // or the bar's own handlers, so both can go at once.
        delete m_menu;
        m_menu = nullptr;
    }
    m_barLanguage = t1ui::t1Format(this).language() + (isRightToLeft() ? QStringLiteral("-rtl") : QString());
    const QString backLabel = t1ui::t1Tr(this, QStringLiteral("رجوع"), QStringLiteral("Back"));
    auto* backButton = new t1ui::T1Button(backLabel, [this] { back(); }, t1ui::T1ButtonVariant::ghost,
                                          t1ui::T1ButtonSize::md);
    backButton->setObjectName(QStringLiteral("status-back"));
    backButton->setIcon(isRightToLeft() ? 0xE5C8 : 0xE5C4); // points to the reading start
    backButton->setIconOnly(true);
    backButton->setTooltip(backLabel);
    auto* bar = new PosTopBar(t1ui::t1Tr(this, QStringLiteral("الإعدادات"), QStringLiteral("Settings")),
                              std::nullopt, {}, backButton, m_menu, this);
    // Without a cashier there is no side menu to open.
    if (auto* open = bar->findChild<QWidget*>(QStringLiteral("open-menu")); open && !m_menu)
        open->hide();
    if (m_topBar) {
        delete m_page->replaceWidget(m_topBar, bar);
        delete m_topBar;
    } else {
        m_page->insertWidget(0, bar);
    }
    m_topBar = bar;
    if (isVisible())
        bar->show();
    if (m_menu)
        m_menu->raise();
}

void StatusScreen::syncMenu()
{
    const bool session = PosScope::of(this).session().has_value();
    if (session == (m_menu != nullptr))
        return;
    // Not while the bar's own button is reacting: the next turn of the loop.
    QMetaObject::invokeMethod(this, [this] {
        if (PosScope::of(this).session().has_value() != (m_menu != nullptr))
            buildTopBar();
    }, Qt::QueuedConnection);
}

void StatusScreen::arrange()
{
    // Before its first placement the screen takes its parent's width.
    const int width = testAttribute(Qt::WA_Resized) || !parentWidget() ? this->width() : parentWidget()->width();
    const bool two = width >= kTwoColumnsFrom;
    if (m_arranged && two == m_twoColumns)
        return;
    m_arranged = true;
    m_twoColumns = two;
    m_grid->removeWidget(m_devices);
    m_grid->removeWidget(m_cards);
    for (int i = 0; i < 2; ++i) {
        m_grid->setColumnStretch(i, 0);
        m_grid->setRowStretch(i, 0);
    }
    if (two) {
        m_grid->addWidget(m_devices, 0, 0, Qt::AlignTop);
        m_grid->addWidget(m_cards, 0, 1, Qt::AlignTop);
        m_grid->setColumnStretch(0, 3);
        m_grid->setColumnStretch(1, 2);
        m_grid->setRowStretch(1, 1);
    } else {
        m_grid->addWidget(m_devices, 0, 0, Qt::AlignTop);
        m_grid->addWidget(m_cards, 1, 0, Qt::AlignTop);
        m_grid->setColumnStretch(0, 1);
        m_grid->setRowStretch(2, 1);
    }
    m_body->setObjectName(two ? QStringLiteral("status-body-two-columns") : QStringLiteral("status-body-stacked"));
}

void StatusScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void StatusScreen::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange) {
        const QString language = t1ui::t1Format(this).language() + (isRightToLeft() ? QStringLiteral("-rtl") : QString());
        if (m_topBar && language != m_barLanguage)
            QMetaObject::invokeMethod(this, [this] { buildTopBar(); }, Qt::QueuedConnection);
    }
    QWidget::changeEvent(event);
}

} // namespace pos
