#pragma once

#include "screen_fixture.h"

#include "kitchen_screens/kitchen_keys.h"
#include "kitchen_screens/kitchen_screen.h"
#include "restaurant/restaurant_controller.h"
#include "restaurant_screens/rest_common.h"

#include "fake_back_office/fake_live_link.h"
#include "fake_back_office/fake_reply.h"

#include <QElapsedTimer>
#include <QDialog>
#include <QKeyEvent>
#include <QWindow>

#include <memory>

namespace pos::test {

inline const QString kGrillFeed = QStringLiteral("/v1/kds/s-grill/feed");
inline const QString kDrinksFeed = QStringLiteral("/v1/kds/s-drinks/feed");

// Two kitchen stations, a grill (8 minutes) and drinks (12).
inline const char* kTwoStations =
    R"({"stations":[{"id":"s-grill","nameAr":"الشواية","nameEn":"Grill","targetMinutes":8,"sort":1},
                    {"id":"s-drinks","nameAr":"المشروبات","nameEn":"Drinks","sort":2}]})";
inline const char* kOneStation =
    R"({"stations":[{"id":"s-grill","nameAr":"الشواية","nameEn":"Grill","targetMinutes":8,"sort":1}]})";

// One item of a feed ticket.
inline Json kdsItem(const char* id, const char* nameAr, const char* nameEn, const char* qty = "1",
                    const char* status = "fired")
{
    return Json{{"id", id}, {"nameAr", nameAr}, {"nameEn", nameEn}, {"qty", qty}, {"status", status}};
}

// A ticket of the back office's kitchen feed, fired ageSec seconds ago; its
// number is the id without its first letter ("t3" is number 3). Extra fields
// of the order ("tableName", "notes", "type") go to the order, the others to
// the ticket.
inline Json kdsTicket(const char* id, const char* station, int ageSec, const char* status = "new",
                      Json items = Json::array(), Json extra = Json::object())
{
    Json t = {{"id", id}, {"stationId", station}, {"status", status}};
    Json o = {{"id", std::string("o-") + id}, {"number", id + 1}, {"type", "dine_in"}};
    for (const auto& [k, v] : extra.items()) {
        if (k == "tableName" || k == "notes" || k == "type")
            o[k] = v;
        else
            t[k] = v;
    }
    if (items.empty())
        items.push_back(kdsItem((std::string(id) + "-i1").c_str(), "برجر", "Burger"));
    return Json{{"ticket", t}, {"order", o}, {"ageSec", ageSec}, {"items", items}};
}

// A kitchen display device (no staff signed in) over the fake back office,
// the restaurant scope on the root, the screen shown on demand.
class KitchenDisplayFixture : public ScreenFixture {
protected:
    void SetUp() override
    {
        ScreenFixture::SetUp();
        office.state().restaurant.setup = Json::parse(kTwoStations);
        // A live link that is never greeted: nothing arrives but what a test sends.
        office.live().hello = false;
        office.state().pairingCodes.append(
            {QStringLiteral("KDS-1"), QStringLiteral("b-main"), QStringLiteral("K01"), QStringLiteral("Grill screen"),
             QStringLiteral("kitchen"), false});
        await(controller->pair(QStringLiteral("KDS-1")));
        await(controller->settle());
        rest = std::make_unique<RestaurantController>(*controller);
        await(rest->start());
        KitchenView kitchen;
        kitchen.lanStatus = [this] { return lan; };
        RestaurantScope::installOn(root.get(), *rest, kitchen);
        root->show();
    }

    void TearDown() override
    {
        // A ticket action a test pressed last may still wait for the back
        // office's answer; let it come (the fake answers at once) so the
        // request ends before the till goes, rather than outliving it.
        QElapsedTimer drain;
        drain.start();
        while (drain.elapsed() < 400)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (QDialog* d : root->findChildren<QDialog*>())
            delete d;
        delete screen;
        screen = nullptr;
        root.reset();
        rest.reset();
        ScreenFixture::TearDown();
    }

    KitchenScreen* open()
    {
        auto* made = show<KitchenScreen>();
        settle();
        // The first frame may start a load of the tickets; let it end.
        waitFor([this] { return !rest->ticketsLoading(); });
        settle();
        return made;
    }
    KitchenScreen* kds() { return static_cast<KitchenScreen*>(screen); }

    // Puts tickets on the feed of a station and loads them.
    void feed(const QString& path, Json tickets)
    {
        office.scriptOnce(path, FakeReply::json(tickets));
    }
    void load(Json grill, Json drinks = Json::array())
    {
        office.state().restaurant.feeds[QStringLiteral("s-grill")] = std::move(grill);
        office.state().restaurant.feeds[QStringLiteral("s-drinks")] = std::move(drinks);
        await(rest->refreshTickets());
        settle();
    }

    void setup(const char* json)
    {
        office.state().restaurant.setup = Json::parse(json);
        await(rest->refreshSetup());
        settle();
    }

    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // A key press as the bump bar sends it, straight to the screen's handler.
    bool press(int key, const QString& text = {}, bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text, autoRepeat);
        const bool handled = kds()->bumpKey(event);
        settle();
        return handled;
    }

    QString textOf(const QString& key)
    {
        settle();
        QWidget* w = find(key);
        if (auto* t = qobject_cast<t1ui::T1Text*>(w))
            return t->text();
        if (auto* b = qobject_cast<t1ui::T1Button*>(w))
            return b->label();
        return w ? w->accessibleName() : QStringLiteral("<none>");
    }

    bool shown(const QString& key)
    {
        settle();
        QWidget* w = find(key);
        return w && w->isVisibleTo(root.get());
    }

    KdsTicket ticket(const QString& key) const
    {
        for (const KdsTicket& t : rest->activeTickets()) {
            if (t.key == key)
                return t;
        }
        for (const KdsTicket& t : rest->bumpedTickets()) {
            if (t.key == key)
                return t;
        }
        ADD_FAILURE() << "no ticket " << key.toStdString();
        return {};
    }

    QStringList& log() { return office.state().restaurant.log; }

    std::unique_ptr<RestaurantController> rest;
    LanStatus lan = LanStatus::off;
};

} // namespace pos::test
