/*
 * Turns a clock verdict into the sentence the cashier reads, in Arabic or English. Both message
 * methods switch on the problem; the skewed case alone puts a number in its text, and minutes()
 * derives that number from the signed millisecond offset. The other problems have fixed sentences,
 * and no problem gives a null string.
 */
#include "core/clock_verdict.h"

namespace pos {
namespace {

// The word form follows the number: 2 takes the dual, 3 to 10 the plural, and the rest, 1
// included, the singular.
QString arabicMinutesUnit(qint64 minutes)
{
    if (minutes == 2)
        return QStringLiteral("دقيقتين");
    if (minutes >= 3 && minutes <= 10)
        return QStringLiteral("دقائق");
    return QStringLiteral("دقيقة");
}

} // namespace

const ClockVerdict& ClockVerdict::ok()
{
    // Built once on the first call, and the reference stays valid for the life of the program.
    static const ClockVerdict verdict(ClockProblem::none, 0);
    return verdict;
}

qint64 ClockVerdict::minutes() const
{
    // Negated as unsigned, because negating the lowest qint64 directly would overflow.
    const quint64 magnitude = m_offsetMs < 0 ? quint64(0) - quint64(m_offsetMs) : quint64(m_offsetMs);
    // 89999 ms leaves a remainder of 29999 and gives 1; 90000 ms leaves 30000 and gives 2.
    const quint64 rounded = magnitude / 60000 + (magnitude % 60000 >= 30000 ? 1 : 0);
    return rounded < 1 ? 1 : qint64(rounded);
}

QString ClockVerdict::messageAr() const
{
    switch (m_problem) {
    case ClockProblem::none:
        return QString();
    case ClockProblem::skewed: {
        const qint64 m = minutes();
        return QStringLiteral("ساعة الجهاز مختلفة عن الوقت الصحيح بـ ") + QString::number(m) + QLatin1Char(' ')
            + arabicMinutesUnit(m) + QStringLiteral(". صحّح الوقت من إعدادات الجهاز ثم أكمل البيع.");
    }
    case ClockProblem::wentBackwards:
        return QStringLiteral("رجعت ساعة الجهاز للخلف وهو غير متصل. اتصل بالإنترنت ليتم التحقق من الوقت ثم أكمل البيع.");
    case ClockProblem::jumped:
        return QStringLiteral("تغيّر وقت الجهاز أثناء العمل بدون إنترنت. اتصل بالإنترنت ليتم التحقق من الوقت ثم أكمل البيع.");
    }
    return QString();
}

QString ClockVerdict::messageEn() const
{
    switch (m_problem) {
    case ClockProblem::none:
        return QString();
    case ClockProblem::skewed: {
        const qint64 m = minutes();
        return QStringLiteral("The device clock is ") + QString::number(m) + QStringLiteral(" minute")
            + (m == 1 ? QString() : QStringLiteral("s"))
            + QStringLiteral(" off the correct time. Fix the time in the device settings, then continue selling.");
    }
    case ClockProblem::wentBackwards:
        return QStringLiteral("The device clock went backwards while offline. Connect to the internet so the time can be "
                              "verified, then continue selling.");
    case ClockProblem::jumped:
        return QStringLiteral("The device time changed while working offline. Connect to the internet so the time can be "
                              "verified, then continue selling.");
    }
    return QString();
}

} // namespace pos
