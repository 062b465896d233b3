/*
 * Runs self-service ordering as a small state machine: attract, browse, paying, done. setStage()
 * records the stage and asks the frame for a rebuild, and build() then chooses the view, so a
 * state change reaches the screen by way of a rebuild. Taps start coroutines that pick a product,
 * show the cart, and pay by card or send the order to the counter; after a wait they check that
 * the screen still exists. The idle timer runs in browse and done, not while paying. A card charge
 * that no sale has used is held in m_charged until a sale takes it or keepCharged() passes it on.
 */
#include "kitchen_screens/kiosk_screen.h"

#include "kitchen_screens/kiosk_keys.h"

#include "core/pos_error.h"
#include "core/shown_text.h"
#include "hardware/payment_terminal.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "pos_controller/qt_loop_timer.h"
#include "restaurant/menu_rules.h"
#include "restaurant/restaurant_controller.h"
#include "restaurant_screens/nutrition_facts.h"
#include "restaurant_screens/order_actions.h"
#include "restaurant_screens/rest_common.h"
#include "restaurant_screens/rest_glyph.h"
#include "restaurant_screens/rest_tile.h"
#include "retail/card_charge_flow.h"
#include "settings/app_settings.h"
#include "ui/common/app_scope.h"
#include "ui/common/bottom_sheet.h"
#include "ui/common/money.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/pos_scope.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/core/t1_format.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_amount_paint.h"
#include "t1_ui/foundation/t1_palette.h"
#include "t1_ui/foundation/t1_status.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/pos/t1_pos_pressable.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/states/t1_spinner.h"
#include "t1_ui/t1_context.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetricsF>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pos {

namespace {

constexpr char16_t kMenuItemIcon = 0xE56C; // restaurant_menu
constexpr char16_t kDoneIcon = 0xE86C; // check_circle
constexpr char16_t kOfflineIcon = 0xE648; // signal_cellular_off
constexpr char16_t kLockIcon = 0xE897; // lock
constexpr char16_t kNoMenuIcon = 0xE56C;
// The widest a menu tile gets, its fixed height, and the gap, which KioskTileFlow also uses as the
// margin at both sides.
constexpr int kTileMaxWidth = 480;
constexpr int kTileHeight = 360;
constexpr int kTileGap = 24;

// The frame of the kiosk: rebuilt on every change of either controller and,
// through refresh(), on every change of the kiosk's own view state (once per
// turn of the loop, so a control is never deleted under its own press).
class KioskFrame : public RestaurantBuilder {
public:
    using RestaurantBuilder::RestaurantBuilder;

