/*
 * Shows a branch's tables as a floor plan with a panel for the picked table, and runs the steps
 * that open, move, merge, bill and split its order. A change reaches the inner Body, which calls
 * fill; fill brings the plan and the panel up to date, and each replaced piece is compared by a
 * text of what it shows, so unchanged pieces stay. The picked floor and table live in m_floorId
 * and m_tableId, which taps set before asking for a rebuild. The steps are coroutines started from
 * taps; they hold the screen through a QPointer and test it after a wait, since the screen may be
 * gone by then.
 */
#include "restaurant_screens/tables_screen.h"

#include "restaurant_screens/order_actions.h"
#include "restaurant_screens/rest_common.h"
#include "restaurant_screens/table_states.h"
#include "restaurant_screens/table_tile.h"
#include "restaurant_screens/tables_keys.h"

#include "core/cashier_session.h"
#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "print/printer_config.h"
#include "restaurant/restaurant_controller.h"
#include "router/pos_router.h"
#include "ui/common/app_scope.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/guard.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"
#include "ui/printing/order_pre_bill.h"
#include "ui/printing/print_service.h"
#include "ui/top_bar/pos_menu.h"
#include "ui/top_bar/pos_top_bar.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/core/t1_format.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_amount.h"
#include "t1_ui/foundation/t1_paint.h"
#include "t1_ui/foundation/t1_palette.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/foundation/t1_typography.h"
#include "t1_ui/foundation/t1_wrap_layout.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/states/t1_empty_state.h"
#include "t1_ui/states/t1_error_state.h"
#include "t1_ui/states/t1_skeleton.h"
#include "t1_ui/t1_context.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace pos {

namespace {

constexpr char16_t kBackLtr = 0xE5C4;  // arrow_back
constexpr char16_t kBackRtl = 0xE5C8;  // arrow_forward
constexpr char16_t kMoveIcon = 0xE8D4; // swap_horiz
constexpr char16_t kMergeIcon = 0xE0B3; // call_merge
constexpr char16_t kBillIcon = 0xE8AD; // print
constexpr char16_t kSplitIcon = 0xE0B6; // call_split
constexpr char16_t kPlanIcon = 0xEA10;  // table_restaurant
constexpr char16_t kRefreshIcon = 0xE5D5; // refresh
constexpr char16_t kNoTableIcon = 0xE14B; // block
constexpr int kGridGap = 14;
constexpr int kGridPad = 16;
constexpr qint64 kMinuteMs = 60'000;

QString shaped(const QWidget* context, const QString& text)
{
    return t1ui::t1Format(context).shape(text);
}

// The Arabic name also stands in when the English one is absent or empty, so a floor chip does not
// lose its text in English.
QString floorName(const QWidget* context, const Floor& floor)
{
    if (t1ui::t1IsAr(context) || !floor.nameEn || floor.nameEn->isEmpty())
        return floor.nameAr;
    return *floor.nameEn;
}

// Puts the modifiers after the name, with the same fallback to Arabic: Tea with the modifier Mint
// reads "Tea — Mint".
QString itemName(const QWidget* context, const RestItem& item)
{
    const bool ar = t1ui::t1IsAr(context);
    QStringList parts{ar || !item.nameEn || item.nameEn->isEmpty() ? item.nameAr : *item.nameEn};
    parts.append(item.modifierNames(ar));
    return parts.join(QStringLiteral(" — "));
}

// Only exactly 1 takes the singular; 0 reads as a plural. The shaped number and the plain one are
// passed in the order of the two templates.
QString seatsText(const QWidget* context, int seats)
{
    if (seats == 1)
        return t1ui::t1TrFill(context, QStringLiteral("{0} مقعد"), QStringLiteral("{0} seat"), {shaped(context, QString::number(seats))},
                              {QString::number(seats)});
    return t1ui::t1TrFill(context, QStringLiteral("{0} مقاعد"), QStringLiteral("{0} seats"),
                          {shaped(context, QString::number(seats))}, {QString::number(seats)});
}

// Tiles at most kMaxWidth wide in as many columns as fit, all of one width,
// kGridGap apart with kGridPad around; the height follows the width.
class TileGridLayout : public QLayout {
public:
    // The arithmetic below uses kGridPad itself and does not read the margins back, so changing
    // the margins alone would not move a tile.
    explicit TileGridLayout(QWidget* parent)
        : QLayout(parent)
    {
        setContentsMargins(kGridPad, kGridPad, kGridPad, kGridPad);
    }
    // QLayout leaves its items to the subclass. Deleting an item does not delete its widget, which
    // belongs to the parent widget.
    ~TileGridLayout() override
    {
        while (QLayoutItem* item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem* item) override { m_items.append(item); }
    int count() const override { return static_cast<int>(m_items.size()); }
    // QList::value gives null for an index out of range, which is how Qt's own walks over a layout
    // find the end.
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    // The null result past the end is what stops the loops that call takeAt(0) until nothing is
    // left.
    QLayoutItem* takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    // For a width of 800 and 7 tiles the inner width is 768, which gives 4 columns and 2 rows, so
    // the height is 32 + 2 * 132 + 14 = 310. With no tiles only the padding remains. It must use
    // the same column count as setGeometry, or the scroll area would cut rows off or leave a gap.
    int heightForWidth(int width) const override
    {
        const int rows = rowsFor(columnsFor(width - 2 * kGridPad));
        return 2 * kGridPad + (rows > 0 ? rows * TableTile::kHeight + (rows - 1) * kGridGap : 0);
    }
    QSize sizeHint() const override
    {
        // Room for three tiles at full width: 32 + 600 + 28 = 660, whose inner width of 628 gives
        // back exactly 3 columns.
        const int width = 2 * kGridPad + 3 * TableTile::kMaxWidth + 2 * kGridGap;
        return {width, heightForWidth(width)};
    }
    // The scroll area takes the height for its width; the least is one row.
    QSize minimumSize() const override
    {
        return {2 * kGridPad + 96, 2 * kGridPad + (m_items.isEmpty() ? 0 : TableTile::kHeight)};
    }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        const int inner = rect.width() - 2 * kGridPad;
        const int columns = columnsFor(inner);
        // Shares the inner width among the columns after taking off the gaps: 768 with 4 columns
        // gives (768 - 42) / 4 = 181. The division drops the remainder, so a few pixels may stay
        // free at the end of a row. The cap matters when rounding or a narrow plan leaves few
        // columns.
        const int width = std::min(TableTile::kMaxWidth, (inner - (columns - 1) * kGridGap) / columns);
        const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
        for (int i = 0; i < m_items.size(); ++i) {
            const int column = i % columns;
            const int row = i / columns;
            int x = rect.left() + kGridPad + column * (width + kGridGap);
            // Mirrors the columns from the right edge. The + 1 is needed because QRect::right() is
            // left + width - 1. In a rectangle 800 wide at 0 with tiles of 181, column 0 starts at
            // 800 - 16 - 181 = 603 and column 1 at 408, which keeps the gap of 14 between them.
            if (rtl)
                x = rect.right() + 1 - kGridPad - (column + 1) * width - column * kGridGap;
            const int y = rect.top() + kGridPad + row * (TableTile::kHeight + kGridGap);
            m_items[i]->setGeometry(QRect(x, y, width, TableTile::kHeight));
        }
    }

private:
    // The fewest columns that keep each tile within its maximum width.
    static int columnsFor(int inner)
    {
        // A layout not yet given a size has no inner width. Answering 1 keeps the divisions in
        // rowsFor and setGeometry away from zero.
        if (inner <= 0)
            return 1;
        const int span = TableTile::kMaxWidth + kGridGap;
        // A division rounded up, with one gap added because the last column has none after it. An
        // inner width of 628 gives 855 / 214 = 3 columns; 629 gives 856 / 214 = 4, since three
        // tiles at their maximum would no longer fill it.
        return std::max(1, (inner + kGridGap + span - 1) / span);
    }
    // Rounds up so that a last, partly filled row counts; no items give 0 rows.
    int rowsFor(int columns) const { return (static_cast<int>(m_items.size()) + columns - 1) / columns; }

