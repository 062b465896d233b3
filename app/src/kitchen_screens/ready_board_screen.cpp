/*
 * Draws the guests' pick-up board by turning the restaurant controller's two order lists into
 * panels of number tiles. The constructor stacks banners over a builder frame, and build() fills
 * that frame with a spinner, an error card or the two panels. Data arrives through refreshBoard(),
 * spawned by the first load, by each poll that finds no link in charge and by the error card's
 * retry; build() only reads what the controller then holds. The gear button floats outside the
 * layout, so resize, direction and frame events each have to place it again.
 */
#include "kitchen_screens/ready_board_screen.h"

#include "kitchen_screens/board_keys.h"
#include "kitchen_screens/screen_menu.h"

#include "core/spawn.h"
#include "pos_controller/pos_controller.h"
#include "pos_controller/qt_loop_timer.h"
#include "restaurant/restaurant_controller.h"
#include "restaurant_screens/rest_common.h"
#include "restaurant_screens/rest_glyph.h"
#include "router/pos_router.h"
#include "ui/common/app_scope.h"
#include "ui/common/pos_scope.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_palette.h"
#include "t1_ui/foundation/t1_status.h"
#include "t1_ui/foundation/t1_text.h"
#include "t1_ui/states/t1_error_state.h"
#include "t1_ui/states/t1_spinner.h"
#include "t1_ui/t1_context.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace pos {

namespace {

// These code points lie in Unicode's private use area, so they draw as icons only in the matching
// icon font.
constexpr char16_t kGearIcon = 0xE8B8; // settings
constexpr char16_t kSoundIcon = 0xE050; // volume_up
constexpr char16_t kMutedIcon = 0xE04F; // volume_off
constexpr char16_t kLanIcon = 0xE1BA; // lan
constexpr char16_t kStatusIcon = 0xE88E; // info

// Takes the colour by value, so the palette's own entry keeps its alpha; alpha runs from 0 (clear)
// to 1 (solid).
QColor withAlpha(QColor color, float alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// A panel of the board: its fill, title, tiles (or the empty text) and, on
// the Ready panel, the sound line at the bottom.
class BoardPanel : public QWidget {
public:
    BoardPanel(bool ready, QWidget* parent)
        : QWidget(parent)
        , m_ready(ready)
    {
    }

    bool ready() const { return m_ready; }
    // Stays null while the panel has no entries, so users of it must check first.
    TileGrid* grid = nullptr;
    t1ui::T1Text* title = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Looks the colours up on each paint instead of storing them, so a changed palette shows
        // with the next repaint.
        QPainter p(this);
        p.fillRect(rect(), m_ready ? t1ui::t1Status(this).ok.soft : t1ui::t1c(this).inverseSurface);
    }

private:
    bool m_ready;
};

// The two panels, arranged by the width they get: side by side from 700
// wide, else stacked with Ready on top; tiles and titles larger from 1200.
class BoardPanels : public QWidget {
public:
    explicit BoardPanels(QWidget* parent)
        : QWidget(parent)
        , m_row(new QBoxLayout(QBoxLayout::LeftToRight, this))
    {
        m_row->setContentsMargins(0, 0, 0, 0);
        m_row->setSpacing(0);
    }

    // Preparing first: side by side it takes the start side; stacked, the
    // layout runs bottom to top so Ready is on top.
    void setPanels(BoardPanel* preparing, BoardPanel* ready)
    {
        m_preparing = preparing;
        m_ready = ready;
        // The equal stretch of 1 gives both panels the same share. Nothing is taken out of the row
        // here, so this is meant to be called once per instance.
        m_row->addWidget(preparing, 1);
        m_row->addWidget(ready, 1);
        // Uses the width build() has just set, so direction and sizes are right before the first
        // resize event.
        arrange(width());
    }

