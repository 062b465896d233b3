/*
 * Checks that approval sentences with their values already filled in, and one fixed title, come
 * out in Urdu, Filipino and Hindi after registration.
 */
#include "l10n/pos_l10n.h"

#include "t1_ui/core/t1_l10n.h"

#include <gtest/gtest.h>

using namespace pos;

// The approval reasons are finished texts with values in them; the further
// languages find them through their patterns.
TEST(PromptTexts, ApprovalReasonsWithValuesAreTranslated)
{
    registerPosTranslations();
    struct Case {
        const char* language;
        QString english;
        QString expected;
    };
    // The Filipino sentence names the 25% limit before the 25.1% discount, so values must land by
    // role and not in their English order.
    const Case cases[] = {
        {"ur", QStringLiteral("A discount of 5.00 (2.5%) needs supervisor approval."),
         QStringLiteral("5.00 (2.5%) کی رعایت کے لیے سپروائزر کی منظوری درکار ہے۔")},
        {"fil", QStringLiteral("A 25.1% discount is above the 25% limit. A supervisor PIN is needed."),
         QStringLiteral("Lampas sa 25% na limitasyon ang 25.1% na diskwento. Kailangan ang PIN ng supervisor.")},
        {"hi", QStringLiteral("Supervisor approval"), QStringLiteral("सुपरवाइज़र की मंज़ूरी")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.english.toStdString());
        // Each case passes the same unrelated Arabic word, so the English text has to find the
        // translation.
        EXPECT_EQ(t1ui::T1L10n::trLanguage(QString::fromLatin1(c.language), QStringLiteral("عربي"), c.english),
                  c.expected);
    }
}
