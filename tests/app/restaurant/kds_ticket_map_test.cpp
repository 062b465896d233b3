// The kitchen display's ticket map: a whole put (a feed read again, the
// hub's tickets) keeps what was read of a ticket only where the ticket came
// back as it was.

#include "restaurant/kds_ticket_map.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace pos {
namespace {

Json ticket(const char* key, const char* item)
{
    return Json{{"key", key}, {"stationId", "grill"}, {"items", Json::array({Json{{"name", item}, {"qty", 1}}})}};
}

TEST(KdsTicketMapTest, AWholePutKeepsTheReadsOfTicketsThatCameBackUnchangedOnly)
{
    KdsTicketMap map;
    map = KdsTicketMap::Map{{QStringLiteral("a"), ticket("a", "Burger")},
                            {QStringLiteral("b"), ticket("b", "Fries")},
                            {QStringLiteral("c"), ticket("c", "Cola")}};
    std::map<QString, std::shared_ptr<const KdsTicket>> reads;
    for (const char* key : {"a", "b", "c"}) {
        auto read = std::make_shared<const KdsTicket>();
        reads[QString::fromLatin1(key)] = read;
        map.keepRead(QString::fromLatin1(key), read);
    }
    EXPECT_TRUE(map.unread().empty());
    const std::uint64_t before = map.revision();

    // "a" as it was, "b" rewritten (a dish voided and another added at the
    // back office), "c" gone, "d" new.
    map = KdsTicketMap::Map{{QStringLiteral("a"), ticket("a", "Burger")},
                            {QStringLiteral("b"), ticket("b", "Onion rings")},
                            {QStringLiteral("d"), ticket("d", "Tea")}};

    EXPECT_EQ(map.read(QStringLiteral("a")), reads[QStringLiteral("a")]) << "an unchanged ticket is not read again";
    EXPECT_EQ(map.read(QStringLiteral("b")), nullptr) << "a rewritten ticket must be read again, not shown as first read";
    EXPECT_EQ(map.read(QStringLiteral("c")), nullptr);
    EXPECT_EQ(map.unread(), (std::set<QString>{QStringLiteral("b"), QStringLiteral("d")}));
    EXPECT_GT(map.revision(), before);
    EXPECT_TRUE(map.writtenSince(QStringLiteral("a"), before)) << "a whole put counts as a write of every key";
    EXPECT_TRUE(map.takeWritten().all);
}

} // namespace
} // namespace pos
