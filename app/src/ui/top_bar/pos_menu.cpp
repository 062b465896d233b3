#include "ui/top_bar/pos_menu.h"

#include "pos_controller/pos_controller.h"
#include "router/pos_router.h"
#include "ui/common/app_scope.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/top_bar/restaurant_mode.h"

#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/t1_context.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace pos {

namespace {

constexpr int kPanelWidth = 340;

} // namespace

PosMenu::PosMenu(PosMenuActions actions, QWidget* screen)
    : QWidget(screen)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("pos-menu"));
    hide();
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pos-menu-panel"));
    m_panel->setAutoFillBackground(true);
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(m_panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    m_list = new QVBoxLayout(content);
    m_list->setContentsMargins(12, 16, 12, 16);
    m_list->setSpacing(2);
    scroll->setWidget(content);
    panelLayout->addWidget(scroll);
    screen->installEventFilter(this);
    connect(&PosScope::of(this), &PosController::changed, this, [this] {
        if (isVisible())
            rebuild();
    });
}

QList<PosMenuItem> PosMenu::items() const
{
    PosController& c = PosScope::read(this);
    auto tr = [this](const char* ar, const char* en) {
        return t1ui::t1Tr(this, QString::fromUtf8(ar), QString::fromUtf8(en));
    };
    AppScope* scope = AppScope::maybeOf(this);
    auto go = [scope](const char16_t* path) -> std::function<void()> {
        return [scope, path] {
            if (scope)
                scope->go(QString::fromUtf16(path));
        };
    };
    auto push = [scope](const char16_t* path) -> std::function<void()> {
        return [scope, path] {
            if (scope)
                scope->push(QString::fromUtf16(path));
        };
    };
    const bool shift = c.shift().has_value();
    const bool online = c.online();
    const std::optional<CashierSession>& session = c.session();
    const QString mode = c.device() ? c.device()->mode : QStringLiteral("cashier");
    const bool restaurant = mode == QLatin1String("cashier") && cashierRestaurant(c);
    const QString needsConnection = online ? QString() : tr("يحتاج اتصال", "Needs a connection");
    auto when = [](bool ok, const std::function<void()>& action) { return ok ? action : std::function<void()>(); };

    QList<PosMenuItem> out;
    if (restaurant) {
        out.append({QStringLiteral("restaurant"), tr("الطلب", "Order"), {}, 0xE56C, go(routes::restaurant)});
        out.append({QStringLiteral("tables"), tr("الطاولات", "Tables"), {}, 0xEA4C, when(shift, go(routes::tables))});
        out.append({QStringLiteral("open-orders"), tr("الطلبات المفتوحة", "Open orders"), {}, 0xE8EF,
                    m_actions.onOpenOrders});
    } else {
        out.append({QStringLiteral("sell"), tr("البيع", "Sell"), {}, 0xE8CC, go(routes::sell)});
    }
    const bool canRefund = session && session->can(QStringLiteral("pos.refund"));
    out.append({QStringLiteral("refund"), tr("مرتجع", "Refund"),
                canRefund ? QString() : tr("ما عندك صلاحية المرتجع", "No refund permission"), 0xE166,
                when(canRefund && shift, push(routes::refund))});
    out.append({QStringLiteral("held"), tr("الفواتير المعلقة", "Held orders"), {}, 0xE1A2, m_actions.onHeld});
    out.append({QStringLiteral("reprint"), tr("الفواتير وإعادة الطباعة", "Receipts & reprint"), {}, 0xE8AD,
                m_actions.onReprint});
    if (m_actions.onGiftCard)
        out.append({QStringLiteral("gift-card"), tr("بيع بطاقة هدية", "Sell a gift card"), needsConnection, 0xE8F6,
                    when(shift && online, m_actions.onGiftCard)});
    if (m_actions.onWalletTopup)
        out.append({QStringLiteral("wallet-topup"), tr("شحن محفظة عميل", "Top up a wallet"), needsConnection, 0xE850,
                    when(shift && online, m_actions.onWalletTopup)});
    out.append({QStringLiteral("drawer"), tr("عمليات الدرج", "Drawer operations"), {}, 0xE227,
                when(shift, m_actions.onDrawer)});
    out.append({QStringLiteral("x"), tr("تقرير X", "X report"), {}, 0xE85C, when(shift, m_actions.onXReport)});
    const bool canClose = session && session->can(QStringLiteral("pos.shift.close"));
    out.append({QStringLiteral("close"), tr("إغلاق الوردية", "Close shift"), {}, 0xE8AC,
                when(shift && canClose, go(routes::close))});
    if (m_actions.onSalesperson)
        out.append({QStringLiteral("salesperson"), tr("البائع", "Salesperson"),
                    c.cart().salespersonName().value_or(QString()), 0xE7FD, when(shift, m_actions.onSalesperson)});
    if (m_actions.onQuote)
        out.append({QStringLiteral("quote"), tr("تحويل عرض سعر لفاتورة", "Quote to invoice"), needsConnection, 0xE873,
                    when(shift && online, m_actions.onQuote)});
    if (m_actions.onB2b) {
        const bool standard = c.cart().invoiceSubtype() == QLatin1String("standard");
        out.append({QStringLiteral("b2b"), tr("فاتورة ضريبية للمنشآت", "Standard (B2B) tax invoice"),
                    standard ? tr("مفعّلة لهذه الفاتورة", "On for this sale") : QString(), 0xE0AF,
                    when(shift && !c.cart().lines().isEmpty(), m_actions.onB2b)});
    }
    if (session)
        out.append({QStringLiteral("punch"), tr("تسجيل الحضور والانصراف", "Clock in / out"), {}, 0xE90D,
                    m_actions.onPunch});
    out.append({QStringLiteral("divider"), {}, {}, 0, {}, true});
    out.append({QStringLiteral("status"), tr("حالة الجهاز والإعدادات", "Device status & settings"), {}, 0xE326,
                push(routes::status)});
    out.append({QStringLiteral("lan"), tr("الشبكة المحلية والجهاز الرئيسي", "Branch network & main device"), {}, 0xE1BA,
                push(routes::lan)});
    if (mode == QLatin1String("cashier"))
        out.append({QStringLiteral("bookings"), tr("مواعيد اليوم", "Today's appointments"),
                    shift ? QString() : tr("افتح الوردية أولًا", "Open the shift first"), 0xE878,
                    when(shift, go(routes::bookings))});
    out.append({QStringLiteral("lock"), tr("قفل الشاشة / تبديل الكاشير", "Lock / switch cashier"), {}, 0xE897,
                [&c] { c.lock(); }});
    return out;
}

