/*
 * Chooses at compile time between calling the controller and a fallback. The exported functions
 * hand the concrete controller to templates, whose requires checks look for a matching method.
 * Without one, the two task operations fail with the same PosError, while the punch-kind lookup
 * returns an empty optional.
 */
#include "screens/till_attendance.h"

#include "core/pos_error.h"
#include "pos_controller/pos_controller.h"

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
    // The check depends on C, so the untaken branch is never instantiated; in a plain function a
    // missing openShift would not compile.
    if constexpr (requires(C& c, CashCount k) { c.openShift(k); }) {
        co_await controller.openShift(std::move(counts));
    } else {
        throw unavailable();
        // Keeps this branch a coroutine: the exception is stored in the task and surfaces at
        // co_await, not at the call.
        co_return;
    }
}

template <typename C>
QCoro::Task<PunchResult> punchWith(C& controller, StaffMember member, QString pin, QString kind)
{
    if constexpr (requires(C& c, StaffMember m, QString s) { c.punch(m, s, s); }) {
        PunchResult result = co_await controller.punch(std::move(member), std::move(pin), std::move(kind));
        co_return result;
    } else {
        throw unavailable();
        co_return PunchResult{};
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

// The coroutine frame holds only a reference, so controller must outlive the returned task.
QCoro::Task<void> openShiftOn(PosController& controller, CashCount counts)
{
    return openShiftWith(controller, std::move(counts));
}

QCoro::Task<PunchResult> punchOn(PosController& controller, StaffMember member, QString pin, QString kind)
{
    return punchWith(controller, std::move(member), std::move(pin), std::move(kind));
}

std::optional<QString> nextPunchKindOn(PosController& controller, const QString& userId)
{
    return nextPunchKindWith(controller, userId);
}

} // namespace pos
