/*
 * Checks how a failed API call becomes a PosError for the screen. Texts sent by the server win, a
 * missing one is filled from the table of known codes, and a code without an entry gets a general
 * sentence.
 */
#include "core/pos_error.h"

#include "core/refusal_messages.h"

#include "t1_api/t1_api_exception.h"

#include <gtest/gtest.h>

using namespace pos;
using t1api::T1ApiException;

TEST(PosErrorFromApiTest, TakesTheServersTextsAndFillsGapsFromTheTable)
{
    // Only the English text is given, so the Arabic one has to come from the table.
    const T1ApiException englishOnly(403, "perm.denied", {.messageEn = QStringLiteral("Server says no"),
                                                          .details = Json{{"need", "pos.refund"}}});
    const PosError e = PosError::fromApi(englishOnly);
    EXPECT_EQ(e.code(), "perm.denied");
    EXPECT_EQ(e.messageEn(), "Server says no");
    EXPECT_EQ(e.messageAr(), errorAr("perm.denied"));
    EXPECT_EQ(e.details(), (Json{{"need", "pos.refund"}}));

    const PosError network = PosError::fromApi(T1ApiException::network(QStringLiteral("ConnectionRefusedError")));
    EXPECT_EQ(network.code(), "network.unreachable");
    EXPECT_EQ(network.messageEn(), "Could not reach the server. Check the internet connection and try again.");
    // A network failure has no server reply behind it, so the details stay unset.
    EXPECT_FALSE(network.details().has_value());

    // The code appears inside both general texts, so an unknown refusal can still be told apart.
    const PosError unknown = PosError::fromApi(T1ApiException(422, "menu.odd_rule"));
    EXPECT_EQ(unknown.messageEn(), "The server refused this operation (menu.odd_rule).");
    EXPECT_EQ(unknown.messageAr(), "رفض الخادم العملية (menu.odd_rule).");
}
