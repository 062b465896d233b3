#pragma once

#include "issue_fixture.h"

#include "bookings/bookings_controller.h"

#include <QDateTime>

#include <memory>

namespace pos::test {

// A paired till with an open shift and the demo cashier signed in, on the
// fake clock at 20:00 Riyadh time (17:00 UTC) of 2026-12-18, with the fake
// back office's four demo appointments of that day and one catalog service
// ("svc-hair", exempt from VAT).
class BookingsFixture : public IssueFixture {
protected:
    static constexpr qint64 kDayStart = 1'797'552'000'000; // 2026-12-18T00:00:00Z

    BookingsFixture() { clock.setWallMs(kDayStart + 17 * 3600'000LL); }

    void SetUp() override
    {
        office.state().sync.putRow(QStringLiteral("products"),
                                   Json{{"id", "svc-hair"}, {"name_ar", "قص شعر"}, {"sale_price", "120.00"},
                                        {"active", true}, {"tax_category", "E"}, {"tax_rate", "0"},
                                        {"exemption_code", "VATEX-SA-29"}});
        IssueFixture::SetUp();
        office.state().bookings.seedDemo(QStringLiteral("2026-12-18"));
        makeBookings();
    }

    void TearDown() override
    {
        bk.reset();
        IssueFixture::TearDown();
    }

    // A new bookings controller, as opening the screen makes one.
    void makeBookings()
    {
        bk.reset();
        bk = std::make_unique<BookingsController>(*controller);
        QObject::connect(bk.get(), &BookingsController::changed, [this] { ++bkNotices; });
    }

    void refresh() { await(bk->refresh()); }

    PosBooking booking(const char* id)
    {
        const std::optional<PosBooking> b = bk->byId(QString::fromLatin1(id));
        EXPECT_TRUE(b.has_value()) << id;
        return b.value_or(PosBooking{});
    }

    QStringList ids() const
    {
        QStringList out;
        for (const PosBooking& b : bk->bookings())
            out.append(b.id);
        return out;
    }

    Json storedCopy()
    {
        const std::optional<QString> text = store->kv(QString::fromLatin1(BookingsController::kStoreKey));
        return text ? Json::parse(text->toStdString()) : Json();
    }

    // Sells the booking through the till as the screen does.
    IssuedDoc sellBooking(const char* id)
    {
        bk->loadIntoCart(booking(id));
        IssuedDoc issued = sell({tender("cash", "500")});
        bk->markSold(QString::fromLatin1(id), issued.doc.localNumber);
        return issued;
    }

    std::unique_ptr<BookingsController> bk;
    int bkNotices = 0;
};

} // namespace pos::test
