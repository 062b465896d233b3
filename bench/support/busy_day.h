#pragma once

// A salon's busy day at the fake back office: 500 of today's appointments
// (each with a package) among 50 performers, in place of the demo's.

#include "fake_back_office/fake_back_office.h"

namespace t1bench {

void seedBusyDay(pos::test::FakeBackOffice& office);

} // namespace t1bench