    QList<QLayoutItem*> m_items;
};

// The table panel's box: the surface with a border on its start side (beside
// the plan) or its top (under it).
class PanelBox : public QWidget {
public:
    // The arrangement is fixed for the life of the box. When it changes, fill makes a new panel,
    // because the arrangement is part of the text it compares.
    PanelBox(bool sideBySide, QWidget* parent)
        : QWidget(parent)
        , m_sideBySide(sideBySide)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const t1ui::T1Palette pal = t1ui::t1c(this);
        p.fillRect(rect(), pal.surface);
        p.setPen(QPen(pal.border, 1));
        // Under the plan the line runs along the top. Beside it the plan lies to the left in
        // left-to-right and to the right in right-to-left, so the line moves to the edge that
        // touches it.
        if (!m_sideBySide)
            p.drawLine(rect().topLeft(), rect().topRight());
        else if (layoutDirection() == Qt::RightToLeft)
            p.drawLine(rect().topRight(), rect().bottomRight());
        else
            p.drawLine(rect().topLeft(), rect().bottomLeft());
    }

private:
    bool m_sideBySide;
};

// A 16 x 16 swatch of a state's colours; the label beside it names it.
class Swatch : public QWidget {
public:
    Swatch(QString state, QWidget* parent)
        : QWidget(parent)
        , m_state(std::move(state))
    {
        setFixedSize(16, 16);
        t1ui::T1A11y::setDecorative(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Looked up while painting, through the same function the tiles use, so the legend and the
        // plan show a state in the same colours.
        const TableColors colors = tableColors(this, m_state);
        t1ui::T1Paint::box(p, QRectF(rect()), 4, colors.fill, colors.border, 1);
    }

private:
    QString m_state;
};

// One action of the table panel: an outlined button 64 high, the icon above
// the label. Disabled without an action.
class SideAct : public t1ui::T1PosPressable {
public:
    // Callers pass an empty function for an action that does not apply at the moment, instead of
    // leaving the button out, so the panel's rows keep their shape.
    SideAct(const QString& key, char16_t icon, const QString& label, std::function<void()> action, QWidget* parent)
        : T1PosPressable(parent)
        , m_icon(icon)
        , m_label(label)
    {
        setObjectName(key);
        setLabel(label);
        setFocusable(true);
        setOnTap(std::move(action));
        setFixedHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {120, 64}; }

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        p.setLayoutDirection(layoutDirection());
        const t1ui::T1Palette pal = t1ui::t1c(this);
        QColor fill = pal.surface;
        // Pressed is tested before hovered because a pointer that presses the button is normally
        // also over it.
        if (state.pressed)
            fill = pal.surfaceSunken;
        else if (state.hovered)
            fill = pal.surfaceHover;
        const QRectF box = QRectF(rect());
        t1ui::T1Paint::box(p, box, 12, fill, state.enabled ? pal.borderStrong : pal.border, 1);
        if (state.focused)
            t1ui::T1Paint::focusRing(p, box, 12, t1ui::t1(this));
        const QColor ink = state.enabled ? pal.text : pal.textDisabled;
        // The icon takes 10 to 30 from the top and the label 32 to 56, which fits the fixed height
        // of 64.
        t1ui::T1Paint::icon(p, QRectF(box.center().x() - 10, box.top() + 10, 20, 20), m_icon, 20, ink);
        const t1ui::T1TextStyle style = t1ui::t1Type(this).label;
        t1ui::T1Paint::line(p, QRectF(box.left() + 6, box.top() + 32, box.width() - 12, 24), m_label,
                            t1ui::T1Paint::font(style, 0, QFont::DemiBold), ink, Qt::AlignHCenter | Qt::AlignVCenter);
    }

private:
    char16_t m_icon;
    QString m_label;
};

// A new order under guard: newOrder does not wait, so its refusal is thrown
// from the task.
QCoro::Task<RestOrder> newDineIn(QPointer<RestaurantController> rest, QString tableId, int guests)
{
    // The parameters are taken by value because a coroutine keeps them in its own frame. A
    // controller that has gone is reported as an error from the task, so open handles it through
    // guard in the same way as a refusal.
    if (!rest)
        throw PosError::fromCode(QStringLiteral("pos.busy"));
    co_return rest->newOrder(OrderType::dineIn, tableId, guests);
}

} // namespace

// The frame of the body: the first build makes the content, every later
// change (or a width across the side-by-side limit) updates it in place, so
// a notification replaces only what changed and the plan keeps its scroll
// position and focus.
class TablesScreen::Body : public RestaurantBuilder {
public:
    Body(Builder builder, std::function<void()> update, QWidget* parent)
        : RestaurantBuilder(std::move(builder), parent)
        , m_update(std::move(update))
    {
    }
    // The way in for the screen, since rebuild is protected. It takes the same path as a change
    // from the controllers.
    void refresh() { rebuild(); }

protected:
    void rebuild() override
    {
        // With an update function the existing content is filled again and the builder is not
        // asked for new content. That function relies on the content already being made, as fill
        // uses m_contentLayout without a test.
        if (m_update)
            m_update();
        else
            RestaurantBuilder::rebuild();
    }

private:
    std::function<void()> m_update;
};

namespace {

// Puts next where slot stood in layout (or at index), and lets slot go.
void replaceIn(QBoxLayout* layout, QWidget*& slot, QWidget* next, int index, int stretch)
{
    // The old widget is hidden now and deleted later, because this may run inside a tap on one of
    // its own children: a floor chip calls selectFloor, which rebuilds the bar that holds the
    // chip. Deleting it at once would destroy the button whose handler is still running.
    // replaceWidget hands back the old layout item, which the caller owns, hence the delete.
    if (slot) {
        if (next)
            delete layout->replaceWidget(slot, next);
        else
            layout->removeWidget(slot);
        slot->hide();
        slot->deleteLater();
    } else if (next) {
        // The index and the stretch count only here, when the slot was empty; a replacement takes
        // over the old widget's place.
        layout->insertWidget(index, next, stretch);
    }
    // slot is a reference to the caller's member, so this also clears the member when next is
    // null, and a later call starts from an empty slot.
    slot = next;
    // Qt does not at once show a child added to a parent that is already visible. Before the first
    // show there is nothing to do, as showing the parent shows its children.
    if (next && layout->parentWidget() && layout->parentWidget()->isVisible())
        next->show();
}

// The order steps' split dialog (of its overloads, the one without a hold).
TablesScreen::SplitStep defaultSplitStep()
{
    return [](QWidget* context, RestOrder order) { return splitDialog(context, std::move(order)); };
}

} // namespace

