// Cash moved in and out of the drawer outside sales, and the drawer kick.
#include "pos_controller/pos_controller.h"

#include "core/ids.h"
#include "core/pos_error.h"
#include "print/esc_pos.h"
#include "store/pos_store.h"

#include <QPointer>

namespace pos {

namespace {

QString drawerLabel(const QString& kind)
{
    if (kind == QLatin1String("cash_in"))
        return QStringLiteral("إيداع نقدي");
    if (kind == QLatin1String("cash_out"))
        return QStringLiteral("سحب نقدي");
    if (kind == QLatin1String("pay_out"))
        return QStringLiteral("صرف من الدرج");
    if (kind == QLatin1String("drop"))
        return QStringLiteral("سحب للخزنة");
    return QStringLiteral("فتح الدرج بدون بيع");
}

bool kicksDrawer(const QString& kind)
{
    static const QStringList kinds{QStringLiteral("no_sale"), QStringLiteral("cash_in"), QStringLiteral("cash_out"),
                                   QStringLiteral("pay_out"), QStringLiteral("drop")};
    return kinds.contains(kind);
}

// A coroutine of its own (not a lambda): it outlives the operation that
// started it, and a lambda's captures would not.
QCoro::Task<void> kickQuietly(QPointer<PosController> controller)
{
    if (!controller)
        co_return;
    try {
        co_await controller->openDrawer();
    } catch (const PrinterException&) {
        // The movement is recorded; the printer health shows the fault.
    }
}

} // namespace

QCoro::Task<void> PosController::drawerOp(QString kind, DrawerOpOptions options)
{
    const CashierSession session = sessionOrThrow();
    if (!m_shift)
        throw PosError::fromCode(QStringLiteral("shift.not_found"));
    if (kind != QLatin1String("no_sale") && (!options.amount || !options.amount->isPositive()))
        throw PosError::fromCode(QStringLiteral("adjust.qty_positive"));
    if (kind == QLatin1String("pay_out") && !options.accountId)
        throw PosError::fromCode(QStringLiteral("pos.payout_account_required"));
    if (!options.reasonId && (!options.note || options.note->trimmed().size() < 3)) {
        throw PosError(QStringLiteral("pos.reason_required"), QStringLiteral("اختر سبب العملية أو اكتب ملاحظة (3 أحرف على الأقل)."),
                       QStringLiteral("Pick a reason or type a note (at least 3 characters)."));
    }
    const bool guarded = kind == QLatin1String("cash_out") || kind == QLatin1String("pay_out");
    std::optional<Json> approval;
    if (guarded && !session.can(QStringLiteral("pos.drawer"))) {
        if (!options.supervisor)
            throw PosError::fromCode(QStringLiteral("pos.supervisor_required"));
        // Only an approval this till checked for this cashier counts, from
        // the supervisor whose PIN it checked, and only once: a record that
        // merely names a supervisor proves nothing.
        const std::optional<DrawerApproval>& held = m_drawerApproval;
        if (!held || held->requester != session.userId || held->supervisorId != options.supervisor->userId)
            throw PosError::fromCode(QStringLiteral("pos.supervisor_required"));
        approval = held->record;
    }
    ensureCanIssue();

    const Stamp at = stamp();
    NewOutboxItem item;
    item.idem = uuidV4();
    item.kind = QStringLiteral("drawer_op");
    item.label = drawerLabel(kind);
    item.occurredAt = at.iso;
    item.userId = session.userId;
    item.payload = shiftRef(*m_shift);
    item.payload["kind"] = utf8(kind);
    if (options.amount)
        item.payload["amount"] = utf8(options.amount->toFixed(2));
    if (options.note)
        item.payload["note"] = utf8(*options.note);
    if (options.reasonId)
        item.payload["reasonId"] = utf8(*options.reasonId);
    if (options.accountId)
        item.payload["accountId"] = utf8(*options.accountId);
    if (approval) {
        // The approval record, never the PIN: the outbox is plain data on
        // the device and in the back office's logs.
        Json supervisor = Json::object();
        supervisor["userId"] = utf8(options.supervisor->userId);
        for (const char* key : {"approvalId", "approvedAt", "offline"}) {
            if (const auto it = approval->find(key); it != approval->end())
                supervisor[key] = *it;
        }
        item.payload["supervisor"] = std::move(supervisor);
    }

    QPointer<PosController> alive(this);
    auto body = [&item](PosStore& tx) -> QCoro::Task<void> {
        tx.enqueue(item);
        co_return;
    };
    co_await m_store.transaction(body);
    if (!alive)
        co_return;
    if (approval)
        m_drawerApproval.reset();
    if (kicksDrawer(kind))
        spawn(kickQuietly(this), QStringLiteral("drawer kick"));
    afterWrite();
}

QCoro::Task<void> PosController::openDrawer()
{
    if (m_printer.kind == PrinterKind::none || m_printer.kind == PrinterKind::browser)
        co_return;
    QByteArray job = drawerJob();
    co_await sendToPrinter(std::move(job));
}

} // namespace pos
