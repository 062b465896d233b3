// The kitchen hub's engine with 2,000 held tickets: taking a fire, computing
// the ready board, and one ticket change followed by the text the hub saves.

#include "restaurant/lan/kitchen_state.h"

#include <QDateTime>
#include <QString>

#include <benchmark/benchmark.h>

namespace {

using pos::KitchenState;
using pos::LanFire;
using pos::LanFireItem;

constexpr int kHeldTickets = 2000;

const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-03-01T12:00:00Z"), Qt::ISODate);

std::vector<pos::KitchenStation> stations()
{
    std::vector<pos::KitchenStation> out;
    const char* ids[] = {"grill", "fry", "bar", "cold"};
    for (int i = 0; i < 4; ++i) {
        pos::KitchenStation s;
        s.id = QString::fromLatin1(ids[i]);
        s.nameAr = QStringLiteral("محطة %1").arg(i + 1);
        s.kind = i == 2 ? QStringLiteral("bar") : QStringLiteral("prep");
        s.sort = i;
        out.push_back(s);
    }
    return out;
}

std::vector<pos::StationRoute> routes()
{
    std::vector<pos::StationRoute> out;
    out.push_back({QStringLiteral("bar"), QStringLiteral("drinks"), std::nullopt, {}, std::nullopt});
    out.push_back({QStringLiteral("fry"), QStringLiteral("sides"), std::nullopt, {}, std::nullopt});
    out.push_back({QStringLiteral("cold"), std::nullopt, QStringLiteral("salad"), {QStringLiteral("dine_in")}, std::nullopt});
    return out;
}

LanFireItem item(int n, const char* category)
{
    LanFireItem i;
    i.key = QStringLiteral("item-%1").arg(n);
    i.productId = QStringLiteral("p-%1").arg(n % 40);
    i.categoryId = QString::fromLatin1(category);
    i.nameAr = QStringLiteral("برجر لحم مشوي مع جبن");
    i.nameEn = QStringLiteral("Grilled beef burger with cheese");
    i.qty = QStringLiteral("2");
    i.modifiers = {QStringLiteral("بدون بصل"), QStringLiteral("صوص حار ×2")};
    i.notes = QStringLiteral("well done");
    i.seat = 1 + n % 4;
    return i;
}

// A fire of one order with a main for the grill and a drink for the bar:
// two tickets.
LanFire fire(int n)
{
    LanFire f;
    f.fireId = QStringLiteral("3f2b8c1e-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
    f.orderLocalId = QStringLiteral("order-%1").arg(n);
    f.orderId = QStringLiteral("srv-order-%1").arg(n);
    f.type = pos::OrderType::dineIn;
    f.tableName = QStringLiteral("T%1").arg(n % 30);
    f.source = QStringLiteral("سارة · كاشير");
    f.items = {item(2 * n, "mains"), item(2 * n + 1, "drinks")};
    f.at = kNow.addSecs(-(n % 3600));
    return f;
}

struct Hub {
    KitchenState state{[] { return kNow; }, routes(), stations()};
    int fires = 0;

    Hub()
    {
        while (state.ticketCount() < kHeldTickets)
            state.fire(fire(fires++));
        // Some of them worked on, as in service.
        const std::vector<pos::KdsTicket> held = state.tickets();
        for (std::size_t i = 0; i < held.size(); i += 3)
            state.action(held[i].key, i % 2 ? QStringLiteral("ready") : QStringLiteral("start"));
        (void)state.storedText();
    }
};

void BM_Fire(benchmark::State& bench)
{
    Hub hub;
    for (auto _ : bench) {
        const pos::KitchenChange change = hub.state.fire(fire(hub.fires++));
        benchmark::DoNotOptimize(change.number);
    }
    bench.SetLabel(QStringLiteral("%1 tickets held at the end").arg(hub.state.ticketCount()).toStdString());
}

void BM_Board(benchmark::State& bench)
{
    Hub hub;
    for (auto _ : bench) {
        const pos::KitchenBoard board = hub.state.board();
        benchmark::DoNotOptimize(board.preparing.size());
    }
}

// One ticket action, then the whole stored text, as the hub does after each
// change.
void BM_ChangeAndSave(benchmark::State& bench)
{
    Hub hub;
    const std::vector<pos::KdsTicket> held = hub.state.tickets();
    std::size_t next = 0;
    qsizetype bytes = 0;
    for (auto _ : bench) {
        const pos::KdsTicket& ticket = held[next++ % held.size()];
        const pos::KitchenChange change = hub.state.action(ticket.key, QStringLiteral("priority"));
        const QByteArray text = hub.state.storedText();
        bytes = text.size();
        benchmark::DoNotOptimize(change.tickets.size());
    }
    bench.SetLabel(QStringLiteral("%1 KiB saved").arg(bytes / 1024).toStdString());
}

// The same change, then the texts the hub's store compares and writes now:
// the state without its tickets and each ticket's kept text (the changed
// one made again).
void BM_ChangeAndSaveParts(benchmark::State& bench)
{
    Hub hub;
    const std::vector<pos::KdsTicket> held = hub.state.tickets();
    std::size_t next = 0;
    std::size_t bytes = 0;
    for (auto _ : bench) {
        const pos::KdsTicket& ticket = held[next++ % held.size()];
        const pos::KitchenChange change = hub.state.action(ticket.key, QStringLiteral("priority"));
        const std::string rest = hub.state.storedTextWithoutTickets();
        const auto tickets = hub.state.ticketTexts();
        bytes = rest.size();
        benchmark::DoNotOptimize(tickets.size());
        benchmark::DoNotOptimize(change.tickets.size());
    }
    bench.SetLabel(QStringLiteral("%1 KiB without the tickets").arg(bytes / 1024).toStdString());
}

} // namespace

BENCHMARK(BM_Fire)->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(BM_Board)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChangeAndSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeAndSaveParts)->Unit(benchmark::kMillisecond);
