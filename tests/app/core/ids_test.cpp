/*
 * Checks that generated ids have the version 4 UUID layout and do not repeat, and that sale and
 * refund numbers join a prefix to a zero-padded counter.
 */
#include "core/ids.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace pos;

namespace {

TEST(Ids, UuidV4Form)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString id = uuidV4();
        // The length is asserted first, so that reading positions 14 and 19 below stays inside the
        // string.
        ASSERT_EQ(id.size(), 36);
        ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        EXPECT_EQ(id.at(14), QLatin1Char('4'));
        EXPECT_TRUE(QStringLiteral("89ab").contains(id.at(19)));
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 500);
}

TEST(Ids, DocumentNumbers)
{
    struct Case {
        QString actual;
        const char* expected;
    };
    // The padding is a minimum width, six digits for sales and five after the R for refunds: 7
    // becomes R00007. A longer counter such as 1234567 is written whole, since cutting it would
    // make two documents share a number.
    const Case cases[] = {
        {saleNumber(QStringLiteral("D01"), 42), "D01-000042"},
        {saleNumber(QStringLiteral("D01"), 1), "D01-000001"},
        {saleNumber(QStringLiteral("D01"), 1234567), "D01-1234567"},
        {refundNumber(QStringLiteral("D01"), 7), "D01-R00007"},
        {refundNumber(QStringLiteral("D01"), 12), "D01-R00012"},
        {refundNumber(QStringLiteral("D01"), 123456), "D01-R123456"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

} // namespace