    void refresh()
    {
        if (m_pending)
            return;
        m_pending = true;
        // The frame is the timer's context object, so a frame deleted before the next turn is not
        // called.
        QTimer::singleShot(0, this, [this] {
            // Cleared before the rebuild: a refresh() asked for while the rebuild runs then queues
            // another turn instead of being dropped.
            m_pending = false;
            rebuild();
        });
    }

private:
    // True from the first refresh() until its rebuild starts; further calls in between are folded
    // into that one.
    bool m_pending = false;
};

// Without a colour function the text takes the palette's text colour, and with an empty key the
// widget gets no object name.
t1ui::T1Text* text(QWidget* parent, const QString& key, const QString& value, t1ui::T1Text::StyleFn style,
                   t1ui::T1Text::ColorFn color = {})
{
    if (!color)
        color = [](const QWidget* w) { return t1ui::t1c(w).text; };
    auto* t = new t1ui::T1Text(value, std::move(style), std::move(color), parent);
    if (!key.isEmpty())
        t->setObjectName(key);
    return t;
}

t1ui::T1Text::ColorFn badInk()
{
    return [](const QWidget* w) { return t1ui::t1Status(w).bad.ink; };
}

t1ui::T1Text::ColorFn mutedInk()
{
    return [](const QWidget* w) { return t1ui::t1c(w).textSecondary; };
}

QString money(const QWidget* context, const Dec& amount)
{
    return t1ui::t1Format(context).money(amount.toFixed(2), 2);
}

// An amount as the accessibility bus reads it: with its currency.
QString spokenMoney(const QWidget* context, const QString& amount)
{
    return t1ui::t1TrFill(context, QStringLiteral("{0} ريال سعودي"), QStringLiteral("{0} Saudi riyals"), {amount});
}

// A riyal amount: the sign beside the figures, read out as riyals.
Money* moneyText(QWidget* parent, const QString& key, const Dec& amount, t1ui::T1TextStyle style)
{
    auto* shown = new Money(amount, style, false, parent);
    if (!key.isEmpty())
        shown->setObjectName(key);
    return shown;
}

QString errorText(const QWidget* context, const PosError& error)
{
    return t1ui::t1IsAr(context) ? error.messageAr() : error.messageEn();
}

// On an English screen an item whose English name is missing or empty still shows its Arabic name,
// so a line is not left blank for want of a translation.
QString itemName(const QWidget* context, const RestItem& item)
{
    if (t1ui::t1IsAr(context) || !item.nameEn || item.nameEn->isEmpty())
        return shownText(item.nameAr);
    return shownText(*item.nameEn);
}

// Follows the same fallback as itemName(): a missing or empty English name gives the Arabic one.
QString categoryName(const QWidget* context, const Category& category)
{
    if (t1ui::t1IsAr(context) || !category.nameEn || category.nameEn->isEmpty())
        return category.nameAr;
    return *category.nameEn;
}

// The number of pieces in the order: the whole part of each live quantity.
int pieces(const std::optional<RestOrder>& order)
{
    if (!order)
        return 0;
    int count = 0;
    // A quantity of 2.5 adds 2 and one of 0.5 adds nothing, so the count can be 0 while the cart
    // has a line. For that reason browseView() decides from live(), not from this number, whether
    // the guest can pay.
    for (const RestItem& item : order->live())
        count += static_cast<int>(item.qty.toIntTruncated());
    return count;
}

// A product tile of the menu: a picture area with the menu-item glyph, the
// name and the price, or "Sold out" in the bad tone.
class KioskItemTile : public t1ui::T1PosPressable {
public:
    // price: the amount as shown, or "Sold out"; spoken: what the bus reads for it.
    KioskItemTile(QString name, QString price, QString spoken, bool soldOut, QWidget* parent)
        : T1PosPressable(parent)
        , m_name(std::move(name))
        , m_price(std::move(price))
        , m_soldOut(soldOut)
    {
        // The name and price are painted, not held by child widgets, so the label is what carries
        // them to the accessibility bus.
        setLabel(m_name + QStringLiteral(" · ") + spoken);
        setMinimumHeight(200);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override
    {
        const auto& c = t1ui::t1c(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath frame;
        frame.addRoundedRect(box, 16, 16);
        p.fillPath(frame, state.pressed ? c.surfaceHover : c.surfaceRaised);
        p.setPen(QPen(c.border, 1));
        p.drawPath(frame);

        // The strip below the picture holds a gap of 8, the name at 48 and the price at 36. In a
        // tile 360 high the box runs from 1 to 359, the picture from 13 to 251, the name from 259
        // to 307 and the price from 307 to 343, which leaves 16 at the bottom.
        const qreal textHeight = 96;
        const QRectF picture(box.left() + 12, box.top() + 12, box.width() - 24, box.height() - textHeight - 24);
        QPainterPath pic;
        pic.addRoundedRect(picture, 12, 12);
        p.fillPath(pic, c.surfaceSunken);
        QFont glyph(QStringLiteral("Material Symbols Rounded"));
        // Half the picture's height, up to 72: a picture 238 high gets the full 72, while at the
        // minimum tile height of 200 the picture is 78 high and the glyph 39.
        glyph.setPixelSize(static_cast<int>(std::min<qreal>(72, picture.height() * 0.5)));
        p.setFont(glyph);
        p.setPen(c.textMuted);
        p.drawText(picture, Qt::AlignCenter, QString(QChar(kMenuItemIcon)));

        const t1ui::T1Typography& type = t1ui::t1Type(this);
        const QRectF nameBox(box.left() + 16, picture.bottom() + 8, box.width() - 32, 48);
        p.setFont(type.heading3.font());
        p.setPen(c.text);
        const Qt::Alignment start = Qt::AlignLeading | Qt::AlignVCenter;
        // The name is shortened as one long line of nearly twice the box width and then wrapped,
        // so a name too long for two lines ends in an ellipsis instead of running on into the
        // price.
        p.drawText(nameBox, int(start | Qt::TextWordWrap),
                   p.fontMetrics().elidedText(m_name, Qt::ElideRight, int(nameBox.width() * 2 - 8)));
        const QRectF priceBox(box.left() + 16, nameBox.bottom(), box.width() - 32, 36);
        const QFont priceFont = type.titleLg.withWeight(600).font();
        // The words for a sold-out item are not an amount, so they skip the amount painter and are
        // drawn as plain text in the bad tone.
        if (!m_soldOut) {
            t1ui::T1AmountPaint::draw(p, priceBox, m_price, priceFont, c.text, start);
            return;
        }
        p.setFont(priceFont);
        p.setPen(t1ui::t1Status(this).bad.ink);
        p.drawText(priceBox, int(start), m_price);
    }

private:
    QString m_name;
    // Holds the sold-out words in place of an amount when m_soldOut is set; paintContent() relies
    // on the flag, not on the text, to tell them apart.
    QString m_price;
    bool m_soldOut;
};

// The tiles of the menu in rows: as many columns as fit at most 480 wide,
// 24 apart; the height follows the rows.
class KioskTileFlow : public QWidget {
public:
    explicit KioskTileFlow(QWidget* parent)
        : QWidget(parent)
    {
    }

    // The tile must already be a child of the flow: add() does not take it over, and arrange()
    // places it in the flow's own coordinates.
    void add(QWidget* tile)
    {
        m_tiles.append(tile);
        arrange(width());
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        arrange(width());
    }

private:
    // Width 1080 leaves 1032 between the margins, which gives (1032 + 24 + 479) / 504 = 3 columns.
    // Each tile is (1032 - 48) / 3 = 328 wide, and the tiles stand at x = 24, 376 and 728, ending
    // 24 short of the right edge.
    void arrange(int width)
    {
        const int inner = std::max(1, width - 2 * kTileGap);
        const int columns = std::max(1, (inner + kTileGap + kTileMaxWidth - 1) / (kTileMaxWidth + kTileGap));
        // The cap counts just past an exact fit. At width 1056 the inner width is 1008 and there
        // are still 2 columns; an even split would make them 492 wide, so they stay at 480 and the
        // 24 left over are shared between the two sides.
        const int tileWidth = std::min(kTileMaxWidth, (inner - (columns - 1) * kTileGap) / columns);
        const int used = columns * tileWidth + (columns - 1) * kTileGap;
        const int left = kTileGap + std::max(0, (inner - used) / 2);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (int i = 0; i < m_tiles.size(); ++i) {
            const int row = i / columns;
            const int column = i % columns;
            int x = left + column * (tileWidth + kTileGap);
            if (rtl)
                x = width - x - tileWidth;
            m_tiles[i]->setGeometry(x, kTileGap / 2 + row * (kTileHeight + kTileGap), tileWidth, kTileHeight);
        }
        const int rows = (static_cast<int>(m_tiles.size()) + columns - 1) / columns;
        // Half a gap stands above the first row and half below the last: two rows take 2 * 360 + 2
        // * 24 = 768. The scroll area fits the flow to its viewport but not below this minimum,
        // and that is what makes a long menu scroll.
        setMinimumHeight(rows == 0 ? 0 : rows * kTileHeight + rows * kTileGap);
    }

    QList<QWidget*> m_tiles;
};

// The whole attract view is one press target ("Touch anywhere to order").
class AttractArea : public t1ui::T1PosPressable {
public:
    using T1PosPressable::T1PosPressable;

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState&) override { p.fillRect(rect(), t1ui::t1c(this).bg); }
};

} // namespace

// idleMs is how long a browsing guest may leave the screen untouched before it goes back to the
// start. A timer passed in becomes the screen's own; with none, a QtLoopTimer is made.
KioskScreen::KioskScreen(QWidget* parent, int idleMs, std::unique_ptr<LoopTimer> idleTimer)
    : QWidget(parent)
    , m_idleMs(idleMs)
    , m_idle(idleTimer ? std::move(idleTimer) : std::make_unique<QtLoopTimer>())
{
    setObjectName(kiosk_keys::screen);
    // A guest's language button changes the program's language: the screen
    // rebuilds in place (its body follows the change) and keeps its stage,
    // so the guest goes on to the menu instead of seeing the attract view
    // again.
    setProperty(kFollowsLanguage, true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The frame has to be a direct child of the screen, because rebuild() finds it by looking
    // among direct children only.
    auto* frame = new KioskFrame(
        [this](QWidget* context, PosController& pos, RestaurantController& rest) { return build(context, pos, rest); },
        this);
    column->addWidget(frame, 1);
    // Every press on the screen, and on the sheets and dialogs it opens,
    // counts as a touch.
    qApp->installEventFilter(this);
}

KioskScreen::~KioskScreen()
{
    qApp->removeEventFilter(this);
    m_idle->stop();
    // A charge still held would vanish with the screen. One whose sale is under way is not in
    // m_charged at that moment, so payCard() settles it and it is not handed over twice.
    keepCharged();
}

void KioskScreen::keepCharged()
{
    // The money was taken and no sale holds it: the cashier takes it or
    // refunds it from the late approvals.
    if (!m_charged)
        return;
    const Charged charged = *m_charged;
    // Emptied before the call: if keepCardTender() leads back here, there is nothing left to hand
    // over a second time.
    m_charged.reset();
    if (charged.till)
        charged.till->keepCardTender(charged.tender);
}

// payCard() asks this before it charges, and the cart sheet hides its card button by the same
// comparison, so the two have to change together.
bool KioskScreen::cardOffered(const PosController& pos) const
{
    // The manual terminal takes any code typed from a slip; a guest has none.
    return pos.terminal() != TerminalVendor::manual;
}

bool KioskScreen::ownsWidget(const QObject* object) const
{
    // Walks the object parents by hand because a dialog opened from the screen is a window of its
    // own, and QWidget::isAncestorOf() does not look across windows.
    for (const QObject* o = object; o; o = o->parent()) {
        if (o == this)
            return true;
    }
    return false;
}

bool KioskScreen::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A press passes the filter once for each widget it is offered to; every
    // one of them only restarts the timer.
    if ((type == QEvent::MouseButtonPress || type == QEvent::TouchBegin) && watched->isWidgetType()
        && ownsWidget(watched))
        touch();
    // The press is only observed. The base filter returns false, so the event goes on to the
    // widget it was meant for.
    return QWidget::eventFilter(watched, event);
}

void KioskScreen::rebuild()
{
    // The frame puts the work off to the next turn of the loop, so a tap handler may call this and
    // go on using the widget it belongs to.
    if (auto* frame = findChild<KioskFrame*>(QString(), Qt::FindDirectChildrenOnly))
        frame->refresh();
}

// Does not start the idle timer: a caller that enters browse or done has to call touch() as well,
// or the screen stays there until the next press.
void KioskScreen::setStage(Stage stage)
{
    m_stage = stage;
    rebuild();
}

// Stops the timer first and starts it again only in browse and done, so a press made while a
// payment runs cannot bring the reset closer.
void KioskScreen::touch()
{
    m_idle->stop();
    if (m_stage != Stage::browse && m_stage != Stage::done)
        return;
    QPointer<KioskScreen> self(this);
    // The delay belongs to the stage at the time of the touch, so a change from browse to done
    // needs a fresh touch() to switch from m_idleMs to kDoneMs.
    m_idle->start(m_stage == Stage::done ? kDoneMs : m_idleMs, [self] {
        if (!self)
            return;
        self->m_idle->stop();
        self->reset();
    });
}

// Clears the guest's state in a fixed order: open sheets are rejected, the order is discarded, a
// held charge is handed over, and only then does the attract view come back. While an order is
// being paid it does nothing at all.
void KioskScreen::reset()
{
    // A guest who is paying is never sent back to the start.
    if (m_stage == Stage::paying)
        return;
    m_idle->stop();
    // A sheet the last guest left open (the cart, an item's options) goes
    // with them; its step then ends without an answer.
    for (QDialog* dialog : findChildren<QDialog*>()) {
        if (dialog->isVisible())
            dialog->reject();
    }
    if (m_order) {
        RestaurantController& rest = RestaurantScope::of(this);
        // Copied out because handToCounter() clears m_order at its start and goes on working with
        // the id.
        const QString localId = *m_order;
        rest.discard(localId);
        // An order the kitchen already has (a card that failed after it was
        // fired) is not the next guest's: it goes to the counter, unpaid.
        const std::optional<RestOrder> left = rest.byLocal(localId);
        if (left && !left->live().empty()) {
            // The hand-over takes the guest to the done view, so the rest of this method is
            // skipped. When that view times out reset() runs again, finds no order and gets as far
            // as the attract view.
            spawn(handToCounter(localId), QStringLiteral("send the kiosk order to the counter"));
            return;
        }
    }
    // Comes before the order is forgotten, so that the next guest starts with no charge held on
    // the screen.
    keepCharged();
    m_order.reset();
    m_number.reset();
    m_message.reset();
    m_paidByCard = false;
    m_handedToCounter = false;
    m_chargedAtCounter.reset();
    setStage(Stage::attract);
}

QCoro::Task<void> KioskScreen::handToCounter(QString localId)
{
    QPointer<KioskScreen> self(this);
    QPointer<RestaurantController> rest(&RestaurantScope::of(this));
    // A card already charged for this order stays its payment: the cashier
    // finishes the order with it, and the guest is told so, never asked to
    // pay a second time.
    if (m_charged && m_charged->order == localId)
        m_chargedAtCounter = m_charged->tender.amount;
    keepCharged();
    m_order.reset();
    m_message.reset();
    // In this stage reset() does nothing, cartSheet() refuses to open and Pay shows as busy, so
    // nothing else starts while the order is being sent.
    setStage(Stage::paying);
    try {
        // As "Pay at the counter": what the guest added since goes along,
        // held; nothing new is fired.
        QCoro::Task<void> sending = rest->send(localId, std::nullopt, false);
        co_await std::move(sending);
    } catch (const PosError&) {
        // The order stays open at the counter with what it has; the guest
        // is told where to pay all the same.
    }
    if (!self)
        co_return;
    const std::optional<RestOrder> sent = rest ? rest->byLocal(localId) : std::nullopt;
    // An order without a number, or one no longer in the list, leaves this empty, and doneView()
    // then shows a dash.
    m_number = sent ? sent->number : std::nullopt;
    m_paidByCard = false;
    m_handedToCounter = true;
    setStage(Stage::done);
    touch();
}

void KioskScreen::start(const QString& language)
{
    AppScope::of(this).settings().setLocale(language);
    setStage(Stage::browse);
    // The press reached eventFilter() while the stage was still attract, where touch() starts
    // nothing, so the timer has to be started here.
    touch();
}

// False in three cases: no order was started, the order is no longer known to the controller, or
// it has no live item left.
bool KioskScreen::hasLiveItem() const
{
    if (!m_order)
        return false;
    const std::optional<RestOrder> order = RestaurantScope::of(this).byLocal(*m_order);
    return order && !order->live().empty();
}

QString KioskScreen::order()
{
    RestaurantController& rest = RestaurantScope::of(this);
    // The guest's order is used again as long as the controller still knows it; if it is gone, a
    // new one takes its place. A PosError from newOrder() passes through to the caller, and pick()
    // shows it as a message.
    if (m_order && rest.byLocal(*m_order))
        return *m_order;
    const RestOrder created = rest.newOrder(OrderType::kiosk);
    m_order = created.localId;
    return created.localId;
}

std::optional<QString> KioskScreen::highlightedCategory() const
{
    const QList<Category>& categories = PosScope::of(this).catalog().categories();
    if (categories.isEmpty())
        return std::nullopt;
    // The choice counts only while the catalog still has that category. After a catalog change
    // that drops it, the first category is used, so the highlighted tile and the product grid do
    // not point at something that is gone.
    if (m_chosenCategory) {
        for (const Category& c : categories) {
            if (c.id == *m_chosenCategory)
                return m_chosenCategory;
        }
    }
    return categories.front().id;
}

// Finds the cheapest product that can be added with one tap. Nothing is offered until an item has
// been added, because the category of that item is the one to stay away from.
std::optional<Product> KioskScreen::suggestion() const
{
    if (!m_order || !m_lastCategory)
        return std::nullopt;
    const RestaurantController& rest = RestaurantScope::of(this);
    const std::optional<RestOrder> order = rest.byLocal(*m_order);
    if (!order)
        return std::nullopt;
    QSet<QString> inOrder;
    for (const RestItem& item : order->live()) {
        if (item.productId)
            inOrder.insert(*item.productId);
    }
    std::optional<Product> best;
    std::optional<Dec> bestPrice;
    for (const Product& p : PosScope::of(this).catalog().products()) {
        // Products with options are passed over along with the sold-out ones and those already in
        // the order, since options would need a choice first.
        if (!p.categoryId || *p.categoryId == *m_lastCategory || inOrder.contains(p.id) || rest.soldOut().contains(p.id)
            || !rest.optionsFor(p.id).isEmpty() || !servedAtTables(p, PosScope::of(this).catalog()))
            continue;
        Dec price = Dec::zero();
        try {
            price = Dec::of(p.salePrice);
        } catch (const std::exception&) {
            // A price that does not parse cannot be compared, so the product is left out instead
            // of counting as free.
            continue;
        }
        // Strictly less, so of equal prices the first in the catalog stays: prices 9, 5 and 5 give
        // the second product.
        if (!bestPrice || price < *bestPrice) {
            best = p;
            bestPrice = price;
        }
    }
    return best;
}

// --- views ---------------------------------------------------------------------------

QWidget* KioskScreen::build(QWidget* context, PosController& pos, RestaurantController& rest)
{
    // Checked at each build, before the stage: a session that ends or lacks either permission
    // brings up the gate at once, while the stage itself is kept for when a permitted user
    // returns.
    const std::optional<CashierSession>& session = pos.session();
    if (!session || !session->can(QStringLiteral("orders.create")) || !session->can(QStringLiteral("pos.sell")))
        return gateView(context, pos);
    switch (m_stage) {
    case Stage::attract:
        return attractView(context, pos);
    case Stage::done:
        return doneView(context);
    // Paying has no view of its own. It shows the browse view, which turns Pay into a busy,
    // disabled button.
    case Stage::browse:
    case Stage::paying:
        break;
    }
    return browseView(context, pos, rest);
}

QWidget* KioskScreen::gateView(QWidget* context, PosController& pos)
{
    t1ui::T1EmptyStateArgs args;
    args.icon = kLockIcon;
    args.framed = true;
    args.title = t1ui::t1Tr(context, QStringLiteral("الكشك يحتاج موظف بصلاحية البيع وإنشاء الطلبات"),
                            QStringLiteral("The kiosk needs a staff member who may sell and create orders"));
    args.actionLabel = t1ui::t1Tr(context, QStringLiteral("تبديل المستخدم"), QStringLiteral("Switch user"));
    QPointer<PosController> till(&pos);
    args.onAction = [till] {
        if (till)
            till->lock();
    };
    auto* holder = new QWidget(context);
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(24, 24, 24, 24);
    auto* state = new t1ui::T1EmptyState(args, holder);
    state->setObjectName(kiosk_keys::gate);
    // The button is made by the empty state from the arguments above, so it can be named only
    // afterwards, and only if there is one.
    if (state->actionButton())
        state->actionButton()->setObjectName(kiosk_keys::switchUser);
    box->addWidget(state, 0, Qt::AlignCenter);
    return holder;
}

namespace {

// The display face's Arabic letters reach past its ascent and descent (the
// tails of ى and ج, the hamza of أ): a line as tall as the style says would
// cut them. Each line is made tall enough for their ink, centred as the
// text draws its lines.
t1ui::T1TextStyle roomyLines(t1ui::T1TextStyle style)
{
    const QFontMetricsF m(style.font());
    qreal deepest = m.descent();
    qreal highest = m.ascent();
    for (const QString& letters : {QStringLiteral("جىيقع"), QStringLiteral("أإآلك")}) {
        const QRectF ink = m.tightBoundingRect(letters);
        deepest = std::max(deepest, ink.bottom());
        // Heights above the baseline are negative in the rectangle, hence the minus sign before
        // comparing with the ascent.
        highest = std::max(highest, -ink.top());
    }
    // In a centred line the baseline lies half of (ascent - descent) below the middle, and the ink
    // must fit on both sides of that. With ascent 80, descent 20, deepest 35 and highest 90, the
    // bottom needs 80 - 20 + 70 = 130 and the top 180 - 80 + 20 = 120, so the line must be 130
    // high.
    const qreal needed = std::max(m.ascent() - m.descent() + 2 * deepest, 2 * highest - m.ascent() + m.descent());
    // The height is only ever raised, never lowered, and a size of zero is left alone because the
    // new value is a multiple of the size.
    if (style.size > 0 && style.lineHeightPx() < needed)
        style.lineHeight = std::ceil(needed) / style.size;
    return style;
}

QString kioskTitle(const QWidget*, const PosController& pos)
{
    const Json& settings = pos.posSettings();
    // Each level is checked before the next is read, since the settings may lack the tenant or
    // hold another type there. Without a usable tenant name the device's name is shown, and
    // without a device the title is empty.
    if (settings.is_object()) {
        auto tenant = settings.find("tenant");
        if (tenant != settings.end() && tenant->is_object()) {
            auto name = tenant->find("nameAr");
            if (name != tenant->end() && name->is_string() && !name->get<std::string>().empty())
                return shownText(QString::fromStdString(name->get<std::string>()));
        }
    }
    if (pos.device())
        return shownText(pos.device()->name);
    return {};
}

} // namespace

QWidget* KioskScreen::attractView(QWidget* context, PosController& pos)
{
    auto* area = new AttractArea(context);
    area->setObjectName(kiosk_keys::attract);
    const QString prompt = t1ui::t1Tr(context, QStringLiteral("اضغط في أي مكان للطلب"),
                                      QStringLiteral("Touch anywhere to order"));
    area->setLabel(prompt);
    QPointer<KioskScreen> self(this);
    // The handler belongs to the area itself, so the plain pointer to it is valid whenever the
    // handler runs. A tap outside the two buttons starts in the language now shown, and a button
    // starts in its own.
    area->setOnTap([self, area] {
        if (self)
            self->start(t1ui::t1IsAr(area) ? QStringLiteral("ar") : QStringLiteral("en"));
    });
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);
    column->addStretch(1);
    // This title goes through roomyLines() because it is set in the large display style, where the
    // Arabic letters would otherwise be cut; the smaller title in header() uses its style as it
    // is.
    auto* title = text(area, kiosk_keys::title, kioskTitle(context, pos), [](const QWidget* w) {
        return roomyLines(t1ui::t1Type(w).display2.withWeight(700));
    });
    title->setAlignment(Qt::AlignCenter);
    title->setMaxLines(2);
    title->setHeading(true);
    column->addWidget(title);
    auto* touchText = text(area, kiosk_keys::attract + QStringLiteral("-text"), prompt,
                           [](const QWidget* w) { return t1ui::t1Type(w).heading2; }, mutedInk());
    touchText->setAlignment(Qt::AlignCenter);
    column->addWidget(touchText);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    buttons->addStretch(1);
    // The language names read the same in both languages.
    for (const auto& [key, label, code] :
         {std::tuple{kiosk_keys::arabic, QStringLiteral("عربي"), QStringLiteral("ar")},
          std::tuple{kiosk_keys::english, QStringLiteral("English"), QStringLiteral("en")}}) {
        const QString language = code;
        auto* button = new t1ui::T1Button(
            label,
            [self, language] {
                if (self)
                    self->start(language);
            },
            t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::lg, area);
        button->setObjectName(key);
        button->setFixedSize(200, 72);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    return area;
}

QWidget* KioskScreen::header(QWidget* context, PosController& pos)
{
    auto* bar = new QWidget(context);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 16, 24, 8);
    row->setSpacing(12);
    auto* title = text(bar, kiosk_keys::title, kioskTitle(context, pos),
                       [](const QWidget* w) { return t1ui::t1Type(w).heading1; });
    title->setHeading(true);
    row->addWidget(title, 1);
    const bool arabic = t1ui::t1IsAr(context);
    QPointer<KioskScreen> self(this);
    for (const auto& [code, label] : {std::pair{QStringLiteral("ar"), QStringLiteral("عربي")},
                                      std::pair{QStringLiteral("en"), QStringLiteral("English")}}) {
        auto* chip = new RestTile(kiosk_keys::language(code), label, QString(), 56, true, bar);
        chip->setSelected((code == u"ar") == arabic);
        const QString language = code;
        // Changes the language and nothing else: unlike start() it leaves the stage alone, so a
        // guest can switch in the middle of an order and keep the cart.
        chip->setOnTap([self, language] {
            if (self)
                AppScope::of(self).settings().setLocale(language);
        });
        chip->setMinimumWidth(120);
        row->addWidget(chip);
    }
    return bar;
}