TablesScreen::TablesScreen(PrintService& print, bool waiterMode, QWidget* parent)
    : QWidget(parent)
    , m_print(print)
    , m_waiter(waiterMode)
    , m_splitStep(defaultSplitStep())
{
    setObjectName(tables_keys::screen);
    // Recorded before the body is made, so that resizeEvent has a value to compare the first real
    // width with.
    m_sideBySide = width() >= kSideBySideFrom;
    m_page = new QVBoxLayout(this);
    m_page->setContentsMargins(0, 0, 0, 0);
    m_page->setSpacing(0);
    // Made before the top bar, which takes the menu as an argument.
    m_menu = new PosMenu(PosMenuActions{}, this);
    buildTopBar();
    m_page->addWidget(new RestaurantBanners(true, this));
    m_page->addWidget(new ReadyNotices(this));
    // The first function makes the content and the second only fills it again. The second fetches
    // the controllers from their scopes on each call and does not hold references from the time of
    // construction.
    m_body = new Body([this](QWidget* context, PosController& pos,
                             RestaurantController& rest) { return build(context, pos, rest); },
                      [this] { fill(PosScope::of(this), RestaurantScope::of(this)); }, this);
    m_page->addWidget(m_body, 1);
    // The menu is a child of the screen outside its layout, and later children are stacked above
    // earlier ones, so it has to be raised again after the body is added.
    m_menu->raise();
}

TablesScreen::~TablesScreen() = default;

void TablesScreen::setSplitStep(SplitStep step)
{
    // An empty step restores the default, so m_splitStep stays callable and split can use it
    // without a test; calling an empty std::function would throw.
    m_splitStep = step ? std::move(step) : defaultSplitStep();
}

void TablesScreen::rebuildNow()
{
    m_body->refresh();
}

void TablesScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool sideBySide = width() >= kSideBySideFrom;
    if (sideBySide == m_sideBySide)
        return;
    // Stored before the rebuild is queued, so further resize events on the same side of the limit
    // queue nothing more. The rebuild waits for the event loop because replacing widgets in the
    // middle of a resize would change the layout while it is being worked out. fill measures the
    // width again, so a late call uses the current one.
    m_sideBySide = sideBySide;
    QPointer<TablesScreen> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->rebuildNow();
        },
        Qt::QueuedConnection);
}

void TablesScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Compares with the language the bar was built in, so an event that changes neither language
    // nor direction rebuilds nothing. The test of m_topBar covers events that arrive before the
    // constructor has made a bar.
    if ((event->type() == QEvent::LocaleChange || event->type() == QEvent::LayoutDirectionChange) && m_topBar
        && barLanguage() != m_barLanguage)
        QMetaObject::invokeMethod(this, [this] { buildTopBar(); }, Qt::QueuedConnection);
}

// Includes the direction because the back arrow depends on it: "en" for left-to-right English,
// "ar-rtl" for right-to-left Arabic.
QString TablesScreen::barLanguage() const
{
    return t1ui::t1Format(this).language() + (isRightToLeft() ? QStringLiteral("-rtl") : QString());
}

void TablesScreen::buildTopBar()
{
    // Remembered at the start of the build, so changeEvent compares against the bar that is on the
    // screen.
    m_barLanguage = barLanguage();
    t1ui::T1Button* back = nullptr;
    // In waiter mode the bar gets a null back button.
    if (!m_waiter) {
        const QString label = t1ui::t1Tr(this, QStringLiteral("رجوع"), QStringLiteral("Back"));
        QPointer<TablesScreen> self(this);
        back = new t1ui::T1Button(
            label,
            [self] {
                // The button may be tapped while the screen is going away, and the screen may have
                // no AppScope above it; in either case the tap does nothing.
                if (AppScope* app = self ? AppScope::maybeOf(self) : nullptr)
                    app->go(QString::fromUtf16(routes::restaurant));
            },
            t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::md);
        back->setObjectName(tables_keys::back);
        back->setIcon(isRightToLeft() ? kBackRtl : kBackLtr);
        back->setIconOnly(true);
        back->setTooltip(label);
    }
    auto* bar = new PosTopBar(t1ui::t1Tr(this, QStringLiteral("الطاولات"), QStringLiteral("Tables")), std::nullopt,
                              {}, back, m_menu, this);
    // On a later call the new bar takes the old one's place in the page. The old one is deleted
    // from the event loop, so an event it is still handling can finish.
    if (m_topBar) {
        delete m_page->replaceWidget(m_topBar, bar);
        m_topBar->hide();
        m_topBar->deleteLater();
    } else {
        m_page->insertWidget(0, bar);
    }
    m_topBar = bar;
    if (isVisible())
        bar->show();
    // The bar just made is the newest child and would otherwise lie over the menu.
    m_menu->raise();
}

// --- the body ---------------------------------------------------------------

