#include "t1_api/error_reporter_dsn.h"

#include <gtest/gtest.h>

using namespace t1api;

namespace {

struct DsnCase {
    const char* name;
    QString text;
    QString endpoint; // empty: the DSN is refused
    QString dsn;
};

const QString kQuery = QStringLiteral("?sentry_version=7&sentry_key=%1&sentry_client=t1-report-app/1.0");

const DsnCase kDsnCases[] = {
    {"shipped_form", QStringLiteral("https://0123456789abcdef0123456789abcdef@errors.t1.sa/3"),
     QStringLiteral("https://errors.t1.sa/api/3/envelope/") + kQuery.arg("0123456789abcdef0123456789abcdef"),
     QStringLiteral("https://0123456789abcdef0123456789abcdef@errors.t1.sa/3")},
    {"prefix_and_port", QStringLiteral("  http://k1@127.0.0.1:9000/prefix/3 "),
     QStringLiteral("http://127.0.0.1:9000/prefix/api/3/envelope/") + kQuery.arg("k1"),
     QStringLiteral("http://k1@127.0.0.1:9000/prefix/3")},
    {"nested_prefix_empty_segments", QStringLiteral("https://k@host//a//b/proj-1_x/"),
     QStringLiteral("https://host/a/b/api/proj-1_x/envelope/") + kQuery.arg("k"), QStringLiteral("https://k@host/a/b/proj-1_x")},
    {"secret_after_colon_left_out", QStringLiteral("https://public:secret@host/3"),
     QStringLiteral("https://host/api/3/envelope/") + kQuery.arg("public"), QStringLiteral("https://public@host/3")},
    {"ipv6_host", QStringLiteral("http://k@[::1]:9000/3"),
     QStringLiteral("http://[::1]:9000/api/3/envelope/") + kQuery.arg("k"), QStringLiteral("http://k@[::1]:9000/3")},
    {"empty", QString(), {}, {}},
    {"blank", QStringLiteral("   "), {}, {}},
    {"no_path", QStringLiteral("https://k@host"), {}, {}},
    {"project_with_dot", QStringLiteral("https://k@host/3.1"), {}, {}},
    {"other_scheme", QStringLiteral("ftp://k@host/3"), {}, {}},
    {"no_key", QStringLiteral("https://host/3"), {}, {}},
    {"empty_key", QStringLiteral("https://:secret@host/3"), {}, {}},
    {"no_host", QStringLiteral("https://k@/3"), {}, {}},
    {"not_a_url", QStringLiteral("https://k@ho st/3"), {}, {}},
};

class DsnTest : public ::testing::TestWithParam<DsnCase> {};

TEST_P(DsnTest, Parses)
{
    const DsnCase& c = GetParam();
    const auto dsn = T1Dsn::parse(c.text);
    if (c.endpoint.isEmpty()) {
        EXPECT_FALSE(dsn.has_value());
        return;
    }
    ASSERT_TRUE(dsn.has_value());
    EXPECT_EQ(dsn->endpoint.toString(), c.endpoint);
    EXPECT_EQ(dsn->dsn, c.dsn);
}

INSTANTIATE_TEST_SUITE_P(Cases, DsnTest, ::testing::ValuesIn(kDsnCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
