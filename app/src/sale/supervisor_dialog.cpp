#include "sale/supervisor_dialog.h"

#include "core/pos_error.h"
#include "core/spawn.h"
#include "core/staff_member.h"
#include "pos_controller/pos_controller.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/guard.h"
#include "ui/common/pin_dots.h"
#include "ui/common/pin_entry.h"
#include "ui/common/pin_lengths.h"
#include "ui/common/pin_pad.h"
#include "ui/common/pos_scope.h"
#include "ui/common/pos_text.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/foundation/t1_accessible.h"
#include "t1_ui/foundation/t1_fonts.h"
#include "t1_ui/foundation/t1_wrap_layout.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/t1_context.h"

#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace pos {

namespace {

constexpr int kShortestPin = pinEntry::kShortest;
constexpr int kLongestPin = pinEntry::kLongest;

// Checks the chosen member's PIN with the controller; gives the approving
// user's id, throws PosError when refused.
using Approver = std::function<QCoro::Task<QString>(PosController* controller, StaffMember member, QString pin)>;

QCoro::Task<QString> approvePermission(PosController* controller, StaffMember member, QString pin, QString permission,
                                       QString reason)
{
    co_return co_await controller->approve(std::move(member), std::move(pin), std::move(permission), std::move(reason));
}

// A refund's approval is the controller's own record of it (issueRefund
// takes no other), kept in `slot` for the caller.
QCoro::Task<QString> approveRefundInto(PosController* controller, StaffMember member, QString pin, QString reason,
                                       std::shared_ptr<std::optional<RefundApproval>> slot)
{
    RefundApproval approval = co_await controller->approveRefund(std::move(member), std::move(pin), std::move(reason));
    *slot = approval;
    co_return QString(approval.userId);
}

// Another staff member approves an operation with their PIN. The digits go
// by the rule of every PIN pad (pinEntry): tried as they are typed, after
// the 4th, 5th and 6th digit, or at the member's PIN length when this till
// saw it. The start of a PIN known to be longer is not tried by itself (it
// could only fail); Enter or the confirm button sends it, for a PIN changed
// to a shorter one. Offline the till counts a wrong entry once, however
// many of its lengths were tried.
class SupervisorDialog : public t1ui::T1Dialog {
public:
    SupervisorDialog(PosController& controller, Approver approver, QString reason, QWidget* parent)
        : t1ui::T1Dialog(QString(), parent)
        , m_controller(controller)
        , m_approver(std::move(approver))
        , m_reason(std::move(reason))
    {
        setObjectName(QStringLiteral("supervisor-dialog"));
        // A window of its own: it takes the screen's language and direction.
        setLayoutDirection(parent->layoutDirection());
        setLocale(parent->locale());
        setDialogSize(t1ui::T1DialogSize::sm);
        setShowClose(false);
        const QString title =
            t1ui::t1Tr(parent, QStringLiteral("موافقة المشرف"), QStringLiteral("Supervisor approval"));
        setWindowTitle(title);

        const std::optional<CashierSession>& session = controller.session();
        for (const StaffMember& member : controller.staff()) {
            if (member.hasPin && !(session && session->userId == member.id))
                m_candidates.append(member);
        }

        // Made inside the dialog, so the pad's texts are looked up in its
        // language.
        auto* body = new QWidget(this);
        body->setMaximumWidth(480);
        auto* layout = new QVBoxLayout(body);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);

        // The heading under it says what it means. Hidden from the bus
        // before it gets its glyph: a reader may take it up at once.
        auto* badge = new QLabel(body);
        t1ui::T1A11y::setDecorative(badge);
        badge->setText(QString(QChar(0xE8E8))); // verified user
        badge->setFont(t1ui::iconFont(28));
        badge->setAlignment(Qt::AlignCenter);
        badge->setFixedSize(52, 52);
        const t1ui::T1Palette colours = t1ui::t1c(parent);
        badge->setStyleSheet(QStringLiteral("QLabel { border-radius: 26px; background: %1; color: %2; }")
                                 .arg(colours.infoSoft.name(), colours.infoInk.name()));
        layout->addWidget(badge, 0, Qt::AlignHCenter);
        auto* heading = posText(title, &t1ui::T1Typography::heading3, &t1ui::T1Palette::text, body, 2);
        heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        heading->setHeading(true);
        layout->addWidget(heading);
        auto* why = posText(m_reason, &t1ui::T1Typography::body, &t1ui::T1Palette::textSecondary, body, 6);
        why->setObjectName(QStringLiteral("sup-reason"));
        why->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        layout->addWidget(why);