QWidget* TablesScreen::build(QWidget* context, PosController& pos, RestaurantController& rest)
{
    // A QBoxLayout is used because its direction can be changed later: fill turns the row into a
    // column without making the content again. fill runs only after these members are set.
    m_content = new QWidget(context);
    m_contentLayout = new QBoxLayout(QBoxLayout::LeftToRight, m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    fill(pos, rest);
    return m_content;
}

// A short text of everything that changes how words and numbers read: language, direction and
// digit shape, such as "en>0". The compared texts carry it, so a language change makes each of
// those pieces anew.
QString TablesScreen::looks() const
{
    const t1ui::T1Format format = t1ui::t1Format(this);
    return format.language() + (isRightToLeft() ? u'<' : u'>') + format.shape(QStringLiteral("0"));
}

void TablesScreen::fill(PosController& pos, RestaurantController& rest)
{
    const bool sideBySide = width() >= kSideBySideFrom;
    m_sideBySide = sideBySide;
    // Qt mirrors a LeftToRight box in a right-to-left widget, so the panel lands on the correct
    // side without a case of its own.
    m_contentLayout->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    fillPlanArea(pos, rest);

    // The panel is made again only when what it shows changed.
    const bool wanted = sideBySide || !m_tableId.isEmpty();
    // Everything the panel depends on goes into this text. The table and order go in whole because
    // the panel's buttons keep copies of them, and a difference left out would let a button act on
    // an old copy. Online and waiter mode decide which actions are enabled. The last part is the
    // clock in whole minutes, 119,999 ms giving 1 and 120,000 ms giving 2, so the order's age is
    // written again on the first fill of a new minute.
    QString shows;
    if (wanted) {
        const std::optional<DiningTable> table = m_tableId.isEmpty() ? std::nullopt : rest.table(m_tableId);
        const std::optional<RestOrder> order = table ? rest.orderForTable(table->id) : std::nullopt;
        shows = looks() + QStringLiteral("|%1|%2|%3|").arg(sideBySide).arg(pos.online()).arg(m_waiter)
                + (table ? qstr(table->toJson().dump()) : QString()) + u'|'
                + (order ? qstr(order->toJson().dump()) : QString()) + u'|'
                + QString::number(pos.now().toMSecsSinceEpoch() / kMinuteMs);
    }
    // Keeping the panel also keeps the scroll position of its lines and the focus of its buttons.
    // An unwanted panel does not stop here: it goes on with a null widget, which makes replaceIn
    // empty the slot.
    if (wanted && m_panel && shows == m_panelShows)
        return;
    m_panelShows = shows;
    QWidget* panel = wanted ? buildPanel(m_content, pos, rest, sideBySide) : nullptr;
    if (panel && sideBySide)
        panel->setFixedWidth(kPanelWidth);
    else if (panel)
        panel->setFixedHeight(kPanelHeight);
    // Index 1 puts the panel after the plan area, which fillPlanArea has already placed at 0. With
    // no stretch the panel keeps its fixed size and the plan takes the rest.
    replaceIn(m_contentLayout, m_panel, panel, 1, 0);
}

void TablesScreen::fillPlanArea(PosController& pos, RestaurantController& rest)
{
    // Loading and error count only while no setup has been loaded, so refreshing a loaded setup
    // leaves the plan on the screen. These tests and their order match those in planState and have
    // to be changed together with them. A text left empty means there is a plan to show.
    QWidget* context = m_content;
    // What a state without the plan shows; it is made again only when that changes.
    QString shows;
    if (rest.setupLoading() && !rest.setupLoaded())
        shows = QStringLiteral("loading");
    else if (!rest.setupLoaded() && rest.setupError())
        shows = QStringLiteral("error|") + posErrorText(context, *rest.setupError());
    else if (rest.floors().empty())
        shows = QStringLiteral("empty|%1").arg(pos.online());
    if (shows.isEmpty()) {
        // The slot is about to hold the plan. If the old text stayed, a later return to the same
        // state would compare as equal and the plan would remain in its place.
        m_planShows.clear();
        fillFloorPlan(pos, rest);
        return;
    }
    shows += u'|' + looks();
    if (m_planArea && shows == m_planShows)
        return;
    // The members that point into the plan are cleared before the slot is replaced. With an old
    // m_floorPlan left behind, fillFloorPlan would skip making a plan and go on with a deleted
    // one.
    m_planShows = shows;
    // The floor plan, if it was there, goes with its tiles.
    m_floorPlan = nullptr;
    m_bar = nullptr;
    m_barShows.clear();
    m_tiles.clear();
    replaceIn(m_contentLayout, m_planArea, planState(pos, rest), 0, 1);
}

QWidget* TablesScreen::planState(PosController& pos, RestaurantController& rest)
{
    QWidget* context = m_content;
    // The retry button can outlive the controller, so the function holds a QPointer and does
    // nothing once the controller has gone.
    QPointer<RestaurantController> restPtr(&rest);
    const auto refresh = [restPtr] {
        if (restPtr)
            spawn(restPtr->refreshSetup(), QStringLiteral("restaurant setup refresh"));
    };
    if (rest.setupLoading() && !rest.setupLoaded()) {
        auto* skeleton = new t1ui::T1SkeletonList(6, context);
        skeleton->setObjectName(tables_keys::loading);
        return skeleton;
    }
    if (!rest.setupLoaded() && rest.setupError()) {
        t1ui::T1ErrorStateArgs args;
        args.kind = t1ui::T1ErrorKind::generic;
        args.title = t1ui::t1Tr(context, QStringLiteral("ما قدرنا نحمّل الطاولات"), QStringLiteral("Could not load the tables"));
        args.description = posErrorText(context, *rest.setupError());
        args.onRetry = refresh;
        auto* state = new t1ui::T1ErrorState(args, context);
        // The retry button keeps the design system's key: the panel finds it
        // by that key when the language changes.
        state->setObjectName(tables_keys::error);
        // The slot stretches its widget over the whole area. The holder takes that size and lets
        // the state keep its own in the centre.
        auto* holder = new QWidget(context);
        auto* box = new QVBoxLayout(holder);
        box->setContentsMargins(24, 24, 24, 24);
        box->addWidget(state, 0, Qt::AlignCenter);
        return holder;
    }
    if (rest.floors().empty()) {
        t1ui::T1EmptyStateArgs args;
        args.icon = kPlanIcon;
        args.framed = true;
        args.title = t1ui::t1Tr(context, QStringLiteral("ما فيه مخطط صالة لهذا الفرع"),
                                QStringLiteral("No floor plan for this branch"));
        // Only an online device gets a refresh action; offline the state explains itself in text
        // alone, which is why the action button is tested before it is named.
        if (pos.online()) {
            args.description = t1ui::t1Tr(context,
                                          QStringLiteral("صمّم الصالة والطاولات من لوحة التحكم ← نقاط البيع ← الطاولات."),
                                          QStringLiteral("Design the floor in the dashboard → POS → Tables."));
            args.actionLabel = t1ui::t1Tr(context, QStringLiteral("تحديث"), QStringLiteral("Refresh"));
            args.actionIcon = kRefreshIcon;
            args.onAction = refresh;
        } else {
            args.description = t1ui::t1Tr(context, QStringLiteral("الجهاز غير متصل ولم يحمّل المخطط بعد."),
                                          QStringLiteral("The device is offline and has not loaded the plan yet."));
        }
        auto* state = new t1ui::T1EmptyState(args, context);
        state->setObjectName(tables_keys::empty);
        if (state->actionButton())
            state->actionButton()->setObjectName(tables_keys::refresh);
        auto* holder = new QWidget(context);
        auto* box = new QVBoxLayout(holder);
        box->setContentsMargins(24, 24, 24, 24);
        box->addWidget(state, 0, Qt::AlignCenter);
        return holder;
    }
    // fillPlanArea calls this only after one of the same tests has matched, so null would mean
    // that the two functions no longer agree.
    return nullptr;
}

void TablesScreen::fillFloorPlan(PosController& pos, RestaurantController& rest)
{
    QWidget* context = m_content;
    const std::vector<Floor>& floors = rest.floors();
    // front() needs at least one floor, which fillPlanArea has checked. An empty m_floorId, or one
    // whose floor is no longer in the setup, shows the first floor. m_floorId itself is left as it
    // is, so the chosen floor comes back if the setup has it again.
    const Floor* shown = &floors.front();
    for (const Floor& floor : floors) {
        if (floor.id == m_floorId) {
            shown = &floor;
            break;
        }
    }

    // The plan and its grid stay from one change to the next.
    if (!m_floorPlan) {
        auto* plan = new QWidget(m_content);
        plan->setObjectName(tables_keys::plan);
        auto* column = new QVBoxLayout(plan);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        m_gridScroll = new QScrollArea(plan);
        m_gridScroll->setFrameShape(QFrame::NoFrame);
        // Lets the scroll area give the grid the width of its viewport; the layout then answers
        // with the height for that width. The plan therefore scrolls only up and down.
        m_gridScroll->setWidgetResizable(true);
        m_gridScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* grid = new QWidget;
        new TileGridLayout(grid);
        m_gridScroll->setWidget(grid);
        column->addWidget(m_gridScroll, 1);
        m_tiles.clear();
        m_bar = nullptr;
        m_barShows.clear();
        // m_planArea is the slot and may hold a loading, error or empty state; m_floorPlan is set
        // only while the slot holds the plan. replaceIn lets go of a state that stood there.
        replaceIn(m_contentLayout, m_planArea, plan, 0, 1);
        m_floorPlan = plan;
    }
    // The cast holds because the plan's layout is made as a QVBoxLayout in the block above and is
    // not replaced.
    auto* column = static_cast<QVBoxLayout*>(m_floorPlan->layout());
    QPointer<TablesScreen> self(this);

    // Floor chips, then the legend: made again when a floor, a name, the
    // shown floor or the language changed.
    // A device that is not (yet) on the branch network, or a handheld
    // offline without one, may not know the orders other devices opened:
    // it says so under the legend.
    const LanStatus lan = RestaurantScope::kitchenOf(this).status();
    const bool handheld = pos.device() && pos.device()->mode == u"waiter";
    // While the network is off only an offline handheld is warned; another device in that state
    // shows no note. Connecting and lost give the warning on each kind of device.
    const bool notCurrent = lan == LanStatus::connecting || lan == LanStatus::lost
                            || (lan == LanStatus::off && handheld && !pos.online());
    QString barShows = looks() + u'|' + shown->id + (notCurrent ? QStringLiteral("|not-current") : QString());
    for (const Floor& floor : floors)
        barShows += u'|' + floor.id + u'=' + floorName(context, floor);
    if (barShows != m_barShows) {
        m_barShows = barShows;
        auto* bar = new QWidget(m_floorPlan);
        auto* barRow = new t1ui::T1WrapLayout(bar, 8);
        barRow->setContentsMargins(kGridPad, 12, kGridPad, 0);
        for (const Floor& floor : floors) {
            // Copied for the tap handler, since floor refers into the controller's list, which may
            // have changed by the time of the tap.
            const QString id = floor.id;
            auto* chip = new t1ui::T1Button(
                floorName(context, floor),
                [self, id] {
                    if (self)
                        self->selectFloor(id);
                },
                &floor == shown ? t1ui::T1ButtonVariant::primary : t1ui::T1ButtonVariant::secondary,
                t1ui::T1ButtonSize::sm, bar);
            chip->setObjectName(tables_keys::floor(id));
            chip->setSelected(&floor == shown);
            barRow->addWidget(chip);
        }
        // The swatches and labels share one widget, so the wrap layout moves the legend to the
        // next line as a whole.
        auto* legend = new QWidget(bar);
        legend->setObjectName(tables_keys::legend);
        auto* legendRow = new QHBoxLayout(legend);
        legendRow->setContentsMargins(12, 0, 0, 0);
        legendRow->setSpacing(6);
        for (const QString& state : {QStringLiteral("free"), QStringLiteral("occupied"), QStringLiteral("billed"),
                                     QStringLiteral("paid")}) {
            legendRow->addWidget(new Swatch(state, legend));
            auto* label = posText(tableStateLabel(context, state), &t1ui::T1Typography::caption,
                                  &t1ui::T1Palette::textSecondary, legend);
            label->setObjectName(QStringLiteral("legend-") + state);
            legendRow->addWidget(label);
            legendRow->addSpacing(8);
        }
        barRow->addWidget(legend);
        if (notCurrent) {
            auto* note = posText(t1ui::t1Tr(context,
                                            QStringLiteral("حالة الطاولات قد لا تكون محدّثة: الجهاز غير متصل بشبكة الفرع بعد."),
                                            QStringLiteral("Table states may not be current: this device is not on the "
                                                           "branch network yet.")),
                                 &t1ui::T1Typography::caption, &t1ui::T1Palette::warnInk, bar, 2);
            note->setObjectName(tables_keys::notCurrent);
            barRow->addWidget(note);
        }
        // Index 0 keeps the bar above the grid, also when the plan is new and the bar is added
        // after the scroll area.
        replaceIn(column, m_bar, bar, 0, 0);
    }

    // The grid of the shown floor's tables: its tiles are updated in place,
    // so a change repaints only the tiles it touched.
    QWidget* grid = m_gridScroll->widget();
    // Only the layout items are deleted; the tiles remain children of the grid. They are added
    // again below in the setup's order, so a changed order of tables shows without new tiles.
    QLayout* tiles = grid->layout();
    while (QLayoutItem* item = tiles->takeAt(0))
        delete item;
    QHash<QString, QPointer<TableTile>> kept;
    const QDateTime now = pos.now();
    for (const DiningTable& table : shown->tables) {
        const std::optional<RestOrder> order = rest.orderForTable(table.id);
        TableTile::Shows shows;
        shows.key = tables_keys::table(table.name);
        shows.name = table.name;
        shows.state = rest.tableState(table);
        shows.label = t1ui::t1TrFill(context, QStringLiteral("طاولة {0} · {1}"), QStringLiteral("Table {0} · {1}"),
                                     {table.name, tableStateLabel(context, shows.state)});
        shows.hasOrder = order.has_value();
        shows.selected = table.id == m_tableId;
        if (order) {
            QStringList parts;
            if (order->guests)
                parts << shaped(context, QString::number(*order->guests));
            if (order->waiterName && !order->waiterName->isEmpty())
                parts << *order->waiterName;
            shows.info = parts.join(QStringLiteral(" · "));
            if (order->createdAt) {
                // Whole minutes, rounded down: an order opened 754,000 ms ago shows 12. An opening
                // time ahead of this device's clock gives 0, not a negative age.
                const qint64 minutes = std::max<qint64>(0, order->createdAt->msecsTo(now) / kMinuteMs);
                shows.minutes = t1ui::t1TrFill(context, QStringLiteral("{0} د"), QStringLiteral("{0}m"),
                                               {shaped(context, QString::number(minutes))},
                                               {QString::number(minutes)});
            }
        } else {
            shows.info = seatsText(context, table.seats);
        }
        // A table without a tile gives null. The test of kept allows each tile to be used once in
        // a pass, since one widget cannot stand in two places.
        TableTile* tile = m_tiles.value(table.id);
        if (tile && !kept.contains(table.id)) {
            tile->setShows(std::move(shows));
        } else {
            tile = new TableTile(std::move(shows), grid);
            const QString id = table.id;
            // Set only once, because it holds nothing but the id, and the id is what the tile is
            // kept by.
            tile->setOnTap([self, id] {
                if (self)
                    self->selectTable(id);
            });
        }
        // The long press needs the table's other fields too, so it is set again on each pass; a
        // reused tile would otherwise open the table with its old data.
        const DiningTable copy = table;
        tile->setOnLongPress([self, copy] {
            if (self)
                self->start(self->open(copy), QStringLiteral("open a table"));
        });
        kept.insert(table.id, tile);
        tiles->addWidget(tile);
        // A tile made while the screen is visible is not shown at once by Qt.
        tile->show();
    }
    // Tiles of tables no longer shown (another floor, a changed setup) go.
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it) {
        // Compares with the tile kept under the same id; an id that was not kept gives null and so
        // differs. After a change of floor this removes the tiles of the old one. Deletion waits
        // for the event loop, as a tile's own tap may have led here.
        if (it.value() && kept.value(it.key()) != it.value()) {
            it.value()->hide();
            it.value()->deleteLater();
        }
    }
    m_tiles = std::move(kept);
    // TileGridLayout only appends in addItem, so the layout has to be told to drop its old
    // geometry. This also makes the scroll area ask for the height again when the number of rows
    // has changed.
    tiles->invalidate();
}