QWidget* KioskScreen::productGrid(QWidget* context, PosController& pos, RestaurantController& rest)
{
    const Catalog& catalog = pos.catalog();
    if (catalog.isEmpty()) {
        t1ui::T1EmptyStateArgs args;
        args.icon = kNoMenuIcon;
        args.title = t1ui::t1Tr(context, QStringLiteral("المنيو غير متاح الحين"),
                                QStringLiteral("The menu is not available right now"));
        args.description = t1ui::t1Tr(context, QStringLiteral("اطلب من الكاشير."), QStringLiteral("Please order at the counter."));
        auto* holder = new QWidget(context);
        auto* box = new QVBoxLayout(holder);
        auto* state = new t1ui::T1EmptyState(args, holder);
        state->setObjectName(kiosk_keys::noMenu);
        box->addWidget(state, 0, Qt::AlignCenter);
        return holder;
    }
    auto* scroll = new QScrollArea(context);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    auto* flow = new KioskTileFlow(scroll);
    const bool arabic = t1ui::t1IsAr(context);
    QPointer<KioskScreen> self(this);
    for (const Product& product : catalog.search(QString(), highlightedCategory())) {
        // The same test is made in suggestion(), so a product kept off the menu is not offered as
        // an extra either.
        if (!servedAtTables(product, catalog))
            continue;
        // A sold-out product keeps its tile, with the words in place of the price, so the guest
        // sees that it is out instead of looking for it.
        const bool soldOut = rest.soldOut().contains(product.id);
        const QString price = soldOut ? t1ui::t1Tr(context, QStringLiteral("نفد"), QStringLiteral("Sold out"))
                                      : t1ui::t1Format(context).shape(rest.menuPrice(product));
        auto* cell = new QWidget(flow);
        auto* cellColumn = new QVBoxLayout(cell);
        cellColumn->setContentsMargins(0, 0, 0, 0);
        cellColumn->setSpacing(8);
        auto* tile = new KioskItemTile(shownText(product.name(arabic)), price,
                                       soldOut ? price : spokenMoney(context, price), soldOut, cell);
        tile->setObjectName(kiosk_keys::item(product.id));
        if (!soldOut) {
            // The product is captured by value, so the tap does not depend on the catalog entry
            // the loop was reading, which may have been replaced by then.
            tile->setOnTap([self, product] {
                if (self)
                    spawn(self->pick(product), QStringLiteral("add to the kiosk order"));
            });
        } else {
            // Not tappable, still read out with its state.
            tile->setOnTap({});
        }
        // The tile alone stretches. The cell's height is fixed by the flow, so a nutrition line
        // under the tile takes its space from the tile, and paintContent() makes the picture
        // smaller to match.
        cellColumn->addWidget(tile, 1);
        if (hasNutrition(product))
            cellColumn->addWidget(new NutritionFacts(product, true, cell));
        flow->add(cell);
    }
    scroll->setWidget(flow);
    return scroll;
}

