// A screen reader reads the kitchen display while tickets keep arriving and
// the display rebuilds: what it is handed always lives.
#include "kitchen_display_fixture.h"


#include "kitchen_screens/ticket_card.h"
#include "kitchen_screens/ticket_row.h"

#include <QAccessible>
#include <QScrollBar>
#include <QPointer>

#include <set>

namespace pos::test {
namespace {

// Stands in for the platform's accessibility bridge: each update it hears
// of, it answers the way a screen reader asks (the object's interface, its
// parents up to the window, and every interface it was handed before), and
// it notes any interface it reaches whose object is gone.
struct Reader {
    static inline std::vector<std::pair<QAccessible::Id, QPointer<QObject>>> seen;
    static inline int events = 0;
    static inline int stale = 0;
    static inline bool reading = false;

    static void read(QAccessibleInterface* iface, int depth)
    {
        if (!iface || depth > 64)
            return;
        if (!iface->isValid() || !iface->object()) {
            ++stale;
            return;
        }
        const QAccessible::Id id = QAccessible::uniqueId(iface);
        seen.emplace_back(id, QPointer<QObject>(iface->object()));
        (void)iface->text(QAccessible::Name);
        (void)iface->role();
        (void)iface->state();
        const int n = iface->childCount();
        for (int i = 0; i < n; ++i)
            read(iface->child(i), depth + 1);
    }

    static void onUpdate(QAccessibleEvent* event)
    {
        if (reading)
            return;
        reading = true;
        ++events;
        if (QAccessibleInterface* iface = event->accessibleInterface()) {
            for (QAccessibleInterface* up = iface; up && up->isValid(); up = up->parent()) {
                (void)up->text(QAccessible::Name);
                if (up->role() == QAccessible::Window || up->role() == QAccessible::Application)
                    break;
            }
        }
        reading = false;
    }

    // Every interface handed out before, asked for again by its id.
    static void revisit()
    {
        std::vector<std::pair<QAccessible::Id, QPointer<QObject>>> earlier;
        earlier.swap(seen);
        for (const auto& [id, object] : earlier) {
            QAccessibleInterface* iface = QAccessible::accessibleInterface(id);
            if (!iface)
                continue;
            // The cache still hands out an interface of an object that is gone.
            if (!object || !iface->isValid() || !iface->object())
                ++stale;
            else
                (void)iface->text(QAccessible::Name);
        }
    }
};

class KitchenScreenA11yTest : public KitchenDisplayFixture {
protected:
    void TearDown() override
    {
        QAccessible::installUpdateHandler(m_previous);
        QAccessible::setActive(false);
        KitchenDisplayFixture::TearDown();
    }
    void readerOn()
    {
        Reader::seen.clear();
        Reader::events = 0;
        Reader::stale = 0;
        m_previous = QAccessible::installUpdateHandler(&Reader::onUpdate);
        QAccessible::setActive(true);
    }
    QAccessible::UpdateHandler m_previous = nullptr;
};

// What the reader reaches while the display rebuilds is what the display
// keeps: a body being replaced is out of the tree before it goes, so the
// bridge is never handed a widget that is deleted under it.
TEST_F(KitchenScreenA11yTest, TheTreeIsReadSafelyWhileTicketsArriveAndTheDisplayRebuilds)
{
    Json grill = Json::array();
    for (int i = 0; i < 12; ++i)
        grill.push_back(kdsTicket(("t" + std::to_string(10 + i)).c_str(), "s-grill", 60 + i));
    load(grill);
    open();
    readerOn();
    int reached = 0;
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        grill.push_back(kdsTicket(("t" + std::to_string(100 + round)).c_str(), "s-grill", 5));
        // Tickets come and go (bumped elsewhere), and the display rebuilds.
        if (round % 3 == 2)
            grill.erase(grill.begin());
        office.state().restaurant.feeds[QStringLiteral("s-grill")] = grill;
        await(rest->refreshTickets(true));
        for (int turn = 0; turn < 3; ++turn) {
            QCoreApplication::processEvents();
            // The reader walks the tree as the rebuild leaves it...
            Reader::seen.clear();
            Reader::read(QAccessible::queryAccessibleInterface(root.get()), 0);
            reached += int(Reader::seen.size());
            // ...and whatever was left to be deleted goes now: nothing it
            // was handed may be among it.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            int gone = 0;
            for (const auto& [id, object] : Reader::seen)
                gone += object ? 0 : 1;
            ASSERT_EQ(gone, 0) << "turn " << turn;
            Reader::revisit();
            ASSERT_EQ(Reader::stale, 0);
        }
        settle();
    }
    EXPECT_GT(reached, 0);
    EXPECT_EQ(rest->tickets().size(), grill.size());
}

// Scrolling the row of tickets builds the cards that come into view and lets
// go of those that leave it: a card that leaves is out of the tree at once,
// never left behind for the reader to be handed and then deleted under it.
TEST_F(KitchenScreenA11yTest, TheTreeIsReadSafelyWhileTheRowOfTicketsScrolls)
{
    Json grill = Json::array();
    for (int i = 0; i < 12; ++i)
        grill.push_back(kdsTicket(("t" + std::to_string(10 + i)).c_str(), "s-grill", 60 + i));
    load(grill);
    open();
    auto* row = find<TicketRow>(kitchen_keys::tickets);
    ASSERT_NE(row, nullptr);
    QScrollBar* bar = row->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    readerOn();
    std::set<int> builtSomewhere;
    // Out to the far end and back, a card's width at a time.
    const int step = TicketCard::kWidth;
    std::vector<int> stops;
    for (int at = 0; at <= bar->maximum(); at += step)
        stops.push_back(at);
    stops.push_back(bar->maximum());
    const std::vector<int> out = stops;
    stops.insert(stops.end(), out.rbegin(), out.rend());
    for (const int at : stops) {
        SCOPED_TRACE(at);
        bar->setValue(at);
        for (const int index : row->built())
            builtSomewhere.insert(index);
        Reader::seen.clear();
        Reader::read(QAccessible::queryAccessibleInterface(root.get()), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        int gone = 0;
        for (const auto& [id, object] : Reader::seen)
            gone += object ? 0 : 1;
        ASSERT_EQ(gone, 0);
        Reader::revisit();
        ASSERT_EQ(Reader::stale, 0);
        // What the row holds is what is in view: no card it let go of is
        // still among its children.
        EXPECT_EQ(row->widget()->findChildren<TicketCard*>(Qt::FindDirectChildrenOnly).size(),
                  qsizetype(row->built().size()));
    }
    // The walk reached every card in turn.
    EXPECT_EQ(builtSomewhere.size(), grill.size());
}

} // namespace
} // namespace pos::test
