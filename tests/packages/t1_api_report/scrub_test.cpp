/*
 * Checks the removal of secrets and personal data from text. A table of input and expected output
 * exercises scrubText rule by rule, including which rule wins where two fit the same digits.
 * Further tests cover the length cut made before the rules run, long repetitive input, the Luhn
 * check behind card detection and the pattern for sensitive field names. The last test puts one
 * card number and one address into many surroundings and looks for survivors.
 */
#include "t1_api/scrub.h"

#include <gtest/gtest.h>

using namespace t1api;

namespace {

struct ScrubCase {
    const char* name;
    QString input;
    QString expected;
};

// Forty characters long. It must stay above kScrubCases, whose entries use it during static
// initialisation, which follows the order of definition.
const QString kToken40 = QStringLiteral("abcdefghijABCDEFGHIJ0123456789abcdefghij");

// Some entries fix the order of rules. 320000000000003 passes Luhn (3 + 4 + 3 = 10) yet must
// become [vat], so VAT goes before card; 00966512345671 also passes and becomes [card], so card
// goes before phone, while the same number ending in 8 fails Luhn and becomes [phone]. Others fix
// where a secret ends: an unquoted password runs across blanks and commas up to a following key, a
// quoted one up to its unescaped closing quote, and a cookie line up to the line end.
const ScrubCase kScrubCases[] = {
    {"empty_text_unchanged", QString(), QString()},
    {"plain_text_unchanged", QStringLiteral("Printer offline at 10:42"), QStringLiteral("Printer offline at 10:42")},
    {"every_query_value", QStringLiteral("GET https://api.t1.sa/v1/items?token=abc&page=2 failed"),
     QStringLiteral("GET https://api.t1.sa/v1/items?token=[redacted]&page=[redacted] failed")},
    {"bearer_token", QStringLiteral("Bearer ") + kToken40, QStringLiteral("Bearer [token]")},
    {"authorization_header_twice_replaced", QStringLiteral("Authorization: Bearer ") + kToken40,
     QStringLiteral("Authorization: [redacted] [token]")},
    {"basic_credentials_any_case", QStringLiteral("BASIC dXNlcjpwYXNzd29yZA=="), QStringLiteral("BASIC [token]")},
    {"jwt", QStringLiteral("got eyJhbGciOi.eyJzdWIiOiIx.SflKxwRJSMeK here"), QStringLiteral("got [jwt] here")},
    {"api_key", QStringLiteral("key T1_LIVE_abc123xyz rejected"), QStringLiteral("key [api-key] rejected")},
    {"json_password_keeps_quotes", QStringLiteral(R"({"password":"hunter2","user":"sara"})"),
     QStringLiteral(R"({"password":"[redacted]","user":"sara"})")},
    {"password_with_semicolon", QStringLiteral("password=x; retry"), QStringLiteral("password=[redacted]; retry")},
    {"pin_with_colon", QStringLiteral("PIN: 4321 wrong"), QStringLiteral("PIN: [redacted] wrong")},
    {"set_cookie_value", QStringLiteral("Set-Cookie: t1_session=abc123; Path=/"),
     QStringLiteral("Set-Cookie: [redacted]; Path=/")},
    {"single_quoted_otp", QStringLiteral("{'otp': '884422'}"), QStringLiteral("{'otp': '[redacted]'}")},
    {"email", QStringLiteral("no account for ahmed.k+pos@example.com.sa"), QStringLiteral("no account for [email]")},
    {"iban_grouped", QStringLiteral("IBAN SA03 8000 0000 6080 1016 7519 invalid"), QStringLiteral("IBAN [iban] invalid")},
    {"iban_plain", QStringLiteral("SA0380000000608010167519"), QStringLiteral("[iban]")},
    {"vat_before_card", QStringLiteral("VAT 300000000000003"), QStringLiteral("VAT [vat]")},
    {"luhn_valid_vat_still_vat", QStringLiteral("VAT 320000000000003"), QStringLiteral("VAT [vat]")},
    {"luhn_valid_card", QStringLiteral("card 4111 1111 1111 1111."), QStringLiteral("card [card].")},
    {"luhn_valid_card_dashes", QStringLiteral("4111-1111-1111-1111"), QStringLiteral("[card]")},
    {"not_luhn_valid_stays", QStringLiteral("ref 1234 5678 9012 3456"), QStringLiteral("ref 1234 5678 9012 3456")},
    {"twelve_digits_never_a_card", QStringLiteral("order 411111111111"), QStringLiteral("order 411111111111")},
    {"mobile_with_plus_966", QStringLiteral("call +966 512345678"), QStringLiteral("call [phone]")},
    {"mobile_with_dashes", QStringLiteral("call +966-55-123-4567"), QStringLiteral("call [phone]")},
    {"mobile_00966_not_luhn", QStringLiteral("call 00966512345678"), QStringLiteral("call [phone]")},
    {"mobile_00966_luhn_is_card", QStringLiteral("call 00966512345671"), QStringLiteral("call [card]")},
    {"mobile_national_form", QStringLiteral("call 0551234567 now"), QStringLiteral("call [phone] now")},
    {"mobile_no_break_spaces", QStringLiteral("call 055\u00A0123\u00A04567"), QStringLiteral("call [phone]")},
    {"other_international", QStringLiteral("call +44 20 7946 0958"), QStringLiteral("call [phone]")},
    {"national_id", QStringLiteral("id 1012345678"), QStringLiteral("id [national-id]")},
    {"residence_id", QStringLiteral("iqama 2012345678"), QStringLiteral("iqama [national-id]")},
    {"commercial_registration", QStringLiteral("CR 7012345678"), QStringLiteral("CR [cr]")},
    {"arabic_text_around", QStringLiteral("فشل الدفع للعميل 0551234567"), QStringLiteral("فشل الدفع للعميل [phone]")},
    // Card numbers wherever they stand.
    {"card_touching_a_letter", QStringLiteral("ref4111111111111111 declined"), QStringLiteral("ref[card] declined")},
    {"card_after_underscore", QStringLiteral("card_4111111111111111"), QStringLiteral("card_[card]")},
    {"card_after_another_number", QStringLiteral("qty 2 4111111111111111"), QStringLiteral("qty 2 [card]")},
    {"card_before_another_number", QStringLiteral("4111111111111111 3 items"), QStringLiteral("[card] 3 items")},
    {"card_grouped_with_dots", QStringLiteral("card 4111.1111.1111.1111"), QStringLiteral("card [card]")},
    {"card_grouped_with_no_break_spaces", QStringLiteral("4111\u00A01111\u00A01111\u202F1111"), QStringLiteral("[card]")},
    {"card_in_arabic_indic_digits", QStringLiteral("بطاقة \u0664\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661"),
     QStringLiteral("بطاقة [card]")},
    {"card_in_extended_arabic_indic_digits", QStringLiteral("\u06F4\u06F1\u06F1\u06F1 \u06F1\u06F1\u06F1\u06F1 \u06F1\u06F1\u06F1\u06F1 \u06F1\u06F1\u06F1\u06F1"),
     QStringLiteral("[card]")},
    // E-mail addresses beyond ASCII.
    {"email_non_ascii_local_part", QStringLiteral("no account for josé.q@example.com"), QStringLiteral("no account for [email]")},
    {"email_arabic", QStringLiteral("الحساب سارة@مثال.السعودية غير موجود"), QStringLiteral("الحساب [email] غير موجود")},
    {"email_non_ascii_domain", QStringLiteral("to a@bücher.de"), QStringLiteral("to [email]")},
    // Passwords with blanks and commas.
    {"password_with_a_blank", QStringLiteral("password=my secret pass"), QStringLiteral("password=[redacted]")},
    {"password_with_a_comma_then_a_key", QStringLiteral("password=a b,c, user=sara"),
     QStringLiteral("password=[redacted], user=sara")},
    {"json_password_with_a_blank", QStringLiteral(R"({"password":"hunter 2, x","user":"sara"})"),
     QStringLiteral(R"({"password":"[redacted]","user":"sara"})")},
    {"json_password_with_an_escaped_quote", QStringLiteral(R"({"password":"a\"b c"})"),
     QStringLiteral(R"({"password":"[redacted]"})")},
    // Every cookie of a request's cookie line; the device token header.
    {"cookie_line_every_cookie", QStringLiteral("cookie: sid=abc; theme=dark; csrf=xyz\nnext line"),
     QStringLiteral("cookie: [redacted]\nnext line")},
    {"cookie_line_json", QStringLiteral(R"({"cookie": "sid=abc; csrf=xyz", "accept": "x"})"),
     QStringLiteral(R"({"cookie": "[redacted]", "accept": "x"})")},
    {"device_header", QStringLiteral("x-t1-device: dev-7f3a9c2e1b"), QStringLiteral("x-t1-device: [redacted]")},
    {"device_header_json", QStringLiteral(R"({"x-t1-device":"dev-7f3a9c2e1b"})"),
     QStringLiteral(R"({"x-t1-device":"[redacted]"})")},
    {"lone_surrogate_does_not_stop_scrubbing", QStringLiteral("bad ") + QChar(0xD800) + QStringLiteral(" password=x"),
     QStringLiteral("bad \uFFFD password=[redacted]")},
};