QWidget* KioskScreen::browseView(QWidget* context, PosController& pos, RestaurantController& rest)
{
    auto* view = new QWidget(context);
    view->setObjectName(kiosk_keys::browse);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(header(view, pos));
    QPointer<KioskScreen> self(this);

    if (!pos.online()) {
        auto* banner = new QFrame(view);
        banner->setObjectName(kiosk_keys::offline);
        // A plain frame does not paint its palette's window colour unless this is set, and the
        // banner would stay without its tint.
        banner->setAutoFillBackground(true);
        QPalette palette = banner->palette();
        palette.setColor(QPalette::Window, t1ui::t1Status(view).warn.soft);
        banner->setPalette(palette);
        auto* row = new QHBoxLayout(banner);
        row->setContentsMargins(24, 12, 24, 12);
        row->setSpacing(8);
        row->addWidget(new RestGlyph(kOfflineIcon, 22, t1ui::T1ToneName::warn, banner));
        const QString said = t1ui::t1Tr(view, QStringLiteral("بدون إنترنت — الطلب يوصل المطبخ عبر الشبكة المحلية"),
                                        QStringLiteral("No internet — your order reaches the kitchen over the local network"));
        auto* line = text(banner, kiosk_keys::offline + QStringLiteral("-text"), said,
                          [](const QWidget* w) { return t1ui::t1Type(w).title; },
                          [](const QWidget* w) { return t1ui::t1Status(w).warn.ink; });
        line->setMaxLines(2);
        row->addWidget(line, 1);
        t1ui::T1A11y::set(banner, QAccessible::StaticText, said);
        column->addWidget(banner);
    }

    const QList<Category>& categories = pos.catalog().categories();
    if (!categories.isEmpty()) {
        auto* strip = new QScrollArea(view);
        strip->setObjectName(kiosk_keys::categories);
        strip->setFrameShape(QFrame::NoFrame);
        strip->setFixedHeight(96);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        strip->setWidgetResizable(true);
        auto* tiles = new QWidget(strip);
        auto* row = new QHBoxLayout(tiles);
        // Room for the sideways bar when the tiles overflow.
        row->setContentsMargins(24, 4, 24, 4);
        row->setSpacing(12);
        // productGrid() asks the same method, so the tile marked here is the category whose
        // products are listed below.
        const std::optional<QString> highlighted = highlightedCategory();
        for (const Category& category : categories) {
            auto* tile = new RestTile(kiosk_keys::category(category.id), categoryName(view, category), QString(), 64,
                                      true, tiles);
            tile->setSelected(highlighted && *highlighted == category.id);
            tile->setMinimumWidth(160);
            const QString id = category.id;
            tile->setOnTap([self, id] {
                if (!self)
                    return;
                self->m_chosenCategory = id;
                // The rebuild will delete this very tile; it happens on a later turn of the loop,
                // when the press on the tile is over.
                self->rebuild();
            });
            row->addWidget(tile);
        }
        row->addStretch(1);
        strip->setWidget(tiles);
        column->addWidget(strip);
    }

    auto* grid = productGrid(view, pos, rest);
    // The one part with a stretch factor: the grid takes the height that the banners, the message
    // and the bottom bar leave over.
    column->addWidget(grid, 1);

    // Worked out afresh at each build. Once the suggested product is in the order it no longer
    // qualifies, so the banner moves on to another product or disappears.
    if (const std::optional<Product> offer = suggestion()) {
        auto* banner = new QFrame(view);
        banner->setObjectName(kiosk_keys::upsell);
        banner->setAutoFillBackground(true);
        QPalette palette = banner->palette();
        palette.setColor(QPalette::Window, t1ui::t1c(view).accentSoft);
        banner->setPalette(palette);
        auto* row = new QHBoxLayout(banner);
        row->setContentsMargins(24, 12, 24, 12);
        row->setSpacing(16);
        const QString nameEn = offer->nameEn && !offer->nameEn->isEmpty() ? *offer->nameEn : offer->nameAr;
        const QString ask = t1ui::t1TrFill(view, QStringLiteral("أضف {0} مع طلبك؟"), QStringLiteral("Add {0} to your order?"),
                                           {offer->nameAr}, {nameEn});
        auto* question = text(banner, kiosk_keys::upsell + QStringLiteral("-text"), ask,
                              [](const QWidget* w) { return t1ui::t1Type(w).titleLg; });
        question->setMaxLines(2);
        row->addWidget(question, 1);
        // suggestion() has already dropped products whose price does not parse, so this zero is
        // only a starting value.
        Dec price = Dec::zero();
        try {
            price = Dec::of(offer->salePrice);
        } catch (const std::exception&) {
        }
        row->addWidget(moneyText(banner, kiosk_keys::upsell + QStringLiteral("-price"), price,
                                 t1ui::t1Type(view).titleLg.withWeight(600)));
        // The button outlives offer, which ends with this block, so the handler gets a copy of its
        // own.
        const Product product = *offer;
        auto* add = new t1ui::T1Button(
            t1ui::t1Tr(view, QStringLiteral("أضف"), QStringLiteral("Add")),
            [self, product] {
                if (self)
                    spawn(self->pick(product), QStringLiteral("add the suggestion to the kiosk order"));
            },
            t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::lg, banner);
        add->setObjectName(kiosk_keys::upsellAdd);
        row->addWidget(add);
        t1ui::T1A11y::set(banner, QAccessible::Grouping, ask);
        column->addWidget(banner);
    }

    // Empty when no order was started or when the controller no longer knows it; the bar below
    // then shows a zero total and Pay is disabled.
    const std::optional<RestOrder> current = m_order ? rest.byLocal(*m_order) : std::nullopt;
    // Starts from the stored message. The notice about an earlier charge is derived from the
    // present state at each build and takes its place, so it goes away by itself when the totals
    // match again.
    std::optional<QString> message = m_message;
    // A card charged for the order as it was no longer pays it as it is
    // now: the guest reads, before Pay, that it goes to the counter.
    if (m_charged && current && m_charged->order == current->localId && current->total() != m_charged->orderTotal)
        message = t1ui::t1Tr(view,
                             QStringLiteral("انخصمت بطاقتك لطلبك قبل التعديل. اضغط «ادفع» ويروح طلبك للكاشير، "
                                            "ويكمله بنفس الدفعة بدون خصم ثاني."),
                             QStringLiteral("Your card was charged for your order before it changed. Tap Pay and your "
                                            "order goes to the counter, where the cashier finishes it with that "
                                            "payment; your card is not charged again."));
    if (message) {
        auto* line = text(view, kiosk_keys::error, *message, [](const QWidget* w) { return t1ui::t1Type(w).title; },
                          badInk());
        line->setMaxLines(3);
        t1ui::T1A11y::set(line, QAccessible::StaticText, *message);
        // The text itself paints to its edges: the margin is the row's.
        auto* row = new QHBoxLayout;
        row->setContentsMargins(24, 0, 24, 0);
        row->addWidget(line);
        column->addLayout(row);
    }

    // The bottom bar: the cart summary and Pay.
    const bool live = current && !current->live().empty();
    auto* bar = new QWidget(view);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 8, 24, 24);
    row->setSpacing(16);
    const int n = pieces(current);
    const QString count = t1ui::t1Format(view).number(static_cast<std::int64_t>(n));
    // One piece is counted in the singular.
    const QString summary = n == 1 ? t1ui::t1TrFill(view, QStringLiteral("السلة · {0} صنف"), QStringLiteral("Cart · {0} item"), {count})
                                   : t1ui::t1TrFill(view, QStringLiteral("السلة · {0} أصناف"), QStringLiteral("Cart · {0} items"), {count});
    const QString cartTotal = money(view, current ? current->total() : Dec::zero());
    auto* cart = new RestTile(kiosk_keys::cart, summary, cartTotal, 80, true, bar);
    cart->setLabel(summary + QStringLiteral(" ") + spokenMoney(view, cartTotal));
    // Only an order with items makes the tile tappable. It stays so while paying, when cartSheet()
    // itself turns the tap away because the stage is not browse.
    if (live) {
        cart->setOnTap([self] {
            if (self)
                spawn(self->cartSheet(), QStringLiteral("show the kiosk cart"));
        });
    }
    row->addWidget(cart, 1);
    const bool paying = m_stage == Stage::paying;
    // Pay and the cart tile open the same sheet; the guest chooses between card and counter there.
    auto* pay = new t1ui::T1Button(paying ? t1ui::t1Tr(view, QStringLiteral("جارٍ الدفع…"), QStringLiteral("Paying…"))
                                          : t1ui::t1Tr(view, QStringLiteral("ادفع"), QStringLiteral("Pay")),
                                   [self] {
                                       if (self)
                                           spawn(self->cartSheet(), QStringLiteral("show the kiosk cart"));
                                   },
                                   t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::pos, bar);
    pay->setObjectName(kiosk_keys::pay);
    pay->setFixedHeight(80);
    pay->setMinimumWidth(240);
    pay->setLoading(paying);
    pay->setEnabled(live && !paying);
    row->addWidget(pay);
    column->addWidget(bar);
    return view;
}