QWidget* TablesScreen::buildPanel(QWidget* context, PosController& pos, RestaurantController& rest, bool sideBySide)
{
    auto* panel = new PanelBox(sideBySide, context);
    panel->setObjectName(tables_keys::panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    // An empty pick and a table that is no longer in the setup both end in the hint.
    const std::optional<DiningTable> table = m_tableId.isEmpty() ? std::nullopt : rest.table(m_tableId);
    if (!table) {
        auto* hint = posText(t1ui::t1Tr(context, QStringLiteral("اختر طاولة لعرض طلبها"),
                                        QStringLiteral("Pick a table to see its order")),
                             &t1ui::T1Typography::body, &t1ui::T1Palette::textMuted, panel, 2);
        hint->setObjectName(tables_keys::hint);
        hint->setAlignment(Qt::AlignCenter);
        column->addStretch(1);
        column->addWidget(hint);
        column->addStretch(1);
        return panel;
    }

    // Under the plan the panel is short: all of it scrolls. Beside it only
    // the lines do.
    if (!sideBySide) {
        column->setContentsMargins(0, 0, 0, 0);
        auto* outer = new QScrollArea(panel);
        outer->setFrameShape(QFrame::NoFrame);
        outer->setWidgetResizable(true);
        outer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* body = new QWidget;
        column->addWidget(outer);
        // column now points at the scrolled body, so the code below fills either arrangement
        // without knowing which it is. Widgets made below with the panel as parent are moved to
        // the body when the layout takes them. The layout is set before the body goes into the
        // scroll area, as QScrollArea expects.
        column = new QVBoxLayout(body);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(10);
        outer->setWidget(body);
        body->setAutoFillBackground(false);
        outer->viewport()->setAutoFillBackground(false);
    }

    const std::optional<RestOrder> order = rest.orderForTable(table->id);
    auto* title = posText(t1ui::t1TrFill(context, QStringLiteral("طاولة {0}"), QStringLiteral("Table {0}"), {table->name}),
                          &t1ui::T1Typography::heading2, &t1ui::T1Palette::text, panel);
    title->setObjectName(tables_keys::title);
    title->setHeading(true);
    column->addWidget(title);
    // An open order goes before a reservation: with an order the status line describes the order.
    const bool reserved = !order && rest.tableState(*table) == u"reserved";
    const QString seatsText = t1ui::t1TrFill(context, QStringLiteral("{0} مقاعد"), QStringLiteral("{0} seats"),
                                             {shaped(context, QString::number(table->seats))},
                                             {QString::number(table->seats)});
    const QString statusText =
        order ? tableLine(context, *order, pos.now().toMSecsSinceEpoch())
        : reserved ? tableStateLabel(context, QStringLiteral("reserved")) + QStringLiteral(" · ") + seatsText
        : table->seats == 1
              ? t1ui::t1TrFill(context, QStringLiteral("فارغة · {0} مقعد"), QStringLiteral("Free · {0} seat"),
                               {shaped(context, QString::number(table->seats))}, {QString::number(table->seats)})
              : t1ui::t1TrFill(context, QStringLiteral("فارغة · {0} مقاعد"), QStringLiteral("Free · {0} seats"),
                               {shaped(context, QString::number(table->seats))}, {QString::number(table->seats)});
    auto* status = posText(statusText, &t1ui::T1Typography::bodySm, &t1ui::T1Palette::textSecondary, panel);
    status->setObjectName(tables_keys::status);
    column->addWidget(status);

    // The order's live lines, then its total.
    auto* lines = new QWidget;
    auto* list = new QVBoxLayout(lines);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    // Stays empty without an order, so the loop adds no lines and the panel keeps its title,
    // status and open button.
    std::vector<RestItem> live;
    if (order)
        live = order->live();
    for (const RestItem& item : live) {
        auto* line = new QWidget(lines);
        line->setObjectName(tables_keys::item(item.key));
        auto* rowBox = new QVBoxLayout(line);
        rowBox->setContentsMargins(0, 8, 0, 0);
        rowBox->setSpacing(8);
        auto* rowLine = new QHBoxLayout;
        rowLine->setSpacing(6);
        const QString qty = shaped(context, item.qty.toString()) + QStringLiteral("× ");
        auto* qtyText = posText(qty, &t1ui::T1Typography::label, &t1ui::T1Palette::text, line);
        qtyText->setObjectName(tables_keys::item(item.key) + QStringLiteral("-qty"));
        qtyText->setStyleFn([](const QWidget* w) { return t1ui::t1Type(w).label.withWeight(QFont::Bold); });
        rowLine->addWidget(qtyText, 0, Qt::AlignTop);
        auto* name = posText(itemName(context, item), &t1ui::T1Typography::label, &t1ui::T1Palette::text, line, 2);
        name->setObjectName(tables_keys::item(item.key) + QStringLiteral("-name"));
        rowLine->addWidget(name, 1, Qt::AlignTop);
        auto* amount = new t1ui::T1Amount(item.lineTotal.toFixed(2), std::nullopt, 2, line);
        amount->setObjectName(tables_keys::item(item.key) + QStringLiteral("-total"));
        rowLine->addWidget(amount, 0, Qt::AlignTop);
        rowBox->addLayout(rowLine);
        auto* rule = new QFrame(line);
        rule->setFrameShape(QFrame::HLine);
        rule->setFixedHeight(1);
        rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(t1ui::t1c(context).border.name()));
        rowBox->addWidget(rule);
        list->addWidget(line);
    }
    if (sideBySide) {
        // Takes the spare height, so a few lines stay at the top and are not spread over the
        // panel.
        list->addStretch(1);
        auto* scroll = new QScrollArea(panel);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(lines);
        // On the panel's surface: setWidget turned the filling on.
        lines->setAutoFillBackground(false);
        scroll->viewport()->setAutoFillBackground(false);
        column->addWidget(scroll, 1);
    } else {
        column->addWidget(lines);
    }

    if (order) {
        auto* totalRow = new QHBoxLayout;
        auto* label = posText(t1ui::t1Tr(context, QStringLiteral("الإجمالي"), QStringLiteral("Total")),
                              &t1ui::T1Typography::title, &t1ui::T1Palette::text, panel);
        totalRow->addWidget(label, 1);
        auto* total = new t1ui::T1Amount(order->total().toFixed(2), t1ui::t1Type(context).title, 2, panel);
        total->setObjectName(tables_keys::total);
        totalRow->addWidget(total);
        column->addLayout(totalRow);

        QPointer<TablesScreen> self(this);
        // The handlers keep their own copy of the order as it was when the panel was built. The
        // panel is built again when the order changes, which keeps this copy current.
        const RestOrder held = *order;
        // Makes the tap handler for a step: a member function that takes the order and returns a
        // task. The label is kept as a bare pointer, which is fine for the string literals passed
        // below.
        const auto act = [self, held](QCoro::Task<void> (TablesScreen::*step)(RestOrder), const char* what) {
            return [self, held, step, what] {
                if (self)
                    self->start((self.data()->*step)(held), QString::fromLatin1(what));
            };
        };
        // A bill or a split needs at least one live line, merging needs the device to be online,
        // and splitting is not offered in waiter mode. Moving is open to each order. Where a
        // condition fails, an empty function leaves the button disabled.
        const bool hasLive = !live.empty();
        auto* first = new QHBoxLayout;
        first->setSpacing(10);
        first->addWidget(new SideAct(tables_keys::move, kMoveIcon, t1ui::t1Tr(context, QStringLiteral("نقل"), QStringLiteral("Move")),
                                     act(&TablesScreen::move, "move a table's order"), panel));
        first->addWidget(new SideAct(tables_keys::merge, kMergeIcon,
                                     t1ui::t1Tr(context, QStringLiteral("دمج"), QStringLiteral("Merge")),
                                     pos.online() ? act(&TablesScreen::merge, "merge tables") : std::function<void()>{},
                                     panel));
        column->addLayout(first);
        auto* second = new QHBoxLayout;
        second->setSpacing(10);
        second->addWidget(new SideAct(tables_keys::bill, kBillIcon,
                                      t1ui::t1Tr(context, QStringLiteral("طباعة الحساب"), QStringLiteral("Print bill")),
                                      hasLive ? act(&TablesScreen::printBill, "print a table's bill")
                                              : std::function<void()>{},
                                      panel));
        second->addWidget(new SideAct(tables_keys::split, kSplitIcon,
                                      t1ui::t1Tr(context, QStringLiteral("تقسيم"), QStringLiteral("Split")),
                                      hasLive && !m_waiter ? act(&TablesScreen::split, "split a table's bill")
                                                           : std::function<void()>{},
                                      panel));
        column->addLayout(second);
    }

    const DiningTable copy = *table;
    QPointer<TablesScreen> self(this);
    auto* open = new t1ui::T1Button(
        order ? t1ui::t1Tr(context, QStringLiteral("افتح الطلب"), QStringLiteral("Open the order"))
              : t1ui::t1Tr(context, QStringLiteral("طلب جديد"), QStringLiteral("New order")),
        [self, copy] {
            if (self)
                self->start(self->open(copy), QStringLiteral("open a table"));
        },
        t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::lg, panel);
    open->setObjectName(tables_keys::open);
    open->setExpand(true);
    column->addWidget(open);
    return panel;
}

