#include "t1_api/t1_json_readers.h"

#include <gtest/gtest.h>

using namespace t1api;

namespace {

QString formatErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const FormatError& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(T1JsonReadersTest, ValueReadersAcceptTheirFormsOnly)
{
    EXPECT_EQ(t1Str(Json(12)), "12");
    EXPECT_EQ(t1Str(Json(true)), "true");
    EXPECT_EQ(t1Str(Json("x")), "x");
    EXPECT_DOUBLE_EQ(t1Num(Json("3.5")), 3.5);
    EXPECT_DOUBLE_EQ(t1Num(Json(7)), 7);
    EXPECT_TRUE(t1Bool(Json("true")));
    EXPECT_FALSE(t1Bool(Json("false")));
    EXPECT_EQ(t1Map(Json{{"a", 1}}), (Json{{"a", 1}}));

    struct Case {
        const char* name;
        std::function<void()> read;
        QString message;
    };
    const Case failures[] = {
        {"list_as_string", [] { t1Str(Json::array({1, 2})); }, QStringLiteral("expected string, got array: [1, 2]")},
        {"text_as_number", [] { t1Num(Json("abc")); }, QStringLiteral("expected number, got string: abc")},
        {"number_as_bool", [] { t1Bool(Json(1)); }, QStringLiteral("expected boolean, got number: 1")},
        {"yes_as_bool", [] { t1Bool(Json("yes")); }, QStringLiteral("expected boolean, got string: yes")},
        {"list_as_map", [] { t1Map(Json::array()); }, QStringLiteral("expected object, got array: []")},
        {"map_as_list", [] { t1List(Json::object(), t1Str); }, QStringLiteral("expected array, got object: {}")},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatErrorOf(c.read), c.message);
    }
}

TEST(T1JsonReadersTest, FieldReadersNameTheModelAndKey)
{
    const QString model = QStringLiteral("AuthResult");
    EXPECT_EQ(formatErrorOf([&] { t1Req(model, Json::object(), "ok", t1Bool); }),
              "AuthResult.ok is required but missing");
    EXPECT_EQ(formatErrorOf([&] { t1Req(model, Json{{"ok", nullptr}}, "ok", t1Bool); }),
              "AuthResult.ok must not be null");
    EXPECT_EQ(formatErrorOf([&] { t1Req(model, Json{{"ok", "maybe"}}, "ok", t1Bool); }),
              "AuthResult.ok: expected boolean, got string: maybe");
    EXPECT_EQ(formatErrorOf([&] { t1Opt(model, Json{{"n", Json::array()}}, "n", t1Num); }),
              "AuthResult.n: expected number, got array: []");

    int calls = 0;
    auto counting = [&calls](const Json& v) { ++calls; return t1Str(v); };
    EXPECT_FALSE(t1Opt(model, Json::object(), "x", counting).has_value());
    EXPECT_FALSE(t1Opt(model, Json{{"x", nullptr}}, "x", counting).has_value());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(t1Opt(model, Json{{"x", 5}}, "x", counting), "5");
    EXPECT_EQ(t1List(Json::array({1, "a"}), t1Str), (QList<QString>{"1", "a"}));
}

TEST(T1JsonReadersTest, DescribeMasksSecretsButNotNulls)
{
    const Json login{{"identifier", "sara@example.com"}, {"password", "hunter2"}, {"token", nullptr},
                     {"tags", Json::array({"a", Json{{"b", 1}}})}};
    const QString text = t1Describe(QStringLiteral("Login"), login, {QStringLiteral("password"), QStringLiteral("token")});
    EXPECT_EQ(text, "Login({identifier: sara@example.com, password: ***, token: null, tags: [a, {b: 1}]})");
    EXPECT_FALSE(text.contains(QLatin1String("hunter2")));
}

TEST(T1JsonReadersTest, DeepEqualityAndHashIgnoreMemberOrder)
{
    const Json a = Json::array({1, Json::array({2, 3})});
    const Json b = Json::parse("[1, [2, 3]]");
    EXPECT_TRUE(t1Eq(a, b));
    EXPECT_EQ(t1Hash(a), t1Hash(b));

    Json m1 = Json::object();
    m1["x"] = 1;
    m1["y"] = Json::array({"z"});
    Json m2 = Json::object();
    m2["y"] = Json::array({"z"});
    m2["x"] = 1.0;
    EXPECT_TRUE(t1Eq(m1, m2));
    EXPECT_EQ(t1Hash(m1), t1Hash(m2));

    EXPECT_FALSE(t1Eq(Json::array({1, 2}), Json::array({2, 1})));
    EXPECT_FALSE(t1Eq(m1, Json{{"x", 1}}));
    EXPECT_FALSE(t1Eq(Json::array({1}), Json{{"0", 1}}));
    EXPECT_FALSE(t1Eq(Json(nullptr), Json(0)));
}