QWidget* KioskScreen::doneView(QWidget* context)
{
    auto* view = new QWidget(context);
    view->setObjectName(kiosk_keys::done);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(20);
    column->addStretch(1);
    column->addWidget(new RestGlyph(kDoneIcon, 96, t1ui::T1ToneName::ok, view), 0, Qt::AlignCenter);
    auto* label = text(view, kiosk_keys::done + QStringLiteral("-title"),
                       t1ui::t1Tr(view, QStringLiteral("رقم طلبك"), QStringLiteral("Your order number")),
                       [](const QWidget* w) { return t1ui::t1Type(w).heading1; });
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    // The order can be stored or sent without a number being known here, so a dash stands in for
    // it.
    const QString shown = m_number ? t1ui::t1Format(view).shape(*m_number) : QStringLiteral("—");
    auto* number = text(view, kiosk_keys::number, shown, [](const QWidget* w) {
        t1ui::T1TextStyle style = t1ui::t1Type(w).display1.withWeight(800);
        style.size = 120;
        style.lineHeight = 1.2;
        return style;
    });
    // Keeps the number in its own order on a right-to-left screen.
    number->setForceLeftToRight(true);
    number->setAlignment(Qt::AlignCenter);
    t1ui::T1A11y::set(number, QAccessible::StaticText, shown);
    column->addWidget(number);
    // The order of the tests matters. handToCounter() sets m_handedToCounter whether or not a card
    // was charged, so m_chargedAtCounter has to be asked first; otherwise a guest whose card was
    // charged would be told to pay.
    const QString after =
        m_paidByCard ? t1ui::t1Tr(view, QStringLiteral("تم الدفع. تابع رقمك على شاشة الطلبات الجاهزة."),
                                  QStringLiteral("Paid. Watch for your number on the ready board."))
        : m_chargedAtCounter
            ? t1ui::t1TrFill(view,
                             QStringLiteral("انخصم من بطاقتك {0} ريال، وما قدرنا نكمل طلبك هنا. اعرض هذا الرقم على "
                                            "الكاشير ويكمل طلبك بنفس الدفعة، وما تنخصم مرة ثانية."),
                             QStringLiteral("Your card was charged {0} riyals, but your order could not be finished "
                                            "here. Show this number at the counter: the cashier finishes your order "
                                            "with that payment, and you are not charged again."),
                             {t1ui::t1Format(view).shape(m_chargedAtCounter->toFixed(2))})
        : m_handedToCounter
            ? t1ui::t1Tr(view, QStringLiteral("هذا الطلب ما انْدفع، وانرسل للكاشير. ادفع عند الكاشير بهذا الرقم."),
                         QStringLiteral("This order was not paid and has gone to the counter. Pay at the counter with this number."))
            : t1ui::t1Tr(view, QStringLiteral("ادفع عند الكاشير بهذا الرقم، ثم يبدأ تحضير طلبك."),
                         QStringLiteral("Pay at the counter with this number, then your order is prepared."));
    auto* note = text(view, kiosk_keys::doneText, after, [](const QWidget* w) { return t1ui::t1Type(w).heading3; },
                      mutedInk());
    note->setAlignment(Qt::AlignCenter);
    note->setMaxLines(m_chargedAtCounter ? 5 : 3);
    column->addWidget(note);
    QPointer<KioskScreen> self(this);
    // Does at once what the timer does after kDoneMs: both end in reset().
    auto* again = new t1ui::T1Button(t1ui::t1Tr(view, QStringLiteral("طلب جديد"), QStringLiteral("New order")),
                                     [self] {
                                         if (self)
                                             self->reset();
                                     },
                                     t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::pos, view);
    again->setObjectName(kiosk_keys::newOrder);
    again->setFixedWidth(320);
    column->addWidget(again, 0, Qt::AlignCenter);
    column->addStretch(1);
    return view;
}

