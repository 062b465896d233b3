/*
 * Pins down how PosBooking and Performer read the back office's JSON and write it back. The tests
 * start from base(), a minimal booking, change a few keys and parse it with fromJson. Two kinds of
 * bad input are kept apart: a price or package count of the wrong form throws FormatError and
 * refuses the whole booking, while an unusable deposit amount reads as none and an unusable start
 * reads as the epoch.
 */
#include "bookings/booking_records.h"

#include "core/errors.h"

#include <gtest/gtest.h>

namespace pos {
namespace {

// Leaves out number, customer, staff, deposit and packages, so a test adds the ones it is about.
// The price is present, so a test of a missing price has to erase it.
Json base()
{
    return Json{{"id", "b1"}, {"serviceId", "svc"}, {"serviceAr", "قص"}, {"status", "confirmed"},
                {"startAt", "2026-12-18T07:00:00Z"}, {"price", "120.00"}};
}

// Works on its own copy of the object, so the caller's booking stays as it was.
Json with(Json json, const char* key, Json value)
{
    json[key] = std::move(value);
    return json;
}

TEST(BookingRecordsTest, ReadsEveryFieldAndKeepsTheObject)
{
    Json j = base();
    j.update(Json{{"number", 1001}, {"customerId", "c1"}, {"customerName", "هند"}, {"customerPhone", "055"},
                  {"serviceEn", "Cut"}, {"staffId", "p1"}, {"staffAr", "نورة"}, {"staffEn", "Noura"},
                  {"depositAmount", "50.5"}, {"depositStatus", "paid"}, {"documentId", "doc-1"},
                  {"endAt", "2026-12-18T08:00:00Z"}, {"notes", "window seat"}});
    const PosBooking b = PosBooking::fromJson(j);
    EXPECT_EQ(b.id, "b1");
    // The number was sent as the JSON integer 1001 and is held as text.
    EXPECT_EQ(b.number, QStringLiteral("1001"));
    EXPECT_EQ(b.customerName, QStringLiteral("هند"));
    EXPECT_EQ(b.serviceEn, QStringLiteral("Cut"));
    EXPECT_EQ(b.staffEn, QStringLiteral("Noura"));
    EXPECT_EQ(b.startAt, QDateTime::fromString(QStringLiteral("2026-12-18T07:00:00Z"), Qt::ISODate));
    EXPECT_EQ(b.price, Dec::parse("120.00"));
    EXPECT_EQ(b.depositAmount, Dec::parse("50.5"));
    EXPECT_TRUE(b.depositPaid());
    EXPECT_EQ(b.documentId, QStringLiteral("doc-1"));
    // Follows from the status "confirmed" in base(), which allows check-in and does not count as
    // done.
    EXPECT_TRUE(b.canCheckIn());
    EXPECT_FALSE(b.done());
    EXPECT_EQ(b.json, j); // notes and endAt survive only here
}

struct PriceCase {
    const char* name;
    Json price;
    std::optional<const char*> expected; // none: refused
};

TEST(BookingRecordsTest, Price)
{
    // Text keeps its decimals exactly, so "99.995" stays 99.995. A JSON number is taken when
    // whole, like 150, and refused with a fraction, like 12.5, because a parsed fraction is a
    // binary double that may not equal the decimal that was written.
    const PriceCase cases[] = {
        {"absent_is_zero", Json(), "0"},
        {"blank_text_is_zero", "  ", "0"},
        {"decimal_text_exact", "99.995", "99.995"},
        {"whole_number", 150, "150"},
        {"number_with_fraction_refused", 12.5, std::nullopt},
        {"text_not_decimal_refused", "abc", std::nullopt},
    };
    for (const PriceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A null price in the table means that the key is missing, so it is erased below. A key
        // that is present and holds null is a separate input, checked after the loop.
        const Json j = c.price.is_null() ? base() : with(base(), "price", c.price);
        Json without = j;
        if (c.price.is_null())
            without.erase("price");
        if (c.expected) {
            EXPECT_EQ(PosBooking::fromJson(without).price, Dec::parse(*c.expected));
        } else {
            EXPECT_THROW(PosBooking::fromJson(without), FormatError);
        }
    }
    EXPECT_EQ(PosBooking::fromJson(with(base(), "price", nullptr)).price, Dec::zero());
}

struct DepositCase {
    const char* name;
    Json amount;
    const char* status;
    bool paid;
};

TEST(BookingRecordsTest, PaidDeposit)
{
    // A deposit counts as paid when the status is "paid" and the amount reads as more than zero.
    // Unlike the price, an amount such as "lots" does not throw; it leaves the booking readable
    // with no deposit.
    const DepositCase cases[] = {
        {"paid_amount", "100.00", "paid", true},
        {"zero_is_not_paid", "0", "paid", false},
        {"not_a_decimal_is_none", "lots", "paid", false},
        {"empty_is_none", "", "paid", false},
        {"pending_deposit", "100.00", "pending", false},
        {"number_amount", 40, "paid", true},
    };
    for (const DepositCase& c : cases) {
        SCOPED_TRACE(c.name);
        Json j = base();
        j["depositAmount"] = c.amount;
        j["depositStatus"] = c.status;
        EXPECT_EQ(PosBooking::fromJson(j).depositPaid(), c.paid);
    }
    // depositPaid() is false both for a zero amount and for none, so the amount itself is checked
    // here to show that "lots" gives none.
    Json bad = base();
    bad["depositAmount"] = "lots";
    EXPECT_FALSE(PosBooking::fromJson(bad).depositAmount.has_value());
}

TEST(BookingRecordsTest, MissingOrUnreadableStartIsTheEpoch)
{
    for (const Json& start : {Json(), Json("tomorrow"), Json(12)}) {
        Json j = base();
        // Json() stands for a booking without the key; the other two values are text that is no
        // date and a number.
        if (start.is_null())
            j.erase("startAt");
        else
            j["startAt"] = start;
        EXPECT_EQ(PosBooking::fromJson(j).startAt.toMSecsSinceEpoch(), 0) << start.dump();
    }
}

TEST(BookingRecordsTest, EmptyEnglishNamesAndOptionalTextsReadAsNone)
{
    // Empty text and an explicit null both have to end as none, so that callers need one test for
    // a missing name.
    Json j = base();
    j.update(Json{{"serviceEn", ""}, {"staffId", "p1"}, {"staffAr", "نورة"}, {"staffEn", ""}, {"number", ""},
                  {"customerName", nullptr}});
    const PosBooking b = PosBooking::fromJson(j);
    EXPECT_FALSE(b.serviceEn.has_value());
    EXPECT_FALSE(b.staffEn.has_value());
    EXPECT_FALSE(b.number.has_value());
    EXPECT_FALSE(b.customerName.has_value());
}

TEST(BookingRecordsTest, Packages)
{
    Json j = base();
    // The entries 7 and "text" are not objects and are skipped without an error, so five entries
    // give three packages, and s2 ends up at index 1.
    j["packages"] = Json::array({7,
                                 Json{{"subscriptionId", "s1"}, {"planAr", "باقة"}, {"remaining", 2.9}},
                                 "text",
                                 Json{{"subscriptionId", "s2"}, {"planAr", "مفتوحة"}, {"remaining", nullptr}},
                                 Json{{"subscriptionId", "s3"}, {"planAr", "منتهية"}, {"remaining", 0}}});
    const PosBooking b = PosBooking::fromJson(j);
    ASSERT_EQ(b.packages.size(), 3);
    EXPECT_EQ(b.packages[0].remaining, 2);   // cut towards zero
    EXPECT_FALSE(b.packages[1].remaining);   // unlimited
    EXPECT_TRUE(b.packages[1].usable());
    EXPECT_EQ(b.packages[2].remaining, 0);
    EXPECT_FALSE(b.packages[2].usable());
    // Writing back uses the value that was read, so 2.9 comes out as 2, and the end date that was
    // not sent is written as an explicit null.
    EXPECT_EQ(b.packages[0].toJson(), (Json{{"subscriptionId", "s1"}, {"planAr", "باقة"}, {"remaining", 2}, {"endDate", nullptr}}));

    Json bad = base();
    // A count sent as text is not converted, even when it looks like a number, and one such
    // package refuses the whole booking.
    bad["packages"] = Json::array({Json{{"subscriptionId", "s1"}, {"remaining", "3"}}});
    EXPECT_THROW(PosBooking::fromJson(bad), FormatError);
}

TEST(BookingRecordsTest, Performer)
{
    // The numeric id becomes the text "7", and the empty English name becomes none, which toJson
    // writes as null rather than as empty text.
    const Performer p = Performer::fromJson(Json{{"id", 7}, {"nameAr", "ريم"}, {"nameEn", ""}, {"titleAr", "مصففة"}});
    EXPECT_EQ(p.id, "7");
    EXPECT_FALSE(p.nameEn.has_value());
    EXPECT_EQ(p.toJson(), (Json{{"id", "7"}, {"nameAr", "ريم"}, {"nameEn", nullptr}, {"titleAr", "مصففة"}}));
}

} // namespace
} // namespace pos
