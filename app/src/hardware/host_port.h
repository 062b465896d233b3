#pragma once

#include <QString>

namespace pos {

struct HostPort {
    QString host;
    int port = 9100;

    bool operator==(const HostPort&) const = default;
};

// Host and port of a network printer's address: "10.0.0.7" (port 9100),
// "10.0.0.7:9101", "[fe80::1]:9101", "[::1]" (port 9100). A port that is not
// a number from 1 to 65535 gives 9100. An address that begins with ":" is
// taken whole as the host, and so is an IPv6 literal without brackets (its
// colons are not a port separator). `defaultPort` stands in for 9100 where
// the address names none (the customer display's hub listens on 8765).
HostPort hostPort(const QString& address, int defaultPort = 9100);

} // namespace pos