    // Applies both breakpoints. A width of 699 stacks the panels, 700 puts them side by side with
    // the same tile sizes, and 1200 also switches to the larger tiles and titles. Qt mirrors
    // LeftToRight in a right-to-left layout, which is what keeps Preparing on the start side
    // there.
    void arrange(int width)
    {
        const bool side = width >= ReadyBoardScreen::kSideBySide;
        const bool wide = width >= ReadyBoardScreen::kWide;
        m_row->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::BottomToTop);
        for (BoardPanel* panel : {m_preparing, m_ready}) {
            if (!panel)
                continue;
            if (panel->grid)
                panel->grid->setTileSize(ReadyBoardScreen::tileSizeFor(panel->ready(), width));
            // Replaces the style that panel() gave the title. The lambda outlives this call, so it
            // holds wide by value.
            if (panel->title)
                panel->title->setStyleFn([wide](const QWidget* w) {
                    return wide ? t1ui::t1Type(w).display2.withWeight(QFont::Medium) : t1ui::t1Type(w).heading1;
                });
        }
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        arrange(event->size().width());
    }

private:
    QBoxLayout* m_row;
    BoardPanel* m_preparing = nullptr;
    BoardPanel* m_ready = nullptr;
};

t1ui::T1Text* text(QWidget* parent, const QString& key, const QString& value, t1ui::T1Text::StyleFn style,
                   t1ui::T1Text::ColorFn color)
{
    auto* t = new t1ui::T1Text(value, std::move(style), std::move(color), parent);
    t->setObjectName(key);
    return t;
}

// Builds one panel from top to bottom: title, then either the empty note or the tile grid, then
// the sound line on Ready. The Preparing panel ignores newestKey and sound.
BoardPanel* panel(QWidget* context, bool ready, const std::vector<BoardEntry>& entries,
                  const std::optional<QString>& newestKey, bool sound)
{
    auto* box = new BoardPanel(ready, context);
    box->setObjectName(ready ? board_keys::ready : board_keys::preparing);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(16);

    const t1ui::T1Text::ColorFn ink = ready ? t1ui::T1Text::ColorFn([](const QWidget* w) {
        return t1ui::t1Status(w).ok.ink;
    })
                                            : t1ui::T1Text::ColorFn([](const QWidget* w) {
                                                  return withAlpha(t1ui::t1c(w).onInverse, 0.8f);
                                              });
    const QString title = ready ? t1ui::t1Tr(context, QStringLiteral("جاهز — تفضّل للاستلام"),
                                             QStringLiteral("Ready — please collect"))
                                : t1ui::t1Tr(context, QStringLiteral("قيد التحضير"), QStringLiteral("Preparing"));
    box->title = text(box, ready ? board_keys::readyTitle : board_keys::preparingTitle, title,
                      [](const QWidget* w) { return t1ui::t1Type(w).heading1; }, ink);
    box->title->setHeading(true);
    column->addWidget(box->title);
    t1ui::T1A11y::set(box, QAccessible::Grouping, title);

    if (entries.empty()) {
        const QString empty =
            ready ? t1ui::t1Tr(context, QStringLiteral("ما فيه طلبات جاهزة الحين"), QStringLiteral("Nothing ready yet"))
                  : t1ui::t1Tr(context, QStringLiteral("ما فيه طلبات قيد التحضير"),
                               QStringLiteral("Nothing being prepared"));
        const t1ui::T1Text::ColorFn emptyInk = ready ? ink : t1ui::T1Text::ColorFn([](const QWidget* w) {
            return withAlpha(t1ui::t1c(w).onInverse, 0.7f);
        });
        auto* note = text(box, ready ? board_keys::readyEmpty : board_keys::preparingEmpty, empty,
                          [](const QWidget* w) { return t1ui::t1Type(w).heading2; }, emptyInk);
        note->setAlignment(Qt::AlignCenter);
        note->setMaxLines(2);
        column->addWidget(note, 1);
    } else {
        box->grid = new TileGrid(box);
        // Starts the tiles at the size for the current width; BoardPanels::arrange() sets it again
        // whenever the width changes.
        box->grid->setTileSize(ReadyBoardScreen::tileSizeFor(ready, context->width()));
        for (const BoardEntry& entry : entries) {
            // Entries are matched by key, not by the number shown. With ready keys A, B and C and
            // newestKey C, the tile of C gets the newest look, A and B the plain ready look.
            // Preparing tiles are never highlighted, whatever the key.
            const BoardTile::Look look = !ready ? BoardTile::Look::preparing
                                         : newestKey && entry.key == *newestKey ? BoardTile::Look::newest
                                                                                : BoardTile::Look::ready;
            auto* tile = new BoardTile(entry.number, look, box->grid);
            tile->setObjectName(ready ? board_keys::readyTile(entry.number) : board_keys::prepTile(entry.number));
            box->grid->add(tile);
        }
        if (ready) {
            // Guests read the board from afar and nobody scrolls it: the
            // numbers just called stay in view, the oldest give way.
            box->grid->setKeepNewest(true);
            column->addWidget(box->grid, 1);
        } else {
            auto* scroll = new QScrollArea(box);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            // Lets the grid follow the viewport's width; without it the grid would keep its own
            // size while the panel changes.
            scroll->setWidgetResizable(true);
            scroll->viewport()->setAutoFillBackground(false);
            // Hands the grid over to the scroll area and turns its auto-fill on, so the call that
            // turns the fill off has to come after this one.
            scroll->setWidget(box->grid);
            // The panel's fill shows through; a scroll area fills its page by itself.
            box->grid->setAutoFillBackground(false);
            scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
            column->addWidget(scroll, 1);
        }
    }

    // Icon and wording are fixed when the panel is built, so a changed sound setting shows here
    // once build() runs again.
    if (ready) {
        auto* line = new QWidget(box);
        line->setObjectName(board_keys::soundLine);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new RestGlyph(sound ? kSoundIcon : kMutedIcon, 22, t1ui::T1ToneName::ok, line));
        const QString said = sound ? t1ui::t1Tr(context, QStringLiteral("تنبيه صوتي مع كل طلب جاهز"),
                                                QStringLiteral("A sound with every ready order"))
                                   : t1ui::t1Tr(context, QStringLiteral("الصوت مقفل"), QStringLiteral("Sound off"));
        row->addWidget(text(line, board_keys::soundLine + QStringLiteral("-text"), said,
                            [](const QWidget* w) { return t1ui::t1Type(w).title; }, ink),
                       1);
        // Gives the whole line the spoken text, because the glyph alone tells a screen reader
        // nothing.
        t1ui::T1A11y::set(line, QAccessible::StaticText, said);
        column->addWidget(line);
    }
    return box;
}

} // namespace

