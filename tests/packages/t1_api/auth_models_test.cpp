/*
 * Checks how the sign-in models pass between JSON, C++ values and printed text. A value comes from
 * fromJson, which throws FormatError when a field has the wrong shape, or is built by hand;
 * toJson, toString, comparison and hash are then checked against exact results. No client or
 * server takes part, so the tests share no state and run in any order.
 */
#include "t1_api/auth_result.h"
#include "t1_api/format_error.h"
#include "t1_api/login.h"
#include "t1_api/two_factor.h"

#include <gtest/gtest.h>

using namespace t1api;

TEST(AuthModelsTest, AuthResultReadsForgivingFieldsAndUnknownMethods)
{
    // The flag and the number arrive quoted: "true" must read as true and "300" as 300.0, and
    // toJson writes both back without quotes.
    const AuthResult r = AuthResult::fromJson(Json::parse(
        R"({"ok":"true","mfaRequired":true,"mfaToken":"m1","methods":["totp","email","sms"],"expiresInSec":"300"})"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.mfaRequired, true);
    EXPECT_EQ(r.mfaToken, "m1");
    ASSERT_TRUE(r.methods.has_value());
    // "email" becomes unknown but keeps its place, so three entries stay three, and it is written
    // back as null.
    EXPECT_EQ(*r.methods, (QList<AuthResultMethods>{AuthResultMethods::totp, AuthResultMethods::unknown,
                                                     AuthResultMethods::sms}));
    EXPECT_EQ(r.expiresInSec, 300.0);
    EXPECT_FALSE(r.token.has_value());
    EXPECT_EQ(r.toJson().dump(),
              R"({"ok":true,"mfaRequired":true,"mfaToken":"m1","methods":["totp",null,"sms"],"expiresInSec":300})");
}

TEST(AuthModelsTest, AuthResultRefusesWrongShapes)
{
    struct Case {
        const char* name;
        const char* json;
        const char* message;
    };
    // Reading is lenient with the text "true", not with the number 1. A message gives the path of
    // the field and, if there is one, the value found.
    const Case cases[] = {
        {"no_ok", R"({"token":"t"})", "AuthResult.ok is required but missing"},
        {"ok_number", R"({"ok":1})", "AuthResult.ok: expected boolean, got number: 1"},
        {"token_list", R"({"ok":true,"token":[]})", "AuthResult.token: expected string, got array: []"},
        {"methods_text", R"({"ok":true,"methods":"sms"})", "AuthResult.methods: expected array, got string: sms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            AuthResult::fromJson(Json::parse(c.json));
            ADD_FAILURE() << "read without error";
        } catch (const FormatError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(AuthModelsTest, TwoFactorWritesCodeOnlyWhenGivenAndMasksSecrets)
{
    // A missing code is left out of the JSON, while an unknown method is still written, as null.
    const TwoFactor ask{QStringLiteral("m1"), TwoFactorMethod::sms, std::nullopt};
    EXPECT_EQ(ask.toJson().dump(), R"({"mfaToken":"m1","method":"sms"})");
    const TwoFactor unknown{QStringLiteral("m1"), TwoFactorMethod::unknown, QStringLiteral("123456")};
    EXPECT_EQ(unknown.toJson().dump(), R"({"mfaToken":"m1","method":null,"code":"123456"})");

    const TwoFactor check{QStringLiteral("secret-mfa"), TwoFactorMethod::totp, QStringLiteral("654321")};
    EXPECT_EQ(check.toString(), "TwoFactor({mfaToken: ***, method: totp, code: ***})");
    EXPECT_EQ(toString(TwoFactorMethod::sms), "TwoFactorMethod.sms");

    const Login login{QStringLiteral("sara@example.com"), QStringLiteral("hunter2")};
    EXPECT_EQ(login.toString(), "Login({identifier: sara@example.com, password: ***})");

    // The text follows the model's order, not the input's: mfaToken comes last here but is printed
    // before token.
    const AuthResult result = AuthResult::fromJson(
        Json::parse(R"({"ok":true,"token":"tok","verifiedToken":"v","resetToken":"r","mfaToken":"m"})"));
    EXPECT_EQ(result.toString(), "AuthResult({ok: true, mfaToken: ***, token: ***, verifiedToken: ***, resetToken: ***})");
}

TEST(AuthModelsTest, ValueEqualityAndHash)
{
    const Json json = Json::parse(R"({"ok":true,"methods":["sms","totp"],"channel":"sms"})");
    const AuthResult a = AuthResult::fromJson(json);
    const AuthResult b = AuthResult::fromJson(json);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    // The order of methods counts, for equality and for the hash alike.
    const AuthResult reordered = AuthResult::fromJson(Json::parse(R"({"ok":true,"methods":["totp","sms"],"channel":"sms"})"));
    EXPECT_NE(a, reordered);
    EXPECT_NE(a.hash(), reordered.hash());
    EXPECT_EQ((Login{"a", "b"}).hash(), (Login{"a", "b"}).hash());
}
