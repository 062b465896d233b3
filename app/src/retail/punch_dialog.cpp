/*
 * Runs a cashier's own punch from choice to confirmation. punchSelfDialog reads the session, opens
 * PunchDialog with a preset kind and waits for it to close; the dialog itself only holds the
 * choice. An accepted kind goes to the controller through guard, and punchMessage words the result
 * for the notice. Widgets can be destroyed during either wait, so the pointers are tested again
 * after each one.
 */
#include "retail/punch_dialog.h"

#include "pos_controller/pos_controller.h"
#include "retail/add_to_cart.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/guard.h"
#include "ui/common/pos_labels.h"
#include "ui/common/pos_notices.h"
#include "ui/common/pos_scope.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/forms/t1_segmented.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QVBoxLayout>

namespace pos {

namespace {

class PunchDialog : public t1ui::T1Dialog {
public:
    PunchDialog(QWidget* context, const QString& cashierName, const QString& preset)
        : t1ui::T1Dialog(t1ui::t1Tr(context, QStringLiteral("تسجيل الحضور والانصراف"), QStringLiteral("Clock in / out")),
                         context)
        , m_kind(preset)
    {
        setObjectName(QStringLiteral("punch-dialog"));
        // A window of its own: it takes the screen's language and direction.
        setLayoutDirection(context->layoutDirection());
        setLocale(context->locale());
        setDescription(cashierName);
        setDialogSize(t1ui::T1DialogSize::sm);
        setShowClose(true);

        const QList<t1ui::T1Segment> segments{
            {QStringLiteral("in"), t1ui::t1Tr(context, QStringLiteral("حضور"), QStringLiteral("Clock in"))},
            {QStringLiteral("out"), t1ui::t1Tr(context, QStringLiteral("انصراف"), QStringLiteral("Clock out"))},
        };
        auto* kinds = new t1ui::T1Segmented(
            m_kind, segments, [this](const QVariant& value) { choose(value.toString()); }, 48, /*expand=*/true);
        kinds->setObjectName(QStringLiteral("punch-kind"));
        kinds->setAccessibleName(t1ui::t1Tr(context, QStringLiteral("تسجيل الحضور والانصراف"), QStringLiteral("Clock in / out")));
        kinds->setSingleChoice(true);
        m_kinds = kinds;
        setBody(kinds);

        auto* record = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("سجّل"), QStringLiteral("Record")),
                                          [this] { accept(); }, t1ui::T1ButtonVariant::primary);
        record->setObjectName(QStringLiteral("punch-go"));
        setActions({cancelButton(this), record});
    }

    const QString& kind() const { return m_kind; }

private:
    // Stores the choice and hands it back to the control, so the highlighted segment and the value
    // read by kind() stay the same.
    void choose(const QString& kind)
    {
        m_kind = kind;
        m_kinds->setValue(kind);
    }

    QString m_kind;
    t1ui::T1Segmented* m_kinds = nullptr;
};

} // namespace

QCoro::Task<void> punchSelfDialog(QWidget* context)
{
    // Turns null if the calling screen is destroyed while the dialog or the punch is pending.
    QPointer<QWidget> screen(context);
    PosController& controller = PosScope::read(context);
    const std::optional<CashierSession> session = controller.session();
    if (!session)
        co_return;
    // With no suggestion from the controller for this user, the dialog starts on "in".
    const QString preset = controller.nextPunchKind(session->userId).value_or(QStringLiteral("in"));

    QPointer<PunchDialog> dialog = new PunchDialog(context, session->name, preset);
    QCoro::Task<int> closing = openAndWait(dialog); // opens it at once
    const int result = co_await std::move(closing);
    // Stays empty unless the dialog still exists and was accepted. The kind is copied out here
    // because the dialog is given up for deletion before the punch runs.
    std::optional<QString> kind;
    if (dialog) {
        if (result == QDialog::Accepted)
            kind = dialog->kind();
        dialog->deleteLater();
    }
    // Cancelling, or losing the screen that would show the outcome, ends here without a punch.
    if (!kind || !screen)
        co_return;

    // An empty result means there is no punch to confirm. The screen is tested once more since it
    // may have gone during this wait.
    const std::optional<PunchResult> punched = co_await guard(screen.data(), controller.punchSelf(*kind));
    if (punched && screen)
        showPosInfo(screen, punchMessage(screen, *punched));
}

QString punchMessage(const QWidget* context, const PunchResult& result)
{
    const QString time = clockLabel(context, result.at);
    // Tested before the kind, so a queued punch gets the same wording whether it is in or out, and
    // is not reported as already sent.
    if (result.queued) {
        return t1ui::t1TrFill(context, QStringLiteral("سُجّلت بصمة {0} الساعة {1} على الجهاز وتُرسل عند رجوع الاتصال."),
                              QStringLiteral("{0}’s punch at {1} is saved on the device and is sent when the connection returns."),
                              {result.name, time});
    }
    if (result.kind == QLatin1String("out")) {
        return t1ui::t1TrFill(context, QStringLiteral("تم تسجيل انصراف {0} الساعة {1}"),
                              QStringLiteral("{0} clocked out at {1}"), {result.name, time});
    }
    // Any kind other than "out" is worded as a clock in.
    return t1ui::t1TrFill(context, QStringLiteral("تم تسجيل حضور {0} الساعة {1}"), QStringLiteral("{0} clocked in at {1}"),
                          {result.name, time});
}

} // namespace pos
