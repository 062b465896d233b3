// The second process of bench_kitchen_burst's socket cases: the back office
// (the tests' fake, with the demo data, two kitchen stations and the pairing
// code DEMO-1234 for a kitchen display) in a process of its own, so that the
// display under test takes its live events over a real socket from another
// process, as a device in a kitchen does.
//
//   bench_kitchen_live_peer
//
// Lines on stdout:
//   port <n>            listening on 127.0.0.1:<n>
//   links <n>           answer to "links": the open live connections
//   pushed <n>          the burst's <n> events (and its marker) are queued
//                       on every open live connection
// Lines on stdin:
//   links               how many live connections are open
//   burst <n>           n "ticket.new" events (ticket "t-<i>", stations "s1"
//                       and "s2" in turn), then the marker: ticket "t-0"
//                       again, started; the stations' feeds list the
//                       burst's tickets
//   quit                ends the process

#include "fake_back_office/fake_back_office.h"
#include "fake_back_office/fake_live_link.h"

#include "kitchen_tickets.h"
#include "peer_commands.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

namespace {

using Json = nlohmann::ordered_json;

void say(const std::string& line)
{
    std::fputs((line + '\n').c_str(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    pos::test::FakeBackOffice office;
    if (!office.listening()) {
        std::fputs("bench_kitchen_live_peer: cannot listen\n", stderr);
        return 1;
    }
    office.state().seedDemo();
    t1bench::seedTwoStations(office, QStringLiteral("kitchen"));
    say("port " + std::to_string(office.baseUrl().port()));

    const auto commands = t1bench::readCommands(app, [&](const QString& line) {
        if (line == u"links") {
            say("links " + std::to_string(office.live().openCount()));
        } else if (line.startsWith(u"burst ")) {
            const int n = line.mid(6).toInt();
            // The stations' feeds list the burst's tickets too, as a back
            // office's would, for the display's load after it.
            Json feeds[2] = {Json::array(), Json::array()};
            for (int i = 0; i < n; ++i) {
                const Json event = t1bench::ticketEvent(i);
                office.live().push(QStringLiteral("ticket.new"), event);
                feeds[i % 2].push_back(event);
            }
            office.state().restaurant.feeds[QStringLiteral("s1")] = std::move(feeds[1]);
            office.state().restaurant.feeds[QStringLiteral("s2")] = std::move(feeds[0]);
            Json marker = t1bench::ticketEvent(0);
            marker["status"] = "preparing";
            office.live().push(QStringLiteral("ticket.new"), marker);
            say("pushed " + std::to_string(n));
        }
    });
    return app.exec();
}