ReadyBoardScreen::ReadyBoardScreen(QWidget* parent, std::unique_ptr<LoopTimer> pollTimer,
                                   std::function<void()> playAlert)
    : QWidget(parent)
    , m_poll(pollTimer ? std::move(pollTimer) : std::make_unique<QtLoopTimer>())
{
    setObjectName(board_keys::screen);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new RestaurantBanners(false, this));
    auto* frame = new RestaurantBuilder(
        [this](QWidget* context, PosController&, RestaurantController& rest) { return build(context, rest); }, this);
    // The stretch gives the frame all the height the banners leave, so the frame moves down when a
    // banner appears.
    column->addWidget(frame, 1);
    m_content = frame;

    // A child of the screen but not of the column, so it takes no space from the board;
    // placeGear() gives it its position. Its label also serves as the tooltip and as the menu's
    // accessible name.
    m_gear = new t1ui::T1Button(t1ui::t1Tr(this, QStringLiteral("الإعدادات"), QStringLiteral("Settings")),
                                [this] { openMenu(); }, t1ui::T1ButtonVariant::ghost, t1ui::T1ButtonSize::md, this);
    m_gear->setObjectName(board_keys::menu);
    m_gear->setIcon(kGearIcon);
    m_gear->setIconOnly(true);
    m_gear->setTooltip(m_gear->label());
    m_gear->raise();
    // The gear follows the board's top edge, which moves with the banners.
    frame->installEventFilter(this);

    // The alert handler keeps the controller and the sound, never the
    // screen: the controller may call it after the screen has gone.
    RestaurantController& rest = RestaurantScope::of(this);
    QPointer<RestaurantController> side(&rest);
    std::function<void()> alert = playAlert ? std::move(playAlert) : std::function<void()>([] { QApplication::beep(); });
    // The sound setting is read when the event arrives, so muting from the menu counts from the
    // next order on without installing the handler again.
    rest.onEvent = [side, alert](const QString& event) {
        if (event == QLatin1String("ready") && side && side->sound())
            alert();
    };

    // The first load after the first frame; the controller shows the
    // spinner while an empty board loads.
    QTimer::singleShot(0, this, [this] {
        // The timer has the screen as its context, so this never runs once the screen is gone.
        // When offline nothing is loaded here, and the first poll that finds the device online
        // does it instead.
        PosController& pos = PosScope::of(this);
        if (pos.online())
            spawn(RestaurantScope::of(this).refreshBoard(), QStringLiteral("load the ready board"));
    });
    // The timer runs whatever the link's state; poll() decides at each tick whether there is
    // anything to fetch.
    m_poll->start(kPollMs, [this] { poll(); });
}