        if (m_candidates.isEmpty()) {
            const QString nobody = t1ui::t1Tr(parent, QStringLiteral("ما فيه مشرف آخر برمز سري على هذا الجهاز."),
                                              QStringLiteral("No other supervisor with a PIN on this device."));
            auto* none = posText(nobody, &t1ui::T1Typography::body, &t1ui::T1Palette::badInk, body, 3);
            none->setObjectName(QStringLiteral("sup-none"));
            none->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            layout->addWidget(none);
        } else {
            auto* chips = new QWidget(body);
            auto* chipLayout = new t1ui::T1WrapLayout(chips, 8, Qt::AlignHCenter);
            for (const StaffMember& member : std::as_const(m_candidates)) {
                auto* chip = new t1ui::T1Button(member.name, [this, member] { select(member); },
                                                t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::md);
                chip->setObjectName(QStringLiteral("sup-") + member.id);
                chipLayout->addWidget(chip);
                m_chips.append(chip);
            }
            layout->addWidget(chips);
        }

        m_dots = new PinDots(0, kShortestPin, false, body);
        layout->addWidget(m_dots, 0, Qt::AlignHCenter);
        m_pad = new PinPad([this](const QString& d) { digit(d); }, [this] { erase(); }, QSize(80, 60), false, body);
        m_pad->setOnClear([this] {
            if (m_busy)
                return;
            m_pin.clear();
            m_error.reset();
            sync();
        });
        m_pad->setOnSubmit([this] { confirm(); });
        layout->addWidget(m_pad, 0, Qt::AlignHCenter);
        m_confirm = new t1ui::T1Button(t1ui::t1Tr(parent, QStringLiteral("تأكيد"), QStringLiteral("Confirm")),
                                       [this] { confirm(); }, t1ui::T1ButtonVariant::primary, t1ui::T1ButtonSize::md, body);
        m_confirm->setObjectName(QStringLiteral("sup-confirm"));
        layout->addWidget(m_confirm, 0, Qt::AlignHCenter);
        m_errorLine = posText(QString(), &t1ui::T1Typography::body, &t1ui::T1Palette::badInk, body, 4);
        m_errorLine->setObjectName(QStringLiteral("sup-error"));
        m_errorLine->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        layout->addWidget(m_errorLine);
        auto* cancel = new t1ui::T1Button(t1ui::t1Tr(parent, QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
                                          [this] { reject(); }, t1ui::T1ButtonVariant::outline,
                                          t1ui::T1ButtonSize::lg, body);
        cancel->setObjectName(QStringLiteral("sup-cancel"));
        cancel->setExpand(true);
        layout->addWidget(cancel);
        setBody(body);
        sync();
    }

    const std::optional<SupervisorApproval>& answer() const { return m_answer; }

private:
    void select(const StaffMember& member)
    {
        // Offline the till keeps the lock-out itself and can say at once
        // that a member's PIN is locked; online only an answer tells.
        if (!m_controller.online()) {
            m_locked.remove(member.id);
            if (const std::optional<PosError> lock = m_controller.pinLock(member.id))
                m_locked.insert(member.id, t1ui::t1Tr(this, lock->messageAr(), lock->messageEn()));
        }
        m_selected = member;
        m_pin.clear();
        m_error.reset();
        sync();
        // Typed digits go to the pad at once.
        m_pad->setFocus(Qt::OtherFocusReason);
    }

    // Whether the selected member's PIN is locked after wrong tries: the
    // lock-out message stands and no digit is taken.
    bool lockedOut() const { return m_selected && m_locked.contains(m_selected->id); }

    void digit(const QString& d)
    {
        if (!m_selected || m_busy || lockedOut() || m_pin.size() >= kLongestPin)
            return;
        m_pin += d;
        m_tried.clear();
        m_error.reset();
        sync();
        if (pinEntry::triesByItself(int(m_pin.size()), PinLengths::known(m_selected->id)))
            attempt();
    }

    void erase()
    {
        if (m_busy || m_pin.isEmpty())
            return;
        m_pin.chop(1);
        m_tried.clear();
        sync();
    }

    // Enter or the confirm button: what is typed, unless it went as it stands.
    bool confirmable() const
    {
        return m_selected && !m_busy && !lockedOut() && m_pin.size() >= kShortestPin && m_pin != m_tried;
    }

    void confirm()
    {
        if (confirmable())
            attempt();
    }