void TablesScreen::selectFloor(const QString& floorId)
{
    // The picked table is not cleared, so the panel goes on showing it while the plan shows
    // another floor.
    if (m_floorId == floorId)
        return;
    m_floorId = floorId;
    rebuildNow();
}

void TablesScreen::selectTable(const QString& tableId)
{
    // A second tap on the picked table changes nothing; it does not clear the pick.
    if (m_tableId == tableId)
        return;
    // Set before the rebuild, which reads it for the thick border of the tile and for the panel.
    m_tableId = tableId;
    rebuildNow();
}

// Tap handlers are plain functions and cannot wait for a task, so they hand it over here with a
// text that says what it does.
void TablesScreen::start(QCoro::Task<void> task, const QString& what)
{
    spawn(std::move(task), what);
}

void TablesScreen::goToOrder(const RestOrder& order)
{
    AppScope* app = AppScope::maybeOf(this);
    if (!app)
        return;
    // The order travels to the other screen by its local id in the query of the route.
    const QString path = QString::fromUtf16(m_waiter ? routes::waiter : routes::restaurant);
    app->go(path + QStringLiteral("?order=") + order.localId);
}

// --- actions ----------------------------------------------------------------

QCoro::Task<void> TablesScreen::open(DiningTable table)
{
    // The screen can be destroyed at any co_await below, and members must not be touched after
    // that, so self is tested first after each one.
    QPointer<TablesScreen> self(this);
    QPointer<RestaurantController> rest(&RestaurantScope::of(this));
    // Asks for the table's order at this moment and does not rely on the tile, which may show an
    // older state. An order found here is opened without the question about guests.
    const std::optional<RestOrder> order = co_await rest->orderOnTable(table);
    if (!self || !rest)
        co_return;
    if (order) {
        self->goToOrder(*order);
        co_return;
    }
    // Closing the dialog gives no number, and no order is made.
    const std::optional<int> guests = co_await self->askGuests(table);
    if (!self || !guests)
        co_return;
    // rest needs no test here because newDineIn makes it. An empty result from guard ends the step
    // on this screen.
    const std::optional<RestOrder> made = co_await guard(self.data(), newDineIn(rest, table.id, *guests));
    if (!self || !made)
        co_return;
    self->goToOrder(*made);
}