ReadyBoardScreen::~ReadyBoardScreen()
{
    // The timer's callback holds this, so it is stopped before the members are torn down.
    m_poll->stop();
}

// Only kWide matters here, not the side-by-side breakpoint: a Ready tile is {260, 120, 64} at 1199
// and {440, 190, 110} at 1200. Ready tiles are larger than Preparing ones at either step.
TileSize ReadyBoardScreen::tileSizeFor(bool readyPanel, int screenWidth)
{
    const bool wide = screenWidth >= kWide;
    if (wide)
        return readyPanel ? TileSize{440, 190, 110} : TileSize{300, 150, 80};
    return readyPanel ? TileSize{260, 120, 64} : TileSize{180, 96, 48};
}

void ReadyBoardScreen::poll()
{
    // Both conditions are read afresh at each tick, so polling resumes by itself when the link
    // drops or the device comes back online.
    PosController& pos = PosScope::of(this);
    const LanStatus lan = RestaurantScope::kitchenOf(this).status();
    // With the branch-network link up the hub keeps the lists current.
    if (!pos.online() || lan == LanStatus::connected || lan == LanStatus::hub)
        return;
    spawn(RestaurantScope::of(this).refreshBoard(true), QStringLiteral("poll the ready board"));
}

// Chooses what the frame shows. Spinner and error card need both lists empty, so a single order on
// the board keeps the panels up through a slow or failed refresh.
QWidget* ReadyBoardScreen::build(QWidget* context, RestaurantController& rest)
{
    const std::vector<BoardEntry>& preparing = rest.boardPreparing();
    const std::vector<BoardEntry>& ready = rest.boardReady();
    const bool empty = preparing.empty() && ready.empty();
    // Tested before the error, so a retry under way shows the spinner even if the last error is
    // still set.
    if (empty && rest.boardLoading()) {
        auto* holder = new QWidget(context);
        holder->setObjectName(board_keys::spinner);
        auto* center = new QVBoxLayout(holder);
        center->addWidget(new t1ui::T1Spinner(40, 4, holder), 0, Qt::AlignCenter);
        return holder;
    }
    if (empty && rest.boardError()) {
        const PosError& error = *rest.boardError();
        t1ui::T1ErrorStateArgs args;
        args.kind = t1ui::T1ErrorKind::generic;
        args.title = t1ui::t1Tr(context, QStringLiteral("ما قدرنا نحمّل اللوحة"), QStringLiteral("Could not load the board"));
        args.description = t1ui::t1IsAr(context) ? error.messageAr() : error.messageEn();
        QPointer<RestaurantController> side(&rest);
        args.onRetry = [side] {
            if (side)
                spawn(side->refreshBoard(), QStringLiteral("load the ready board"));
        };
        auto* holder = new QWidget(context);
        auto* center = new QVBoxLayout(holder);
        auto* card = new t1ui::T1ErrorState(args, holder);
        card->setObjectName(board_keys::error);
        center->addWidget(card, 0, Qt::AlignCenter);
        return holder;
    }
    // Takes the last entry as the most recently readied one, so the highlight depends on
    // boardReady() keeping that order.
    const std::optional<QString> newestKey = ready.empty() ? std::nullopt : std::optional<QString>(ready.back().key);
    auto* panels = new BoardPanels(context);
    panels->setObjectName(board_keys::panels);
    // A new child widget starts at a small default size, which would make setPanels() arrange a
    // stacked board with small tiles first.
    panels->resize(context->size());
    panels->setPanels(panel(context, false, preparing, newestKey, rest.sound()),
                      panel(context, true, ready, newestKey, rest.sound()));
    return panels;
}

