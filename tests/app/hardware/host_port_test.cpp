/*
 * Checks how an address string is split into a host and a port, with 9100 as the port when no
 * usable one is given.
 */
#include "hardware/host_port.h"

#include <gtest/gtest.h>

using pos::HostPort;
using pos::hostPort;

TEST(HostPortTest, ReadsHostAndPort)
{
    struct Case {
        const char* address;
        const char* host;
        int port;
    };
    // A bad port costs only the port: 70000 is above 65535, so printer.local keeps its name and
    // gets 9100. Outer blanks and IPv6 brackets are dropped.
    const Case cases[] = {
        {"10.0.0.7", "10.0.0.7", 9100},
        {"10.0.0.7:9101", "10.0.0.7", 9101},
        {"  10.0.0.7:9101 ", "10.0.0.7", 9101},
        {"10.0.0.7:abc", "10.0.0.7", 9100},
        {"printer.local:70000", "printer.local", 9100},
        {":9100", ":9100", 9100}, // taken whole; the connection fails
        {"", "", 9100},
        {"[fe80::1]:9101", "fe80::1", 9101},
        {"[::1]", "::1", 9100},
        {"[::1]:x", "::1", 9100},
        {"fe80::1", "fe80::1", 9100}, // unbracketed IPv6: no port in it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(hostPort(QString::fromLatin1(c.address)), (HostPort{QString::fromLatin1(c.host), c.port}));
    }
}
