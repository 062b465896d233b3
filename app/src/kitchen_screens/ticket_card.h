#pragma once

#include "restaurant/kds_ticket.h"

#include "t1_ui/pos/t1_pos_pressable.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

namespace t1ui {
class T1Text;
}

namespace pos {

// What one card of the kitchen display shows and does.
struct TicketCardArgs {
    KdsTicket ticket;
    // The number the bump bar's digit keys select (index + 1).
    int position = 1;
    bool selected = false;
    // The build's instant, shared by every card.
    QDateTime now;
    int targetMinutes = 12;
    bool bumpedView = false;
    std::function<void(const QString& action)> onAction;
    std::function<void(const QString& itemId)> onItem;
    std::function<void()> onSelect;
};

// How long a ticket has been in the kitchen: from its fire to its ready
// time, or to now while it has none or was recalled.
std::chrono::milliseconds ticketElapsed(const KdsTicket& ticket, const QDateTime& now);

// The wire name of a tone ("ok", "late", "critical", "ready").
QString ticketToneName(TicketTone tone);

// One kitchen ticket ("ticket-" + key): a head coloured by its tone with the
// number, order type, table, course and running clock; the items, each
// tappable to mark it ready; the ticket's notes; the source and the action
// buttons. A tap anywhere else selects the card. Read as a button named
// "Ticket #<number> · <clock>".
class TicketCard : public t1ui::T1PosPressable {
    Q_OBJECT
public:
    static constexpr int kWidth = 380;

    TicketCard(TicketCardArgs args, QWidget* parent);

    const TicketCardArgs& args() const { return m_args; }
    TicketTone tone() const { return m_tone; }
    // Moves the card's clock to a new instant; false when its tone changes
    // with it, which only a new card shows.
    bool advance(const QDateTime& now);

protected:
    void paintContent(QPainter& p, const t1ui::T1PressState& state) override;

private:
    QWidget* buildHead(const QString& clock);
    QWidget* buildItem(const KdsItem& item);
    QWidget* buildFoot();

    QString labelFor(const QString& clock) const;

    TicketCardArgs m_args;
    TicketTone m_tone;
    QPointer<t1ui::T1Text> m_timer;
};

} // namespace pos
