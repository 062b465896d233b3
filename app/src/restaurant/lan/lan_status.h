#pragma once

#include <QString>

#include <optional>

namespace pos {

// The state of this device's link to the branch's kitchen hub.
enum class LanStatus {
    off,        // no link: role "off", a client without a hub address, or stopped
    connecting, // client: a socket exists and no welcome arrived since it was made
    connected,  // client: the hub welcomed this device; frames can be sent
    lost,       // client: a welcomed link dropped (reconnecting); main: the hub did not start
    hub,        // main: this device runs the hub and it listens
};

QString lanStatusName(LanStatus status);
std::optional<LanStatus> parseLanStatus(const QString& name);

} // namespace pos
