#pragma once

#include "restaurant/kds_ticket.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QKeyEvent;
class QTimer;

namespace t1ui {
class T1Text;
}

namespace pos {

class KitchenFrame;
class KitchenMenu;
class PosController;
class RestaurantController;
class TicketRow;

// The kitchen display (route "/kitchen"): the tickets of the device's
// stations as cards in one row, oldest first with priority tickets ahead,
// the all-day count of what is still to make, station, expo and bumped
// filters, and a bump bar. It keeps only view state (the selected card and
// the two switches); tickets, actions, the filter and the sound switch live
// in the restaurant controller. Rebuilt on every change of either controller
// and once a second, so clocks and tones run.
//
// The bump bar is read screen-wide at the window, before any focused button
// sees the key: 1–9 select a card, Enter bumps (recalls in the bumped view),
// R recalls the newest bumped ticket, S starts, Space readies, P flags.
class KitchenScreen : public QWidget {
    Q_OBJECT
public:
    explicit KitchenScreen(QWidget* parent);
    ~KitchenScreen() override;

    // One bump-bar key; true when the key is handled (consumed).
    bool bumpKey(const QKeyEvent& event);

    int selected() const { return m_selected; }
    bool expo() const { return m_expo; }
    bool bumpedView() const { return m_bumped; }
    // The tickets the view shows now, in order.
    std::vector<KdsTicket> viewList() const;
    QTimer* repaintTimer() const { return m_repaint; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* build(QWidget* context, PosController& pos, RestaurantController& rest);
    QWidget* buildHeader(RestaurantController& rest, const QDateTime& now, QWidget* parent);
    using TicketRefs = std::vector<std::shared_ptr<const KdsTicket>>;
    using TicketList = std::shared_ptr<const TicketRefs>;
    // The tickets the view shows, from the active tickets already read: the
    // same list when every active ticket shows.
    TicketList shownList(const TicketList& active) const;
    QWidget* buildBody(PosController& pos, RestaurantController& rest, const TicketRefs& active,
                       const TicketList& list, QWidget* parent);
    QWidget* buildTicketArea(PosController& pos, RestaurantController& rest, const TicketList& list,
                             QWidget* parent);
    QWidget* buildTotals(const TicketRefs& active, QWidget* parent);
    QWidget* buildFooter(RestaurantController& rest, QWidget* parent);
    void act(const QString& key, const QString& action);
    // A full rebuild, on the next turn of the loop.
    void refresh();
    // The repaint timer's second: the clocks and the average age move on in
    // place; a card whose tone changes brings a full rebuild.
    void tick();
    QString summaryText(const QDateTime& now) const;

    KitchenFrame* m_frame = nullptr;
    KitchenMenu* m_menu = nullptr;
    QTimer* m_repaint = nullptr;
    QPointer<TicketRow> m_row;
    QPointer<t1ui::T1Text> m_summary;
    // The fire times of the active tickets of the last build, for the average age.
    std::vector<QDateTime> m_activeFired;
    // The instant cards made later by scrolling show; the tick moves it on.
    std::shared_ptr<QDateTime> m_now = std::make_shared<QDateTime>();
    int m_selected = 0;
    bool m_expo = false;
    bool m_bumped = false;
    int m_offset = 0;
    // A card chosen by the bump bar is scrolled into view by the next build.
    bool m_reveal = false;
    bool m_started = false;
};

} // namespace pos