class ScrubTextTest : public ::testing::TestWithParam<ScrubCase> {};

TEST_P(ScrubTextTest, ReplacesSecretsAndPersonalData)
{
    // The whole text is compared, so removing too much fails just as leaving a secret does.
    EXPECT_EQ(scrubText(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrubTextTest, ::testing::ValuesIn(kScrubCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

TEST(ScrubTextLengthTest, LongTextIsCutBeforeAnyRule)
{
    // The e-mail sits past the cut, so no marker may appear.
    const QString text = QString(8990, u'x') + QStringLiteral(" a@b.sa");
    const QString scrubbed = scrubText(text);
    // Of the 8,997 characters 8,000 stay, and the ellipsis that marks the cut makes 8,001.
    EXPECT_EQ(scrubbed, QString(8000, u'x') + QChar(0x2026));
}

TEST(ScrubTextLengthTest, RulesSeeOnlyTheCutText)
{
    // The cut leaves "05512" of the phone number: too short for any rule.
    const QString text = QString(7994, u'x') + QStringLiteral(" 0551234567") + QString(1000, u'y');
    // 7,994 letters and the blank fill 7,995 places, which leaves 5 of the 8,000 for digits. Were
    // the rules to run before the cut, [phone] would show up here instead.
    EXPECT_EQ(scrubText(text), QString(7994, u'x') + QStringLiteral(" 05512") + QChar(0x2026));
}

TEST(ScrubTextLengthTest, CutNeverSplitsASurrogatePair)
{
    // QString counts UTF-16 units. The emoji takes units 8,000 and 8,001, so a plain cut at 8,000
    // would keep half of it; the cut moves back by one and keeps 7,999 letters.
    QString text(7999, u'x');
    text += QString::fromUcs4(U"😀");
    text += QString(1000, u'y');
    const QString scrubbed = scrubText(text);
    EXPECT_EQ(scrubbed, QString(7999, u'x') + QChar(0x2026));
}

TEST(ScrubTextLengthTest, LongAdversarialTextsFinish)
{
    // Runs that make backtracking engines work hard: digit groups, half
    // e-mails, endless query strings. The engine must neither recurse away
    // the stack nor give up and leave the secret behind.
    const QString digits = QStringLiteral("1 2-").repeated(3000);
    const QString mails = QStringLiteral("a.").repeated(5000) + QStringLiteral("@x");
    const QString query = QStringLiteral("?a=").repeated(5000);
    for (const QString& text : {digits, mails, query}) {
        const QString scrubbed = scrubText(text + QStringLiteral(" password=secret1"));
        // These texts have 10,002 characters or more, so the appended password falls past the cut
        // and length is what can be checked: the maximum plus the ellipsis.
        EXPECT_LE(scrubbed.size(), kScrubMaxLength + 1);
    }
    // 6,000 characters plus 17 stay below the cut, so here the password is still in the text and
    // must be redacted after the long run.
    const QString tail = QStringLiteral("a.").repeated(3000) + QStringLiteral(" password=secret1");
    EXPECT_TRUE(scrubText(tail).endsWith(QStringLiteral("password=[redacted]")));
}

TEST(LuhnTest, ChecksCardNumbers)
{
    struct Case {
        const char* digits;
        bool valid;
    };
    // 4111111111111111 is valid because the doubled and plain digits add up to 22 + 8 = 30, a
    // multiple of 10; ending in 2 gives 31. The blanks in the grouped form are skipped.
    // 79927398713 adds up to 70 and is still refused, since its 11 digits are too few for a card.
    const Case cases[] = {
        {"4111111111111111", true},  {"4111 1111 1111 1111", true}, {"4111111111111112", false},
        {"411111111111", false},     {"79927398713", false},        {"00966512345671", true},
        {"12345678901234567897", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        EXPECT_EQ(luhn(QString::fromLatin1(c.digits)), c.valid);
    }
}

TEST(SensitiveKeyTest, MatchesNamesThatHoldPersonalDataOrSecrets)
{
    // The pattern is searched for inside the name and ignores case, so customer_phone and Email
    // both match.
    const char* sensitive[] = {"customer_phone", "Email", "card_number", "pin", "token", "x-session-id",
                               "Authorization", "iqama", "vat_no", "api_key", "dob"};
    // pinned shows the limit of that search: pin counts as a name of its own but not as the start
    // of a longer word.
    const char* harmless[] = {"kind", "library", "service", "pinned", "release", "screen"};
    for (const char* name : sensitive)
        EXPECT_TRUE(sensitiveKey().match(QString::fromLatin1(name)).hasMatch()) << name;
    for (const char* name : harmless)
        EXPECT_FALSE(sensitiveKey().match(QString::fromLatin1(name)).hasMatch()) << name;
}

TEST(ScrubTextPropertyTest, NoCardOrEmailSurvivesAnySurrounding)
{
    // The same card and address in many surroundings: none may come through.
    const QString card = QStringLiteral("4111111111111111");
    // Letters, underscores, digits, dashes, no-break spaces and Arabic-Indic digits next to the
    // number must not hide it. In 12-%1-34 the neighbours join up with the card to a run of 20
    // digits, so it has to be found inside a longer sequence.
    const QStringList surroundings = {
        QStringLiteral("%1"), QStringLiteral("x%1y"), QStringLiteral("_%1_"), QStringLiteral("7 %1 8"),
        QStringLiteral("12-%1-34"), QStringLiteral("\u00A0%1\u00A0"), QStringLiteral("#%1#"), QStringLiteral("٣%1٣"),
    };
    for (const QString& around : surroundings) {
        // Works on a copy, because replace changes the string in place and the template is needed
        // again for the address.
        const QString scrubbed = scrubText(QString(around).replace(QStringLiteral("%1"), card));
        EXPECT_FALSE(scrubbed.contains(card)) << qPrintable(scrubbed);
        const QString mail = scrubText(QString(around).replace(QStringLiteral("%1"), QStringLiteral("سارة.q@مثال.sa")));
        // None of the templates contains an @, so one that is left can only come from the address.
        // Looking for that single character also catches an address that was removed in part.
        EXPECT_FALSE(mail.contains(QLatin1Char('@'))) << qPrintable(mail);
    }
}
