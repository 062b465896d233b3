// The kitchen hub's frame reader, as a client's text frame reaches it: any
// text may arrive. Reading gives a frame or nothing, a frame's reader gives
// its fields or a T1Error (nothing else escapes), and what reads is written
// back to a frame that reads the same.
#include "core/dec.h"
#include "core/errors.h"
#include "restaurant/lan/lan_frames.h"

#include "fuzz_input.h"

#include <QCoreApplication>

namespace {

// One fixed moment, midnight UTC at the start of 2026, is passed to every reader that takes a
// time, so a frame read twice cannot differ because the clock moved.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'767'225'600'000, Qt::UTC);

// Only a T1Error counts as a refusal here. Another exception type passes through and ends the run,
// and t1fuzz::fail aborts rather than throws, so a broken property inside the callback is not
// swallowed.
template <typename Read>
void tolerate(Read read)
{
    try {
        read();
    } catch (const pos::T1Error&) {
    }
}

void checkFire(const pos::Json& frame)
{
    const pos::LanFire fire = pos::readLanFire(frame, kNow);
    if (fire.fireId.isEmpty() || fire.orderLocalId.isEmpty())
        t1fuzz::fail("a fire without its ids was taken", pos::qstr(frame.dump()));
    // What is taken is something the kitchen can make and show.
    if (fire.items.size() > std::size_t(pos::LanFire::kMaxItems))
        t1fuzz::fail("a fire of too many items was taken", pos::qstr(frame.dump()));
    for (const pos::LanFireItem& item : fire.items) {
        // The quantity is held as text, so it is parsed again here; the empty result is tested
        // first because the later tests dereference it. A quantity equal to kMaxQty passes.
        const std::optional<pos::Dec> qty = pos::Dec::tryParse(item.qty);
        if (!qty || !qty->isPositive() || qty->compareTo(pos::Dec::fromInt(pos::LanFireItem::kMaxQty)) > 0)
            t1fuzz::fail("a quantity the kitchen cannot make was taken", pos::qstr(frame.dump()));
        // Courses count from 1 but seats from 0, and a fire item without a seat is accepted.
        if (item.course < 1 || item.course > pos::LanFireItem::kMaxCourse
            || (item.seat && (*item.seat < 0 || *item.seat > pos::LanFireItem::kMaxSeat)))
            t1fuzz::fail("a course or seat out of range was taken", pos::qstr(frame.dump()));
    }
    const pos::Json written = pos::lanFireFrame(fire);
    if (!(pos::readLanFire(written, kNow) == fire))
        t1fuzz::fail("a fire does not read back to itself", pos::qstr(written.dump()));
}

// Called outside tolerate, and on frames of every type, so LanHello::fromJson has to cope with an
// object that is no hello at all: a T1Error from it would end the run.
void checkHello(const pos::Json& frame)
{
    const pos::LanHello hello = pos::LanHello::fromJson(frame);
    const pos::LanHello again = pos::LanHello::fromJson(hello.toJson());
    if (again.code != hello.code || again.deviceId != hello.deviceId || again.name != hello.name
        || again.mode != hello.mode || again.stations != hello.stations)
        t1fuzz::fail("a hello does not read back to itself", pos::qstr(frame.dump()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<pos::Json> frame = pos::readLanFrame(t1fuzz::text(data, size), pos::kLanClientFrameMaxBytes);
    if (!frame)
        return 0;
    if (!frame->is_object())
        t1fuzz::fail("a frame that is not an object was read");
    (void)pos::lanFrameType(*frame);
    checkHello(*frame);
    // Each reader gets the same frame whatever its type says, so it must also refuse, with a
    // T1Error, frames meant for another reader.
    tolerate([&] { checkFire(*frame); });
    tolerate([&] { (void)pos::readLanAction(*frame); });
    tolerate([&] { (void)pos::readLanVoid(*frame); });
    tolerate([&] { (void)pos::readLanDone(*frame); });
    tolerate([&] { (void)pos::readLanLink(*frame); });
    tolerate([&] { (void)pos::readLanAck(*frame); });
    tolerate([&] { (void)pos::readLanReady(*frame); });
    tolerate([&] {
        const pos::LanWelcome welcome = pos::readLanWelcome(*frame, kNow);
        // Only tickets that were read the first time are written out again, so none may be lost:
        // three tickets must come back as three, with unreadable at 0.
        const pos::LanTicketList again = pos::readLanTickets(pos::lanTicketsFrame(welcome.tickets.tickets), kNow);
        if (again.tickets.size() != welcome.tickets.tickets.size() || again.unreadable != 0)
            t1fuzz::fail("tickets that were read do not read again", pos::qstr(frame->dump()));
        (void)pos::lanBoardFrame(welcome.board);
    });
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Static, because the application object must outlive this call and stay in place for the
    // inputs that follow.
    static QCoreApplication app(*argc, *argv);
    return 0;
}