// --- steps ---------------------------------------------------------------------------

QCoro::Task<void> KioskScreen::pick(Product product)
{
    // The product is a by-value parameter, so it stays alive in the coroutine while the guest
    // chooses options, even if the rebuilt grid has deleted the tile that was tapped.
    QPointer<KioskScreen> self(this);
    touch();
    QString localId;
    try {
        // The order is made before the options open, because pickProduct() needs its id. A guest
        // who then cancels leaves an empty order behind, which the next pick uses again.
        localId = order();
    } catch (const PosError& e) {
        m_message = errorText(this, e);
        rebuild();
        co_return;
    }
    PickOptions options;
    options.large = true;
    QCoro::Task<std::optional<RestItem>> picking = pickProduct(this, localId, product, options);
    const std::optional<RestItem> added = co_await std::move(picking);
    if (!self)
        co_return;
    if (added) {
        // Remembered for suggestion(), which looks outside this category. Nothing is recorded when
        // no item was added.
        m_lastCategory = product.categoryId;
        rebuild();
    }
    // Gives the guest a full idle period from the moment the options close.
    touch();
}

QCoro::Task<void> KioskScreen::cartSheet()
{
    // Two quick taps can each start this coroutine, so the flag lets only the first one open a
    // sheet. An empty cart, or a stage other than browse, opens none.
    if (m_sheetOpen || !hasLiveItem() || m_stage != Stage::browse)
        co_return;
    m_sheetOpen = true;
    QPointer<KioskScreen> self(this);
    // Held weakly: the sheet is a child of the screen and may be deleted along with it while the
    // coroutine waits.
    QPointer<BottomSheet> sheet = new BottomSheet(this, 0, this);
    sheet->setObjectName(kiosk_keys::cartSheet);
    sheet->setLayoutDirection(layoutDirection());
    sheet->setLocale(locale());
    t1ui::T1A11y::set(sheet, QAccessible::Dialog, t1ui::t1Tr(this, QStringLiteral("طلبك"), QStringLiteral("Your order")));
    QPointer<QWidget> body;
    RestaurantController& rest = RestaurantScope::of(this);
    PosController& pos = PosScope::of(this);
    BottomSheet* raw = sheet.data();
    const QString orderId = m_order.value_or(QString());
    // Builds the whole content anew on each call. body lives in this coroutine and is captured by
    // reference, so fill must not be called after the coroutine has ended; the connections to it
    // are cut right after the wait.
    const auto fill = [raw, &body, orderId]() {
        // Deleted later, not now, because the change that leads here may come from a Less or More
        // button inside this very body.
        if (body)
            body->deleteLater();
        RestaurantController& side = RestaurantScope::of(raw);
        PosController& till = PosScope::of(raw);
        const std::optional<RestOrder> current = side.byLocal(orderId);
        auto* holder = new QWidget(raw->content());
        body = holder;
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(24, 16, 24, 24);
        column->setSpacing(12);
        auto* title = text(holder, QString(), t1ui::t1Tr(raw, QStringLiteral("طلبك"), QStringLiteral("Your order")),
                           [](const QWidget* w) { return t1ui::t1Type(w).heading1; });
        title->setHeading(true);
        column->addWidget(title);
        const bool arabic = t1ui::t1IsAr(raw);
        const t1ui::T1Format format = t1ui::t1Format(raw);
        QPointer<RestaurantController> sideRef(&side);
        // An order that has disappeared meanwhile gives an empty list: the total shows zero and
        // both payment buttons are disabled.
        const std::vector<RestItem> items = current ? current->live() : std::vector<RestItem>{};
        for (const RestItem& item : items) {
            auto* line = new QWidget(holder);
            auto* row = new QHBoxLayout(line);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(12);
            const QString key = item.key;
            const Dec qty = item.qty;
            // Makes the handler for one button from the quantity now shown: with 2 on the line,
            // Less asks for 1 and More for 3. The controller's change then refills the sheet with
            // handlers for the new quantity.
            const auto step = [sideRef, orderId, key, qty](int by) {
                return [sideRef, orderId, key, qty, by] {
                    if (sideRef)
                        sideRef->setNewQty(orderId, key, qty + Dec::of(by));
                };
            };
            auto* less = new t1ui::T1Button(t1ui::t1Tr(raw, QStringLiteral("نقص"), QStringLiteral("Less")), step(-1),
                                            t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::lg, line);
            less->setObjectName(kiosk_keys::minus(key));
            less->setIcon(0xE15B); // remove
            less->setIconOnly(true);
            less->setTooltip(less->label());
            less->setMinimumSize(64, 64);
            row->addWidget(less);
            auto* count = text(line, kiosk_keys::qty(key), format.shape(qty.toString()),
                               [](const QWidget* w) { return t1ui::t1Type(w).titleLg.withWeight(600); });
            count->setAlignment(Qt::AlignCenter);
            count->setMinimumWidth(40);
            t1ui::T1A11y::set(count, QAccessible::StaticText, format.shape(qty.toString()));
            row->addWidget(count);
            auto* more = new t1ui::T1Button(t1ui::t1Tr(raw, QStringLiteral("زيادة"), QStringLiteral("More")), step(1),
                                            t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::lg, line);
            more->setObjectName(kiosk_keys::plus(key));
            more->setIcon(0xE145); // add
            more->setIconOnly(true);
            more->setTooltip(more->label());
            more->setMinimumSize(64, 64);
            row->addWidget(more);
            auto* names = new QVBoxLayout;
            names->setSpacing(2);
            names->addWidget(text(line, QString(), itemName(raw, item),
                                  [](const QWidget* w) { return t1ui::t1Type(w).titleLg; }));
            const QStringList modifiers = item.modifierNames(arabic);
            if (!modifiers.isEmpty()) {
                auto* extra = text(line, QString(), modifiers.join(QStringLiteral(" · ")),
                                   [](const QWidget* w) { return t1ui::t1Type(w).bodySm; }, mutedInk());
                extra->setMaxLines(2);
                names->addWidget(extra);
            }
            row->addLayout(names, 1);
            row->addWidget(moneyText(line, QString(), item.lineTotal, t1ui::t1Type(raw).titleLg.withWeight(600)));
            column->addWidget(line);
        }
        auto* divider = new QFrame(holder);
        divider->setFrameShape(QFrame::HLine);
        divider->setFixedHeight(1);
        column->addWidget(divider);
        auto* totalRow = new QHBoxLayout;
        const QString totalLabel = t1ui::t1Tr(raw, QStringLiteral("الإجمالي شامل الضريبة"), QStringLiteral("Total incl. VAT"));
        totalRow->addWidget(text(holder, QString(), totalLabel, [](const QWidget* w) { return t1ui::t1Type(w).heading3; }),
                            1);
        totalRow->addWidget(moneyText(holder, kiosk_keys::cartTotal, current ? current->total() : Dec::zero(),
                                      t1ui::t1Type(raw).heading2.withWeight(700)));
        column->addLayout(totalRow);
        const bool live = !items.empty();
        // The choice travels as the sheet's result: 1 for the card, 2 for the counter. A sheet
        // closed by reject(), as reset() does, gives 0 and starts neither.
        auto* card = new t1ui::T1Button(t1ui::t1Tr(raw, QStringLiteral("ادفع بالبطاقة"), QStringLiteral("Pay by card")),
                                        [raw] { raw->done(1); }, t1ui::T1ButtonVariant::primary,
                                        t1ui::T1ButtonSize::pos, holder);
        card->setObjectName(kiosk_keys::card);
        card->setFixedHeight(80);
        card->setExpand(true);
        // A card payment also needs an open shift on the till; paying at the counter needs only an
        // order with items. Without a shift the card button is shown but disabled.
        card->setEnabled(live && till.shift().has_value());
        card->setVisible(till.terminal() != TerminalVendor::manual);
        column->addWidget(card);
        auto* counter = new t1ui::T1Button(
            t1ui::t1Tr(raw, QStringLiteral("ادفع عند الكاشير"), QStringLiteral("Pay at the counter")),
            [raw] { raw->done(2); }, t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::pos, holder);
        counter->setObjectName(kiosk_keys::counter);
        counter->setFixedHeight(72);
        counter->setExpand(true);
        counter->setEnabled(live);
        column->addWidget(counter);
        raw->contentLayout()->addWidget(holder);
    };
    fill();
    // The sheet is the context object, so both connections also end if it is deleted during the
    // wait. Changes to the till matter here as well, since its shift and terminal decide about the
    // card button.
    const QMetaObject::Connection restChange = connect(&rest, &RestaurantController::changed, raw, fill);
    const QMetaObject::Connection posChange = connect(&pos, &PosController::changed, raw, fill);
    const int result = co_await openAndWait(sheet);
    // The closed sheet lives on until its deferred deletion, and a change arriving in that time
    // must not refill it.
    disconnect(restChange);
    disconnect(posChange);
    if (sheet)
        sheet->deleteLater();
    if (!self)
        co_return;
    // Cleared before the payment starts. From there on the paying stage keeps a second sheet from
    // opening.
    m_sheetOpen = false;
    if (result == 1)
        co_await payCard();
    else if (result == 2)
        co_await payCounter();
}