void PosMenu::rebuild()
{
    while (QLayoutItem* item = m_list->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const std::optional<CashierSession>& session = PosScope::read(this).session();
    auto* head = posText(session ? session->name : QString(), &t1ui::T1Typography::heading3, &t1ui::T1Palette::text);
    head->setObjectName(QStringLiteral("menu-cashier"));
    m_list->addWidget(head);
    m_list->addSpacing(8);
    for (const PosMenuItem& item : items()) {
        if (item.divider) {
            auto* line = new QWidget;
            line->setFixedHeight(1);
            line->setAutoFillBackground(true);
            QPalette pal = line->palette();
            pal.setColor(QPalette::Window, t1ui::t1c(this).border);
            line->setPalette(pal);
            m_list->addSpacing(6);
            m_list->addWidget(line);
            m_list->addSpacing(6);
            continue;
        }
        auto* tile = new t1ui::T1PosPressable;
        tile->setObjectName(QStringLiteral("menu-") + item.id);
        tile->setFocusable(true);
        tile->setLabel(item.title);
        tile->setFixedHeight(item.hint.isEmpty() ? 48 : 60);
        const PosMenuItem shown = item;
        tile->setPainter([shown](QPainter& p, const t1ui::T1PosPressable& w, const t1ui::T1PressState& state) {
            const t1ui::T1Palette c = t1ui::t1c(&w);
            if (state.hovered || state.pressed)
                t1ui::T1Paint::box(p, QRectF(w.rect()), 10, c.surfaceHover);
            const QColor ink = state.enabled ? c.text : c.textDisabled;
            const bool rtl = w.layoutDirection() == Qt::RightToLeft;
            const QRectF r(w.rect());
            const QRectF icon = rtl ? QRectF(r.right() - 44, r.top(), 40, r.height()) : QRectF(r.left() + 4, r.top(), 40, r.height());
            t1ui::T1Paint::icon(p, icon, shown.icon, 22, ink);
            p.setLayoutDirection(w.layoutDirection());
            const QRectF text = rtl ? r.adjusted(8, 0, -52, 0) : r.adjusted(52, 0, -8, 0);
            const t1ui::T1Typography type = t1ui::t1Type(&w);
            if (shown.hint.isEmpty()) {
                t1ui::T1Paint::line(p, text, shown.title, t1ui::T1Paint::font(type.body), ink,
                                    Qt::AlignLeft | Qt::AlignVCenter);
            } else {
                t1ui::T1Paint::line(p, text.adjusted(0, 8, 0, -r.height() / 2), shown.title,
                                    t1ui::T1Paint::font(type.body), ink, Qt::AlignLeft | Qt::AlignVCenter);
                t1ui::T1Paint::line(p, text.adjusted(0, r.height() / 2, 0, -6), shown.hint,
                                    t1ui::T1Paint::font(type.bodySm), c.textMuted, Qt::AlignLeft | Qt::AlignVCenter);
            }
        });
        if (item.action) {
            const std::function<void()> action = item.action;
            tile->setOnTap([this, action] {
                close();
                // After the tap's own handling: the action may replace the
                // screen that holds this menu. The screen is the timer's
                // context, so a screen deleted meanwhile runs nothing of its
                // own (its actions reach into it).
                QTimer::singleShot(0, parentWidget(), [action] { action(); });
            });
        }
        m_list->addWidget(tile);
    }
    m_list->addStretch();
}

void PosMenu::open()
{
    rebuild();
    place();
    show();
    raise();
}

void PosMenu::close()
{
    hide();
}

void PosMenu::place()
{
    QWidget* screen = parentWidget();
    setGeometry(screen->rect());
    const int w = qMin(kPanelWidth, width());
    // The end side: right in a left-to-right screen, left in Arabic.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    m_panel->setGeometry(rtl ? 0 : width() - w, 0, w, height());
    QPalette pal = m_panel->palette();
    pal.setColor(QPalette::Window, t1ui::t1c(this).surfaceRaised);
    m_panel->setPalette(pal);
}

void PosMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), t1ui::t1c(this).scrim);
}

void PosMenu::mousePressEvent(QMouseEvent* event)
{
    // A tap on the scrim beside the panel closes the menu.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        close();
}

bool PosMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

} // namespace pos
