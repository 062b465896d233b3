#include "screens/till_attendance.h"

#include "core/pos_error.h"
#include "pos_controller/pos_controller.h"
#include "ui/common/pos_labels.h"

#include "t1_ui/t1_context.h"

#include <utility>

namespace pos {

namespace {

PosError unavailable()
{
    return PosError(QStringLiteral("pos.unavailable"),
                    QStringLiteral("هذه العملية غير متاحة في هذه النسخة من التطبيق."),
                    QStringLiteral("This operation is not available in this version of the app."));
}

// The controller's shift and attendance operations arrive in their own
// change; until then these stand in and refuse, so the screen builds on
// either controller.
template <typename C>
QCoro::Task<void> openShiftWith(C& controller, CashCount counts)
{
    if constexpr (requires(C& c, CashCount k) { c.openShift(k); }) {
        co_await controller.openShift(std::move(counts));
    } else {
        throw unavailable();
        co_return;
    }
}

template <typename C>
QCoro::Task<PunchOutcome> punchWith(C& controller, StaffMember member, QString pin, QString kind)
{
    if constexpr (requires(C& c, StaffMember m, QString s) { c.punch(m, s, s); }) {
        const auto result = co_await controller.punch(std::move(member), std::move(pin), std::move(kind));
        co_return PunchOutcome{result.name, result.kind, result.at, result.queued};
    } else {
        throw unavailable();
        co_return PunchOutcome{};
    }
}

template <typename C>
std::optional<QString> nextPunchKindWith(C& controller, const QString& userId)
{
    if constexpr (requires(C& c, QString id) { c.nextPunchKind(id); })
        return controller.nextPunchKind(userId);
    else
        return std::nullopt;
}

} // namespace

QCoro::Task<void> openShiftOn(PosController& controller, CashCount counts)
{
    return openShiftWith(controller, std::move(counts));
}

QCoro::Task<PunchOutcome> punchOn(PosController& controller, StaffMember member, QString pin, QString kind)
{
    return punchWith(controller, std::move(member), std::move(pin), std::move(kind));
}

std::optional<QString> nextPunchKindOn(PosController& controller, const QString& userId)
{
    return nextPunchKindWith(controller, userId);
}

QString punchMessage(const QWidget* context, const PunchOutcome& punch)
{
    const QString t = clockLabel(context, punch.at);
    const QString& name = punch.name;
    if (punch.queued) {
        return t1ui::t1Tr(context,
                          QStringLiteral("سُجّلت بصمة ") + name + QStringLiteral(" الساعة ") + t
                              + QStringLiteral(" على الجهاز وتُرسل عند رجوع الاتصال."),
                          name + QStringLiteral("’s punch at ") + t
                              + QStringLiteral(" is saved on the device and is sent when the connection returns."));
    }
    if (punch.kind == QLatin1String("out")) {
        return t1ui::t1Tr(context, QStringLiteral("تم تسجيل انصراف ") + name + QStringLiteral(" الساعة ") + t,
                          name + QStringLiteral(" clocked out at ") + t);
    }
    return t1ui::t1Tr(context, QStringLiteral("تم تسجيل حضور ") + name + QStringLiteral(" الساعة ") + t,
                      name + QStringLiteral(" clocked in at ") + t);
}

} // namespace pos
