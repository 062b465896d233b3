/*
 * Checks how parseStackTrace turns a textual stack into JSON frames. The table cases compare the
 * whole result, so a missing, extra or misplaced frame fails; a separate test covers the absent
 * stack and the limit on lines read. The input lists the innermost call first and the output
 * reverses that.
 */
#include "t1_api/error_reporter.h"

#include <gtest/gtest.h>

using namespace t1api;
using Json = nlohmann::ordered_json;

namespace {

struct StackCase {
    const char* name;
    QString stack;
    const char* frames; // JSON, outermost call first
};

// Line and column are optional, and a line without a numeric frame number gives no frame. In
// location_scrubbed the trailing :3:4 must become lineno 3 and colno 4 while the query value
// before it is redacted, so the redaction may not swallow the numbers.
const StackCase kStackCases[] = {
    {"line_and_column", QStringLiteral("#3      Foo.bar (file:///a/b.x:12:7)"),
     R"([{"function":"Foo.bar","filename":"file:///a/b.x","lineno":12,"colno":7,"in_app":true}])"},
    {"without_line_and_column", QStringLiteral("#0 pos::Till::pay (till.cpp)"),
     R"([{"function":"pos::Till::pay","filename":"till.cpp","in_app":true}])"},
    {"line_only", QStringLiteral("#1 run (/src/app/run.cpp:88)"),
     R"([{"function":"run","filename":"/src/app/run.cpp","lineno":88,"in_app":true}])"},
    {"no_frame_number_skipped", QStringLiteral("Foo.bar (file:///a/b.x:12:7)\n   \n#x f (a:1)"), "[]"},
    {"outermost_first_and_runtime_not_in_app",
     QStringLiteral("#0 std::__throw_logic_error (/usr/include/c++/12/bits/basic_string.h:1)\n"
                    "#1 QObject::event (libQt6Core.so.6)\n"
                    "  #2   App::start (app/start.cpp:9:1)  "),
     R"([{"function":"App::start","filename":"app/start.cpp","lineno":9,"colno":1,"in_app":true},
         {"function":"QObject::event","filename":"libQt6Core.so.6","in_app":false},
         {"function":"std::__throw_logic_error","filename":"/usr/include/c++/12/bits/basic_string.h","lineno":1,"in_app":false}])"},
    {"location_scrubbed", QStringLiteral("#0 open (https://api.t1.sa/v1/me?token=abc:3:4)"),
     R"([{"function":"open","filename":"https://api.t1.sa/v1/me?token=[redacted]","lineno":3,"colno":4,"in_app":true}])"},
};

class StackTraceTest : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackTraceTest, ReadsFrames)
{
    EXPECT_EQ(T1ErrorReporter::parseStackTrace(GetParam().stack), Json::parse(GetParam().frames));
}

// The case names become test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StackTraceTest, ::testing::ValuesIn(kStackCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StackTraceLimitsTest, NoStackGivesNoFramesAndOnlySixtyLinesAreRead)
{
    EXPECT_EQ(T1ErrorReporter::parseStackTrace(std::nullopt), Json::array());
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << QStringLiteral("#%1 f%1 (a.cpp:%1)").arg(i);
    const Json frames = T1ErrorReporter::parseStackTrace(lines.join(u'\n'));
    ASSERT_EQ(frames.size(), 60u);
    // Lines #0 to #59 are kept and then reversed, so the last line read comes first.
    EXPECT_EQ(frames.front()["function"], "f59");
    EXPECT_EQ(frames.back()["function"], "f0");
}

} // namespace
