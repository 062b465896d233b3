/*
 * Turns booking, package and performer records into the texts, tones and icons the screen shows.
 * The functions keep no state; the widget passed in only supplies the language and the number and
 * time format. A missing optional value gets a fallback instead of an error. statusLabel(),
 * statusTone() and statusIcon() each compare the same status string, so a new status has to be
 * added to all three.
 */
#include "bookings_screen/booking_texts.h"

#include "core/riyadh_time.h"

#include "t1_ui/core/t1_format.h"
#include "t1_ui/t1_context.h"

namespace pos {

QString bookingService(const QWidget* w, const PosBooking& booking)
{
    if (!t1ui::t1IsAr(w) && booking.serviceEn)
        return *booking.serviceEn;
    return booking.serviceAr;
}

// Without a staffId there is no performer, even if a name came along. With one, the result may
// still be unset when the name needed is missing.
std::optional<QString> bookingPerformer(const QWidget* w, const PosBooking& booking)
{
    if (!booking.staffId)
        return std::nullopt;
    if (!t1ui::t1IsAr(w) && booking.staffEn)
        return booking.staffEn;
    return booking.staffAr;
}

QString bookingCustomer(const QWidget* w, const PosBooking& booking)
{
    return booking.customerName ? *booking.customerName : t1ui::t1Tr(w, QStringLiteral("عميل"), QStringLiteral("Customer"));
}

QString performerName(const QWidget* w, const Performer& performer)
{
    if (!t1ui::t1IsAr(w) && performer.nameEn)
        return *performer.nameEn;
    return performer.nameAr;
}

// The comparison is exact and case-sensitive.
QString statusLabel(const QWidget* w, const PosBooking& booking)
{
    const QString& s = booking.status;
    if (s == QLatin1String("pending"))
        return t1ui::t1Tr(w, QStringLiteral("بانتظار التأكيد"), QStringLiteral("Awaiting confirmation"));
    if (s == QLatin1String("confirmed")) {
        // The amount is dereferenced on the strength of depositPaid(), which therefore may be true
        // only when depositAmount is set.
        if (booking.depositPaid()) {
            const QString amount = booking.depositAmount->toFixed(2);
            return t1ui::t1TrFill(w, QStringLiteral("مؤكد · عربون {0}"), QStringLiteral("Confirmed · deposit {0}"),
                                  {amount});
        }
        return t1ui::t1Tr(w, QStringLiteral("مؤكد"), QStringLiteral("Confirmed"));
    }
    if (s == QLatin1String("checked_in"))
        return t1ui::t1Tr(w, QStringLiteral("وصلت"), QStringLiteral("Checked in"));
    if (s == QLatin1String("completed"))
        return t1ui::t1Tr(w, QStringLiteral("مكتمل"), QStringLiteral("Completed"));
    return s;
}

// Confirmed bookings and statuses not listed here share the info tone.
t1ui::T1ToneName statusTone(const PosBooking& booking)
{
    if (booking.status == QLatin1String("checked_in"))
        return t1ui::T1ToneName::ok;
    if (booking.status == QLatin1String("completed"))
        return t1ui::T1ToneName::mute;
    if (booking.status == QLatin1String("pending"))
        return t1ui::T1ToneName::warn;
    return t1ui::T1ToneName::info;
}

// Returns a code point of the icon font; as with the tone, confirmed and unlisted statuses share
// the last value.
char16_t statusIcon(const PosBooking& booking)
{
    if (booking.status == QLatin1String("checked_in"))
        return 0xEA77; // login
    if (booking.status == QLatin1String("completed"))
        return 0xE877; // done_all
    if (booking.status == QLatin1String("pending"))
        return 0xE8B5; // schedule
    return 0xE614; // event_available
}

QString isolated(const QString& text)
{
    // U+2068 opens the isolate and U+2069 closes it. Both are invisible but count as characters,
    // so a five-letter name becomes seven long: use the result for display, not for comparing.
    return QChar(0x2068) + text + QChar(0x2069);
}

QString sessionsLeft(const QWidget* w, const BookingPackage& package)
{
    // An unset count means unlimited; a count of 0 is a real value and reads "0 sessions left".
    if (!package.remaining)
        return t1ui::t1Tr(w, QStringLiteral("جلسات غير محدودة"), QStringLiteral("Unlimited sessions"));
    return t1ui::t1TrFill(w, QStringLiteral("باقي {0} جلسات"), QStringLiteral("{0} sessions left"),
                          {t1ui::t1Format(w).number(std::int64_t(*package.remaining))});
}

// Treats the count as sessionsLeft() does. The plan's name is the Arabic one in every language,
// hence the isolate around it.
QString packageLine(const QWidget* w, const BookingPackage& package)
{
    if (!package.remaining)
        return t1ui::t1TrFill(w, QStringLiteral("{0}: جلسات غير محدودة"), QStringLiteral("{0}: unlimited sessions"),
                              {isolated(package.planAr)});
    return t1ui::t1TrFill(w, QStringLiteral("{0}: باقي {1} جلسات"), QStringLiteral("{0}: {1} sessions left"),
                          {isolated(package.planAr), t1ui::t1Format(w).number(std::int64_t(*package.remaining))});
}

QString bookingTime(const QWidget* w, const QDateTime& instant)
{
    // The instant is converted before formatting, so the till's own time zone does not matter:
    // 07:00 UTC is 10:00 in Riyadh.
    return t1ui::t1Format(w).time(riyadhWall(instant));
}

} // namespace pos