void ReadyBoardScreen::openMenu()
{
    // The pointer clears itself when a closed menu is destroyed, so nothing has to reset it and
    // two menus never overlap.
    if (m_menu)
        return;
    RestaurantController& rest = RestaurantScope::of(this);
    QPointer<RestaurantController> side(&rest);
    QPointer<ReadyBoardScreen> self(this);
    // Label and icon name what the press will do, not the present state: with sound on, the item
    // reads "Mute".
    const bool sound = rest.sound();
    const QList<ScreenMenu::Item> items{
        {board_keys::menuSound,
         sound ? t1ui::t1Tr(this, QStringLiteral("اقفل الصوت"), QStringLiteral("Mute"))
               : t1ui::t1Tr(this, QStringLiteral("شغّل الصوت"), QStringLiteral("Unmute")),
         sound ? kMutedIcon : kSoundIcon,
         [side] {
             if (side)
                 side->setSound(!side->sound());
         }},
        {board_keys::menuLan, t1ui::t1Tr(this, QStringLiteral("الشبكة المحلية"), QStringLiteral("Branch network")),
         kLanIcon,
         [self] {
             if (self)
                 AppScope::of(self).push(QString::fromUtf16(routes::lan));
         }},
        {board_keys::menuStatus, t1ui::t1Tr(this, QStringLiteral("حالة الجهاز"), QStringLiteral("Device status")),
         kStatusIcon,
         [self] {
             if (self)
                 AppScope::of(self).push(QString::fromUtf16(routes::status));
         }},
    };
    m_menu = ScreenMenu::open(this, m_gear, board_keys::menuPopup, m_gear->label(), items);
}

void ReadyBoardScreen::placeGear()
{
    // The gear keeps to the top end corner of the board, below any banner.
    const QSize size = m_gear->sizeHint();
    // With a banner 48 high above the frame the gear sits at 56, without one at 8.
    const int top = m_content ? m_content->y() + 8 : 8;
    // On a board 1000 wide a gear 40 wide gets x = 952, leaving 8 at the right edge; right-to-left
    // it gets 8.
    const int x = layoutDirection() == Qt::RightToLeft ? 8 : width() - 8 - size.width();
    m_gear->setGeometry(x, top, size.width(), size.height());
    m_gear->raise();
    // Has to follow the gear's raise(), or the gear would lie above the open menu.
    if (m_menu)
        m_menu->raise();
}

bool ReadyBoardScreen::eventFilter(QObject* watched, QEvent* event)
{
    // A banner coming or going moves the frame without resizing the screen, so resizeEvent() alone
    // would miss it. The event is only observed and still reaches the frame.
    if (watched == m_content && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeGear();
    return QWidget::eventFilter(watched, event);
}

void ReadyBoardScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeGear();
    // The menu is in no layout, so it is resized by hand. This comes after placeGear() because the
    // menu's own resize places its card against the gear's new position.
    if (m_menu)
        m_menu->setGeometry(rect());
}

void ReadyBoardScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The gear's x depends on the direction, so a language switch has to move it to the other
    // corner.
    if (event->type() == QEvent::LayoutDirectionChange)
        placeGear();
}

} // namespace pos