QCoro::Task<std::optional<int>> TablesScreen::askGuests(DiningTable table)
{
    // The dialog is a child of the screen and may be deleted with it during the wait, so it is
    // held through a QPointer and tested before deleteLater.
    QPointer<t1ui::T1Dialog> dialog = new t1ui::T1Dialog(
        t1ui::t1TrFill(this, QStringLiteral("طاولة {0} · كم ضيف؟"), QStringLiteral("Table {0} · how many guests?"),
                       {table.name}),
        this);
    dialog->setObjectName(tables_keys::guestsDialog);
    dialog->setLayoutDirection(layoutDirection());
    dialog->setLocale(locale());
    if (RestaurantScope::of(this).tableState(table) == u"reserved")
        dialog->setDescription(t1ui::t1Tr(this, QStringLiteral("هذه الطاولة محجوزة. افتح الطلب للضيوف الذين حجزوها."),
                                          QStringLiteral("This table is reserved. Open the order for the guests who "
                                                         "booked it.")));
    dialog->setDialogSize(t1ui::T1DialogSize::sm);
    dialog->setShowClose(true);
    t1ui::T1Dialog* raw = dialog.data();
    // Shared between this coroutine and the button handlers, which live until the dialog is
    // deleted and so possibly longer than the coroutine's frame. The raw dialog pointer in them is
    // enough, as the buttons are inside the dialog.
    auto chosen = std::make_shared<std::optional<int>>();
    auto* body = new QWidget(dialog);
    auto* wrap = new t1ui::T1WrapLayout(body, 10);
    wrap->setContentsMargins(0, 0, 0, 0);
    // Offers two more guests than seats, so 4 seats give the buttons 1 to 6. A table with fewer
    // than 2 seats still gets 1 to 4.
    const int count = table.seats >= 2 ? table.seats + 2 : 4;
    for (int n = 1; n <= count; ++n) {
        auto* button = new t1ui::T1Button(
            shaped(this, QString::number(n)),
            [raw, chosen, n] {
                *chosen = n;
                raw->accept();
            },
            t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md, body);
        button->setObjectName(tables_keys::guests(n));
        button->setFixedSize(64, 56);
        wrap->addWidget(button);
    }
    dialog->setBody(body);
    co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    // Empty unless a number was tapped. Only locals are used after the wait, so this works even
    // when the screen has gone.
    co_return std::optional<int>(*chosen);
}