    void attempt()
    {
        m_busy = true;
        m_tried = m_pin;
        sync();
        auto run = [](QPointer<SupervisorDialog> self, PosController* controller, StaffMember member,
                      QString pin) -> QCoro::Task<void> {
            auto approving = [](QCoro::Task<QString> check, QString memberId, int pinLength) -> QCoro::Task<QString> {
                QString userId = co_await std::move(check);
                PinLengths::remember(memberId, pinLength);
                co_return userId;
            };
            const std::function<void()> idle = [self] {
                self->m_busy = false;
                self->sync();
            };
            std::optional<PosError> refusal;
            const std::function<void(const PosError&)> refused = [self, &refusal](const PosError& e) {
                refusal = e;
                self->m_error = posErrorText(self, e);
            };
            QCoro::Task<QString> approval =
                approving(self->m_approver(controller, member, pin), member.id, int(pin.size()));
            const std::optional<QString> userId = co_await busyStep(self.data(), std::move(approval), idle, refused);
            if (userId) {
                self->m_answer = SupervisorApproval{pin, *userId};
                self->accept();
                co_return;
            }
            if (!self || !refusal)
                co_return;
            if (refusal->code() == QLatin1String("pos.pin_locked"))
                self->m_locked.insert(member.id, *self->m_error);
            // A wrong start of a longer PIN stays, so the rest can be typed
            // on, unless the till knows this member's PIN is no longer.
            // The length it knew is then forgotten: a PIN changed to a
            // longer one can be typed on at the next try.
            const std::optional<int> known = PinLengths::known(member.id);
            const bool wrong = refusal->code() == QLatin1String("pos.pin_invalid");
            const bool knownShort = known && *known <= int(pin.size());
            if (wrong && knownShort)
                PinLengths::forget(member.id);
            if (!(wrong && pinEntry::goesOnAfterWrong(int(pin.size()), known)))
                self->m_pin.clear();
            self->sync();
        };
        spawn(run(QPointer<SupervisorDialog>(this), &m_controller, *m_selected, m_pin),
              QStringLiteral("supervisor approval"));
    }

    void sync()
    {
        for (int i = 0; i < m_chips.size(); ++i) {
            const bool chosen = m_selected && m_selected->id == m_candidates[i].id;
            m_chips[i]->setVariant(chosen ? t1ui::T1ButtonVariant::primary : t1ui::T1ButtonVariant::outline);
            m_chips[i]->setSelected(chosen);
        }
        const QString shown = lockedOut() ? m_locked.value(m_selected->id) : m_error.value_or(QString());
        m_dots->set(int(m_pin.size()), kShortestPin, !shown.isEmpty());
        m_pad->setPadEnabled(m_selected.has_value() && !m_busy && !lockedOut());
        m_errorLine->setText(shown);
        m_errorLine->setVisible(!shown.isEmpty());
        // Only for what the pad does not send by itself.
        m_confirm->setVisible(m_pin.size() >= kShortestPin && (m_pin != m_tried || m_busy));
        m_confirm->setOnPressed(confirmable() ? std::function<void()>([this] { confirm(); }) : std::function<void()>());
        m_confirm->setLoading(m_busy);
    }

    PosController& m_controller;
    Approver m_approver;
    QString m_reason;
    QList<StaffMember> m_candidates;
    std::optional<StaffMember> m_selected;
    QString m_pin;
    // The entry as it was last sent: Enter never sends it again.
    QString m_tried;
    std::optional<QString> m_error;
    bool m_busy = false;
    // Members whose PIN the till refused as locked during this dialog, with
    // the message to show while one of them is chosen.
    QHash<QString, QString> m_locked;
    std::optional<SupervisorApproval> m_answer;
    QList<t1ui::T1Button*> m_chips;
    PinDots* m_dots = nullptr;
    PinPad* m_pad = nullptr;
    t1ui::T1Button* m_confirm = nullptr;
    t1ui::T1Text* m_errorLine = nullptr;
};

} // namespace

QCoro::Task<std::optional<SupervisorApproval>> askSupervisor(QWidget* context, QString permission, QString reason)
{
    Approver approver = [permission, reason](PosController* controller, StaffMember member, QString pin) {
        return approvePermission(controller, std::move(member), std::move(pin), permission, reason);
    };
    QPointer<SupervisorDialog> dialog =
        new SupervisorDialog(PosScope::read(context), std::move(approver), std::move(reason), context);
    co_await openAndWait(dialog);
    if (!dialog)
        co_return std::nullopt;
    const std::optional<SupervisorApproval> answer = dialog->answer();
    dialog->deleteLater();
    co_return answer;
}

QCoro::Task<std::optional<RefundApproval>> askRefundSupervisor(QWidget* context, QString reason)
{
    auto slot = std::make_shared<std::optional<RefundApproval>>();
    Approver approver = [slot, reason](PosController* controller, StaffMember member, QString pin) {
        return approveRefundInto(controller, std::move(member), std::move(pin), reason, slot);
    };
    QPointer<SupervisorDialog> dialog =
        new SupervisorDialog(PosScope::read(context), std::move(approver), std::move(reason), context);
    co_await openAndWait(dialog);
    if (!dialog)
        co_return std::nullopt;
    const bool approved = dialog->answer().has_value();
    dialog->deleteLater();
    if (!approved)
        co_return std::nullopt;
    co_return std::optional<RefundApproval>(*slot);
}

} // namespace pos
