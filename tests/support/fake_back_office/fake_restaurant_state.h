#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace pos::test {

// The restaurant side of the fake back office: its orders as it keeps them,
// and what the till asked of it.
struct FakeRestaurantState {
    // Server orders by id: {"id", "localId", "number", "type", "status",
    // "tableId", "items": [{"id", "productId", "qty", "status", ...}], ...}.
    QMap<QString, nlohmann::ordered_json> orders;
    // Ids in the order they were created.
    QStringList orderIds;
    int nextOrder = 1;
    int nextItem = 1;
    // Whether an order created without a number gets one (the demo
    // restaurant's back office numbers its orders; without it they are
    // numbered by the kitchen hub only), and the next such number.
    bool numberOnCreate = false;
    int nextNumber = 101;

    // GET /v1/pos/restaurant: the setup of the calling device's branch when
    // setups holds one, else setup.
    nlohmann::ordered_json setup = nlohmann::ordered_json::object();
    QMap<QString, nlohmann::ordered_json> setups;
    // GET /v1/pos/restaurant/pending; accept and reject take an entry out.
    nlohmann::ordered_json pending = nlohmann::ordered_json::array();
    // GET /v1/pos/restaurant/ready-board.
    nlohmann::ordered_json readyBoard = nlohmann::ordered_json::array();
    // GET /v1/kds/{station}/feed, by station id.
    QMap<QString, nlohmann::ordered_json> feeds;

    // Kitchen events. When items of an order are fired (an order created
    // with fire, or POST /v1/orders/{id}/fire), the back office routes them
    // to the stations of the calling device's setup, makes one ticket per
    // station and course, lists it in its station's feed and publishes
    // "ticket.new" for it on the live link, as a back office does. The
    // lever sets when the events go out relative to the till's LAN fire:
    //   atOnce - before the fire is answered (the usual order online: the
    //            back office's ticket reaches the hub first);
    //   held   - kept in heldKitchenEvents until the test calls
    //            FakeBackOffice::releaseKitchenEvents() (after the LAN fire,
    //            or never);
    //   off    - no tickets at all.
    // Nothing is made for a setup without stations.
    enum class KitchenEvents { atOnce, held, off };
    KitchenEvents kitchenEvents = KitchenEvents::atOnce;
    // {"type", "data"} of each held event, in order.
    QList<nlohmann::ordered_json> heldKitchenEvents;
    int nextTicket = 1;
    // GET /v1/orders/{id}/call-track.
    nlohmann::ordered_json callTrack = {{"trackUrl", "https://call.example/t/1"}, {"status", "waiting"}};

    // What the till did: "settle <id> <localNumber>", "bill <id>",
    // "accept <id> <minutes>", "reject <id> <reason>", "ticket <id> <action>",
    // "item <ticket> <item> <action>", "split <id>", "merge <id> <other>",
    // "available <product> <true|false>", "cancel <id> <reason>".
    QStringList log;
    // A split answer that loses the last line of its last part.
    bool splitDropsLine = false;
    // Sold-out products by id (false: sold out).
    QMap<QString, bool> availability;

    // Answers that lie: a create answered without the last lines it made
    // (it makes them all the same), the next order created under this id
    // (".." included), and the answers about one order (read, lines added,
    // fired, voided, moved) given as this other order instead.
    int createAnswerLeavesOut = 0;
    // A create answered with every line at this unit price, or with this
    // status, while the order is kept as made.
    std::optional<std::string> createAnswerPrice;
    std::optional<std::string> createAnswerStatus;
    std::optional<QString> nextOrderId;
    std::optional<QString> answerAsOrder;
    // Creates made with their answer lost on the way: the order is made,
    // then the connection drops. A request sent again is made again, as a
    // back office that does not recognise repeats does.
    int createAnswersLost = 0;
    // The setup answered with this price list's prices unreadable (a price
    // that is not a number), as a faulty back office would send it.
    std::optional<QString> unreadablePriceList;
};

} // namespace pos::test
