#pragma once

#include "fake_back_office/fake_back_office.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <string>

namespace t1bench {

// The kitchen of the kitchen benchmarks, the same in a benchmark and in the
// back office's peer process it feeds from: two stations, and ticket "t-<i>"
// of the back office's live events.
inline const char* const kTwoStations =
    R"({"stations":[{"id":"s1","nameAr":"شواية","sort":1},{"id":"s2","nameAr":"بار","sort":2}]})";

inline nlohmann::ordered_json ticketEvent(int i)
{
    using Json = nlohmann::ordered_json;
    return Json{{"id", "t-" + std::to_string(i)},
                {"stationId", i % 2 ? "s1" : "s2"},
                {"orderId", "srv-" + std::to_string(i / 3)},
                {"status", "new"},
                {"items", Json::array({Json{{"id", "i-" + std::to_string(i)}, {"nameAr", "برجر"}, {"qty", "1"}}})}};
}

// The two stations, and the demo's pairing code DEMO-1234 pairing a device
// of this mode.
inline void seedTwoStations(pos::test::FakeBackOffice& office, const QString& mode)
{
    office.state().restaurant.setup = nlohmann::ordered_json::parse(kTwoStations);
    for (pos::test::FakePairingCode& code : office.state().pairingCodes) {
        if (code.code == u"DEMO-1234")
            code.mode = mode;
    }
}

} // namespace t1bench