QCoro::Task<void> KioskScreen::payCard()
{
    if (!m_order)
        co_return;
    // A copy, because m_order is cleared when the sale succeeds or the order goes to the counter,
    // and the id is needed until the end.
    const QString localId = *m_order;
    QPointer<KioskScreen> self(this);
    QPointer<RestaurantController> rest(&RestaurantScope::of(this));
    QPointer<PosController> pos(&PosScope::of(this));
    if (!cardOffered(*pos))
        co_return;
    // No reset while the guest pays.
    m_idle->stop();
    m_message.reset();
    setStage(Stage::paying);
    std::optional<Tender> tender;
    // A failure after the sale was stored: reported once the order shows paid.
    std::exception_ptr afterSale;
    // The card was charged and that charge cannot pay the order as it
    // stands: the order goes to the counter with the charge kept for the
    // cashier, and the guest is never charged a second time for it.
    bool toCounter = false;
    // Ends the paying stage: back to browsing with the timer running again.
    const auto backToBrowsing = [this, self] {
        if (!self)
            return;
        setStage(Stage::browse);
        touch();
    };
    try {
        // The amount is read from the till's cart below, so the order has to be prepared there
        // first.
        QCoro::Task<void> preparing = rest->preparePay(localId);
        co_await std::move(preparing);
        if (!self || !rest || !pos)
            co_return;
        const Dec amount = Dec::of(pos->cart().totals().doc.payable);
        // A charge left from a different order must not pay this one; it goes to the cashier
        // before anything new is charged.
        if (m_charged && m_charged->order != localId)
            keepCharged();
        // A card already charged for this order pays it while the amount is
        // still the same; an order that costs something else now goes to
        // the counter instead of being charged afresh.
        if (m_charged && m_charged->tender.amount != amount) {
            // For example, 46.00 was charged, the sale failed and the guest added an item for
            // 12.00: the payable is now 58.00 and the held tender no longer matches it.
            toCounter = true;
        } else if (m_charged) {
            // The second try after a failed sale: the amount is unchanged, so the tender already
            // taken is used and the terminal is not asked again.
            tender = m_charged->tender;
        } else {
            // What the charge reports goes into m_message, and the browse view shows it while the
            // guest is at the terminal.
            const auto onMessage = [self](const QString& message) {
                if (!self)
                    return;
                self->m_message = message;
                self->rebuild();
            };
            CardTerminalPick pick = m_cardTerminal;
            // A picker set on the screen comes first; without one the till chooses the terminal.
            if (!pick) {
                pick = [pos](ManualTerminal::AskCode prompt) -> std::shared_ptr<PaymentTerminal> {
                    return pos->terminalFor(std::move(prompt));
                };
            }
            QCoro::Task<std::optional<Tender>> charging =
                chargeCardSelfService(this, *pos, amount, QStringLiteral("card"), onMessage, std::move(pick));
            tender = co_await std::move(charging);
            if (!self) {
                // The screen went away while the card was being charged, so there is no m_charged
                // to keep the tender in; it goes straight to the till.
                if (tender && pos)
                    pos->keepCardTender(*tender);
                co_return;
            }
            if (tender) {
                const std::optional<RestOrder> charged = rest ? rest->byLocal(localId) : std::nullopt;
                // Recorded as soon as the money is taken and before the sale begins, so a failure
                // from here on still finds the charge. The order's total is kept with it, and
                // browseView() compares it to notice a later change.
                m_charged = Charged{localId, *tender, pos, charged ? charged->total() : Dec::zero()};
            }
        }
        // No tender means that nothing was charged: the guest goes back to the menu with the order
        // as it was. If the controller is gone after a charge, the charge stays in m_charged.
        if (!toCounter && (!tender || !rest)) {
            backToBrowsing();
            co_return;
        }
        if (!toCounter) {
            // A paid order may leave the device's list; its number as known
            // before the sale stands in then.
            const std::optional<RestOrder> before = rest->byLocal(localId);
            // While the sale is under way the tender is the sale's: a screen
            // that goes meanwhile must not hand it to the cashier as well.
            const Charged inFlight = *m_charged; // the charge just taken, or the one reused
            m_charged.reset();
            // Taken before the sale so that storedSaleSince() can tell whether this attempt got as
            // far as being stored.
            const qint64 salesBefore = pos->salesStored();
            try {
                QCoro::Task<IssuedDoc> paying = rest->pay(localId, QList<Tender>{*tender});
                co_await std::move(paying);
            } catch (...) {
                // Asked of the store: a sale stored before the failure stands,
                // paid by this card.
                if (inFlight.till && inFlight.till->storedSaleSince(salesBefore)) {
                    // The sale exists, so the guest goes on to the done view as paid and the
                    // charge is not put back; the failure is only held for later.
                    afterSale = std::current_exception();
                } else {
                    // No sale was stored, so the charge is still unused. It returns to the screen
                    // for another try, or goes to the cashier if the screen is gone, and the error
                    // moves on to the handlers below.
                    if (self)
                        m_charged = inFlight;
                    else if (inFlight.till)
                        inFlight.till->keepCardTender(inFlight.tender);
                    throw;
                }
            }
            if (!self) {
                if (afterSale)
                    std::rethrow_exception(afterSale);
                co_return;
            }
            const std::optional<RestOrder> paid = rest ? rest->byLocal(localId) : std::nullopt;
            // The number on the paid order comes first, then the one read before the sale; with
            // neither, the done view shows a dash.
            m_number = paid && paid->number ? paid->number : before ? before->number : std::nullopt;
            m_paidByCard = true;
            // The order is finished. Without this, reset() would try to discard it and, if it were
            // still listed, send it to the counter as unpaid.
            m_order.reset();
            setStage(Stage::done);
            touch();
        }
    } catch (const PosError& e) {
        if (!self)
            co_return;
        // With a charge held and the order still known, each error code but pos.order_cart_changed
        // sends the order to the counter. That one code returns the guest to the menu with the
        // charge kept, and the next Pay uses it again if the amount is the same.
        if (m_charged && rest && rest->byLocal(localId) && e.code() != u"pos.order_cart_changed") {
            // Refused for the order itself (it changed on another device, or
            // can no longer be paid here): paying again would charge the
            // guest twice.
            toCounter = true;
        } else {
            m_message = errorText(this, e);
            if (m_charged) {
                // Without the order there is nothing left to finish here, so the charge goes to
                // the cashier. Otherwise the guest is told that Pay can be tapped again without a
                // second charge.
                if (!rest || !rest->byLocal(localId))
                    keepCharged();
                else
                    m_message = *m_message + QStringLiteral(" ")
                                + t1ui::t1Tr(this, QStringLiteral("انخصمت بطاقتك. اضغط «ادفع» لإكمال طلبك بدون خصم ثاني."),
                                             QStringLiteral("Your card was charged. Tap Pay to finish your order; it is not charged again."));
            }
            backToBrowsing();
        }
    } catch (...) {
        // Other failures get a general message, and the exception is passed on to whoever started
        // the payment. A charge put back into m_charged stays there, so another try can still use
        // it.
        const std::exception_ptr failure = std::current_exception();
        if (self) {
            m_message = t1ui::t1Tr(this, QStringLiteral("ما قدرنا نكمل الدفع. حاول مرة ثانية أو ادفع عند الكاشير."),
                                   QStringLiteral("The payment could not be completed. Try again or pay at the counter."));
            backToBrowsing();
        }
        std::rethrow_exception(failure);
    }
    // Done here and not in the handler above, because C++ does not allow co_await inside a catch
    // block; toCounter carries the decision out of it.
    if (toCounter && self) {
        QCoro::Task<void> handing = handToCounter(localId);
        co_await std::move(handing);
    }
    // Comes last, when the done view and its timer are already set, so the guest sees the paid
    // order although the failure is still passed on.
    if (afterSale)
        std::rethrow_exception(afterSale);
}

