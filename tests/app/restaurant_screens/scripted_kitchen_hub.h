/*
 * Runs a LanServer on the loopback in place of a real hub, so a test can decide what becomes of a
 * device's fires. One callback supplies the welcome frame, the other handles the frames that
 * follow and reads `answer` each time, so a test may change it between two fires. Await start()
 * before using port(), because the port is chosen only when the server binds.
 */
#pragma once

#include "restaurant/lan/lan_frames.h"
#include "restaurant/lan/lan_server.h"

#include <QDateTime>
#include <QHostAddress>

#include <optional>

namespace pos::test {

// A kitchen hub on the loopback (code "123456", port chosen at bind) that
// answers a device's fires as the test says: it takes them, refuses them as
// full, or keeps silent.
class ScriptedKitchenHub {
public:
    enum class Answer { refuse, take, silent };
    Answer answer = Answer::take;

    ScriptedKitchenHub()
        : m_server(
              [](const Json&) -> std::optional<QString> {
                  return lanFrameText(lanWelcomeFrame(QStringLiteral("hub"), QStringLiteral("Hub"), {}, LanBoard{}));
              },
              [this](const Json&, const Json& frame, const LanServer::Reply& reply) {
                  // Frames of another type get no reply, whatever `answer` says.
                  if (lanFrameType(frame) != QLatin1String("fire") || answer == Answer::silent)
                      return;
                  const LanFire fire = readLanFire(frame, QDateTime::currentDateTimeUtc());
                  // The ack repeats the ids of the fire it answers. An empty last field means
                  // taken, and kLanHubFull there means refused.
                  reply(lanAckFrame(LanAck{fire.fireId, fire.orderLocalId, QStringLiteral("12"),
                                           answer == Answer::refuse
                                               ? std::optional<QString>(QString::fromLatin1(kLanHubFull))
                                               : std::nullopt}));
              },
              options())
    {
    }

    QCoro::Task<void> start() { return m_server.start(); }
    QCoro::Task<void> stop() { return m_server.stop(); }
    quint16 port() const { return m_server.serverPort(); }

private:
    static LanServer::Options options()
    {
        LanServer::Options options;
        options.bindAddress = QHostAddress::LocalHost;
        options.port = 0;
        options.code = QStringLiteral("123456");
        return options;
    }

    LanServer m_server;
};

} // namespace pos::test