QCoro::Task<std::optional<DiningTable>> TablesScreen::pickTable(QString excludedId, bool freeOnly)
{
    RestaurantController& rest = RestaurantScope::of(this);
    // A copy of the tables as they are when the dialog opens, because the setup may be replaced
    // during the wait. A table may be taken or freed in the meantime, so a pick is not yet proof
    // of its state.
    std::vector<DiningTable> candidates;
    for (const Floor& floor : rest.floors()) {
        for (const DiningTable& table : floor.tables) {
            if (table.id == excludedId)
                continue;
            // A move takes tables in the state "free" only, which leaves out reserved ones; a
            // merge takes those that have an order. The caller's own table is skipped above, and
            // an empty excludedId skips none.
            if (freeOnly ? rest.tableState(table) == u"free" : rest.orderForTable(table.id).has_value())
                candidates.push_back(table);
        }
    }
    QPointer<t1ui::T1Dialog> dialog = new t1ui::T1Dialog(
        freeOnly ? t1ui::t1Tr(this, QStringLiteral("انقل إلى طاولة"), QStringLiteral("Move to table"))
                 : t1ui::t1Tr(this, QStringLiteral("ادمج مع طاولة"), QStringLiteral("Merge with table")),
        this);
    dialog->setObjectName(tables_keys::pickDialog);
    dialog->setLayoutDirection(layoutDirection());
    dialog->setLocale(locale());
    dialog->setDialogSize(t1ui::T1DialogSize::sm);
    dialog->setShowClose(true);
    t1ui::T1Dialog* raw = dialog.data();
    auto chosen = std::make_shared<std::optional<DiningTable>>();
    // The dialog opens even with nothing to pick, so the user learns why. Nothing then sets
    // chosen, and the caller sees the same result as after closing it.
    if (candidates.empty()) {
        t1ui::T1EmptyStateArgs args;
        args.icon = kNoTableIcon;
        args.compact = true;
        args.framed = true;
        args.title = freeOnly ? t1ui::t1Tr(this, QStringLiteral("ما فيه طاولة فارغة"), QStringLiteral("No free table"))
                              : t1ui::t1Tr(this, QStringLiteral("ما فيه طاولة مشغولة ثانية"),
                                           QStringLiteral("No other occupied table"));
        auto* state = new t1ui::T1EmptyState(args, dialog);
        state->setObjectName(tables_keys::pickEmpty);
        dialog->setBody(state);
    } else {
        auto* body = new QWidget(dialog);
        auto* wrap = new t1ui::T1WrapLayout(body, 10);
        wrap->setContentsMargins(0, 0, 0, 0);
        for (const DiningTable& table : candidates) {
            auto* button = new t1ui::T1Button(
                table.name,
                [raw, chosen, table] {
                    *chosen = table;
                    raw->accept();
                },
                t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md, body);
            button->setObjectName(tables_keys::pickTable(table.name));
            button->setFixedSize(72, 56);
            wrap->addWidget(button);
        }
        dialog->setBody(body);
    }
    co_await openAndWait(dialog);
    if (dialog)
        dialog->deleteLater();
    co_return std::optional<DiningTable>(*chosen);
}

QCoro::Task<void> TablesScreen::move(RestOrder order)
{
    QPointer<TablesScreen> self(this);
    const std::optional<DiningTable> to = co_await pickTable(order.tableId.value_or(QString()), true);
    if (!self || !to)
        co_return;
    QPointer<RestaurantController> rest(&RestaurantScope::of(self));
    // A move that fails gives false, and the picked table stays as it was.
    const bool moved = co_await guard(self.data(), rest->moveTable(order.localId, to->id));
    if (!self || !moved)
        co_return;
    // The panel follows the order; otherwise it would show the table the order has left. The
    // member is set directly because selectTable would skip the rebuild if the user had picked the
    // new table during the wait.
    self->m_tableId = to->id;
    self->rebuildNow();
    showPosInfo(self, t1ui::t1TrFill(self, QStringLiteral("انتقل الطلب إلى طاولة {0}"),
                                     QStringLiteral("Order moved to table {0}"), {to->name}));
}

QCoro::Task<void> TablesScreen::merge(RestOrder order)
{
    QPointer<TablesScreen> self(this);
    const std::optional<DiningTable> other = co_await pickTable(order.tableId.value_or(QString()), false);
    if (!self || !other)
        co_return;
    QPointer<RestaurantController> rest(&RestaurantScope::of(self));
    // Looked up after the dialog closed, since the other order may have ended while it was open;
    // the step then stops without a notice.
    const std::optional<RestOrder> otherOrder = rest->orderForTable(other->id);
    if (!otherOrder)
        co_return;
    // The first id is the order that stays on its table and the second the one that joins it, so
    // m_tableId needs no change here.
    const bool merged = co_await guard(self.data(), rest->merge(order.localId, otherOrder->localId));
    if (!self || !merged)
        co_return;
    showPosInfo(self, t1ui::t1TrFill(self, QStringLiteral("انضم طلب طاولة {0} إلى هذه الطاولة"),
                                     QStringLiteral("Table {0}'s order joined this table"), {other->name}));
}

QCoro::Task<void> TablesScreen::printBill(RestOrder order)
{
    QPointer<TablesScreen> self(this);
    RestaurantController& rest = RestaurantScope::of(this);
    PosController& pos = PosScope::of(this);
    // Marked first: the table reads "Bill printed" whatever the printer does.
    rest.markBillPrinted(order.localId);
    // With no printer set up the step goes straight to the notice.
    if (pos.printer().kind != PrinterKind::none) {
        // Read again so the bill carries the order as it stands after the mark; the copy from the
        // panel is the fallback when the controller no longer has it.
        const RestOrder current = rest.byLocal(order.localId).value_or(order);
        PreBillOrder bill = preBillOf(current, rest, pos.catalog());
        std::optional<QString> table = rest.tableName(current.tableId);
        const bool printed = co_await guard(this, m_print.printPreBill(std::move(bill), std::move(table)));
        // A failed print shows no notice, but the mark set above stays.
        if (!self || !printed)
            co_return;
    }
    showPosInfo(self, t1ui::t1Tr(self, QStringLiteral("طُبعت الفاتورة الأولية للطاولة"),
                                 QStringLiteral("Bill printed for the table")));
}

QCoro::Task<void> TablesScreen::split(RestOrder order)
{
    // One split per order at a time: a second tap before the first one's
    // dialog is up (or while it is) opens nothing.
    if (m_splitting.contains(order.localId))
        co_return;
    m_splitting.insert(order.localId);
    QPointer<TablesScreen> self(this);
    // Copied before order is moved into the step, because the id is needed afterwards to take the
    // order out of m_splitting.
    const QString localId = order.localId;
    // A copy keeps the function alive for the whole wait, even if setSplitStep replaces the member
    // or the screen is destroyed.
    const SplitStep step = m_splitStep;
    std::optional<std::vector<RestOrder>> parts;
    try {
        parts = co_await step(this, std::move(order));
    } catch (...) {
        // Without this an error would leave the id in the set, and the order could not be split
        // again on this screen. The error is then passed on.
        if (self)
            self->m_splitting.remove(localId);
        throw;
    }
    if (!self)
        co_return;
    // Removed before the result is looked at, so leaving the dialog without splitting also allows
    // another try.
    self->m_splitting.remove(localId);
    if (!parts || parts->empty())
        co_return;
    const qint64 n = static_cast<qint64>(parts->size());
    showPosInfo(self, t1ui::t1TrFill(self, QStringLiteral("انقسم الحساب إلى {0} فواتير"), QStringLiteral("Split into {0} bills"),
                                     {shaped(self, QString::number(n))}, {QString::number(n)}));
}

} // namespace pos