QCoro::Task<void> KioskScreen::payCounter()
{
    if (!m_order)
        co_return;
    const QString localId = *m_order;
    QPointer<KioskScreen> self(this);
    QPointer<RestaurantController> rest(&RestaurantScope::of(this));
    m_idle->stop();
    m_message.reset();
    // Keeps reset() and a second cart sheet away while the order is on its way, as payCard() does.
    setStage(Stage::paying);
    try {
        QCoro::Task<void> sending = rest->send(localId, std::nullopt, false);
        co_await std::move(sending);
        if (!self || !rest)
            co_return;
        const std::optional<RestOrder> sent = rest->byLocal(localId);
        // Read after the send has finished, so a number the order received on the way is the one
        // shown.
        m_number = sent ? sent->number : std::nullopt;
        m_paidByCard = false;
        m_order.reset();
        keepCharged();
        setStage(Stage::done);
    } catch (const PosError& e) {
        if (!self)
            co_return;
        // m_order is left as it is, so the guest returns to the same cart and can try again.
        m_message = errorText(this, e);
        setStage(Stage::browse);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self) {
            m_message = t1ui::t1Tr(this, QStringLiteral("ما قدرنا نرسل الطلب. حاول مرة ثانية."),
                                   QStringLiteral("The order could not be sent. Please try again."));
            setStage(Stage::browse);
            // Called here because the exception leaves the method before the touch() at its end is
            // reached.
            touch();
        }
        std::rethrow_exception(failure);
    }
    // Serves both remaining ways out: the done view gets its short delay, and a guest sent back to
    // the menu by a PosError gets the browsing one.
    touch();
}

} // namespace pos
