// One card payment with the cashier's decisions around it. The controller
// charges, records and re-checks; this flow decides what the cashier is
// asked and told, so that a card is never charged twice for one payment and
// no charge is left without a record.
#include "retail/card_charge_flow.h"

#include "pos_controller/pos_controller.h"
#include "ui/common/dialog_wait.h"
#include "ui/common/prompts.h"

#include "t1_ui/components/t1_button.h"
#include "t1_ui/overlay/t1_dialog.h"
#include "t1_ui/t1_context.h"

#include <QPointer>
#include <QSet>

namespace pos {

namespace {

// Tills with a flow under way. A second flow must wait for the first one's
// outcome: while the cashier decides about an unanswered charge the
// controller is no longer charging, yet that card may have been charged.
QSet<const PosController*>& flowsUnderWay()
{
    static QSet<const PosController*> tills;
    return tills;
}

struct FlowSlot {
    const PosController* till;
    ~FlowSlot() { flowsUnderWay().remove(till); }
};

bool shown(const QPointer<QWidget>& context)
{
    return context && context->isVisible();
}

// A terminal's or the controller's own message, in the UI language; the
// other language when only that one is there.
std::optional<QString> messageOf(QWidget* context, const TerminalCharge& charge)
{
    const bool arabic = t1ui::t1IsAr(context);
    const std::optional<QString>& first = arabic ? charge.messageAr : charge.messageEn;
    const std::optional<QString>& second = arabic ? charge.messageEn : charge.messageAr;
    if (first && !first->isEmpty())
        return first;
    if (second && !second->isEmpty())
        return second;
    return std::nullopt;
}

bool unanswered(const TerminalCharge& charge)
{
    return (charge.outcome == TerminalOutcome::timeout || charge.outcome == TerminalOutcome::unknown) && !charge.tender
           && !charge.invoicedAs;
}

bool lateApprovalOf(const PosController& controller, const QString& localId)
{
    for (const LateCardApproval& late : controller.lateCardApprovals()) {
        if (late.charge.localId == localId)
            return true;
    }
    return false;
}

QCoro::Task<std::optional<QString>> askApprovalCode(QPointer<QWidget> context, QString amount)
{
    if (!shown(context))
        co_return std::nullopt;
    co_return co_await terminalApprovalPrompt(context, amount);
}

ManualTerminal::AskCode approvalPromptOver(QPointer<QWidget> context)
{
    return [context](QString amount, QString) { return askApprovalCode(context, amount); };
}

enum class TimeoutChoice { leave, manual, check };

// Asks what to do about a charge the terminal did not answer. Escape counts
// as leaving it. An approval of that charge that comes late while the
// dialog is open answers "check", which takes it.
QCoro::Task<TimeoutChoice> timeoutDialog(QWidget* context, PosController& controller, TerminalCharge charge)
{
    constexpr int kLeave = 2;
    constexpr int kManual = 3;
    constexpr int kCheck = 4;
    QPointer<t1ui::T1Dialog> dialog = new t1ui::T1Dialog(
        t1ui::t1Tr(context, QStringLiteral("ما وصلت نتيجة جهاز الدفع"), QStringLiteral("No answer from the terminal")), context);
    dialog->setObjectName(QStringLiteral("txn-timeout"));
    dialog->setLayoutDirection(context->layoutDirection());
    dialog->setLocale(context->locale());
    dialog->setDescription(messageOf(context, charge).value_or(QString()));
    dialog->setTone(t1ui::T1ToneName::warn);
    dialog->setDialogSize(t1ui::T1DialogSize::sm);
    dialog->setShowClose(false);

    auto* leave = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("ما نجحت"), QStringLiteral("It failed")),
                                     [d = dialog.data()] { d->done(kLeave); }, t1ui::T1ButtonVariant::ghost,
                                     t1ui::T1ButtonSize::lg);
    leave->setObjectName(QStringLiteral("txn-leave"));
    auto* manual = new t1ui::T1Button(
        t1ui::t1Tr(context, QStringLiteral("نجحت — أدخل رقمها"), QStringLiteral("It went through — type its reference")),
        [d = dialog.data()] { d->done(kManual); }, t1ui::T1ButtonVariant::outline, t1ui::T1ButtonSize::lg);
    manual->setObjectName(QStringLiteral("txn-manual"));
    auto* check = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("تحقق مرة ثانية"), QStringLiteral("Check again")),
                                     [d = dialog.data()] { d->done(kCheck); }, t1ui::T1ButtonVariant::primary,
                                     t1ui::T1ButtonSize::lg);
    check->setObjectName(QStringLiteral("txn-recheck"));
    dialog->setActions({leave, manual, check});

    QObject::connect(&controller, &PosController::changed, dialog.data(),
                     [d = dialog.data(), till = &controller, id = charge.localId] {
                         if (d->isVisible() && lateApprovalOf(*till, id))
                             d->done(kCheck);
                     });

    QCoro::Task<int> closing = openAndWait(dialog); // opens it at once
    const int result = co_await std::move(closing);
    if (dialog)
        dialog->deleteLater();
    switch (result) {
    case kManual:
        co_return TimeoutChoice::manual;
    case kCheck:
        co_return TimeoutChoice::check;
    default:
        co_return TimeoutChoice::leave;
    }
}

QCoro::Task<std::optional<Tender>> runFlow(QPointer<QWidget> context, QPointer<PosController> controller, Dec amount,
                                           QString method, std::function<void(const QString&)> onMessage,
                                           CardTerminalPick pick, bool selfService = false)
{
    const auto tell = [&onMessage](const QString& text) {
        if (onMessage)
            onMessage(text);
    };
    if (!controller || !context)
        co_return std::nullopt;
    if (flowsUnderWay().contains(controller.data()) || controller->cardBusy()) {
        tell(t1ui::t1Tr(context, QStringLiteral("فيه دفع بالبطاقة جارٍ. كمّله أولًا قبل أي خصم ثاني."),
                        QStringLiteral("A card payment is already under way. Finish it before charging again.")));
        co_return std::nullopt;
    }
    flowsUnderWay().insert(controller.data());
    const FlowSlot slot{controller.data()};

    // Nobody at a self-service device may key an approval code.
    const ManualTerminal::AskCode prompt =
        selfService ? ManualTerminal::AskCode([](QString, QString) -> QCoro::Task<std::optional<QString>> {
            co_return std::nullopt;
        })
                    : approvalPromptOver(context);
    std::shared_ptr<PaymentTerminal> terminal = pick(prompt);
    TerminalCharge charge = co_await controller->chargeCard(terminal, amount, method);

    // The configured terminal cannot be used: say why, then take the charge
    // by the approval code typed from the card terminal's slip.
    if (charge.outcome == TerminalOutcome::unavailable && !selfService && controller && shown(context)) {
        if (const std::optional<QString> why = messageOf(context, charge))
            tell(*why);
        terminal = std::make_shared<ManualTerminal>(prompt);
        charge = co_await controller->chargeCard(terminal, amount, method);
    }

    for (;;) {
        if (!controller)
            co_return std::nullopt;
        if (!shown(context)) {
            // Nobody is left to add the tender to a sale: the money stays
            // with the till for the cashier.
            if (charge.tender)
                controller->keepCardTender(*charge.tender);
            co_return std::nullopt;
        }
        if (!unanswered(charge)) {
            if (charge.invoicedAs) {
                // The money already paid an issued document or receipt.
                if (const std::optional<QString> text = messageOf(context, charge))
                    tell(*text);
                co_return std::nullopt;
            }
            if (charge.tender)
                co_return charge.tender;
            if (charge.outcome == TerminalOutcome::cancelled)
                co_return std::nullopt;
            tell(messageOf(context, charge)
                     .value_or(t1ui::t1Tr(context, QStringLiteral("رُفضت العملية على جهاز الدفع — ما فيه خصم ولا فاتورة."),
                                          QStringLiteral("The terminal declined — no money taken, no invoice."))));
            co_return std::nullopt;
        }

        if (selfService && !lateApprovalOf(*controller, charge.localId)) {
            tell(t1ui::t1Tr(context, QStringLiteral("ما وصلت نتيجة جهاز الدفع، وما أُضيف دفع. ادفع عند الكاشير."),
                            QStringLiteral("The card terminal did not answer and no payment was added. Please pay at the counter.")));
            co_return std::nullopt;
        }
        // An approval that already came late needs no question: it is taken.
        // (Awaited in a statement of its own: GCC 12 destroys the temporaries
        // of a conditional expression holding a co_await twice.)
        TimeoutChoice choice = TimeoutChoice::check;
        if (!lateApprovalOf(*controller, charge.localId))
            choice = co_await timeoutDialog(context, *controller, charge);
        if (!controller || !shown(context))
            co_return std::nullopt;

        if (choice == TimeoutChoice::check) {
            charge = co_await controller->recheckCard(charge, terminal);
            continue;
        }
        if (choice == TimeoutChoice::manual) {
            const std::optional<QString> code = co_await terminalApprovalPrompt(context, charge.amount.toFixed(2));
            if (!code || !controller || !shown(context))
                continue;
            std::optional<Tender> tender = co_await controller->confirmCardManually(charge, *code);
            if (!tender)
                continue;
            if (!controller)
                co_return std::nullopt;
            // A late approval of the same charge is this payment, not a second one.
            controller->resolveLateCardApproval(charge.localId);
            if (!shown(context)) {
                controller->keepCardTender(*tender);
                co_return std::nullopt;
            }
            co_return tender;
        }
        tell(t1ui::t1Tr(context, QStringLiteral("ما أُضيف دفع بالبطاقة. العملية تبقى عند المدير في «مطابقة أجهزة الدفع»."),
                        QStringLiteral("No card payment was added. The transaction stays in «Terminal reconciliation» for the manager.")));
        co_return std::nullopt;
    }
}

} // namespace

QCoro::Task<std::optional<Tender>> chargeCardFlow(QWidget* context, PosController& controller, Dec amount,
                                                  QString method, std::function<void(const QString&)> onMessage)
{
    QPointer<PosController> till(&controller);
    CardTerminalPick pick = [till](ManualTerminal::AskCode prompt) -> std::shared_ptr<PaymentTerminal> {
        return till->terminalFor(std::move(prompt));
    };
    co_return co_await runFlow(context, till, amount, std::move(method), std::move(onMessage), std::move(pick));
}

QCoro::Task<std::optional<Tender>> chargeCardFlowWith(QWidget* context, PosController& controller, Dec amount,
                                                      QString method, std::function<void(const QString&)> onMessage,
                                                      CardTerminalPick pick)
{
    co_return co_await runFlow(context, &controller, amount, std::move(method), std::move(onMessage), std::move(pick));
}

QCoro::Task<std::optional<Tender>> chargeCardSelfService(QWidget* context, PosController& controller, Dec amount,
                                                         QString method, std::function<void(const QString&)> onMessage,
                                                         CardTerminalPick pick)
{
    co_return co_await runFlow(context, &controller, amount, std::move(method), std::move(onMessage), std::move(pick),
                               true);
}

QCoro::Task<bool> confirmVoidCard(QWidget* context, PosController& controller, Tender tender)
{
    if (!tender.terminalTxnId)
        co_return true;
    QPointer<PosController> till(&controller);
    QPointer<t1ui::T1Dialog> dialog = new t1ui::T1Dialog(
        t1ui::t1Tr(context, QStringLiteral("إلغاء دفعة البطاقة؟"), QStringLiteral("Remove the card payment?")), context);
    dialog->setObjectName(QStringLiteral("void-card"));
    dialog->setLayoutDirection(context->layoutDirection());
    dialog->setLocale(context->locale());
    dialog->setDescription(t1ui::t1Tr(
        context, QStringLiteral("المبلغ انخصم من البطاقة. ألغِ العملية على جهاز الدفع أولًا (إلغاء/استرجاع)، ثم أكّد هنا."),
        QStringLiteral("The card was charged. Void it on the terminal first (void / refund), then confirm here.")));
    dialog->setDialogSize(t1ui::T1DialogSize::sm);
    dialog->setDestructive(true);
    dialog->setShowClose(true);
    auto* back = new t1ui::T1Button(t1ui::t1Tr(context, QStringLiteral("رجوع"), QStringLiteral("Back")),
                                    [d = dialog.data()] { d->reject(); }, t1ui::T1ButtonVariant::outline,
                                    t1ui::T1ButtonSize::lg);
    back->setObjectName(QStringLiteral("void-card-back"));
    auto* voided = new t1ui::T1Button(
        t1ui::t1Tr(context, QStringLiteral("ألغيتها على الجهاز"), QStringLiteral("Voided on the terminal")),
        [d = dialog.data()] { d->accept(); }, t1ui::T1ButtonVariant::danger, t1ui::T1ButtonSize::lg);
    voided->setObjectName(QStringLiteral("void-card-ok"));
    dialog->setActions({back, voided});

    QCoro::Task<int> closing = openAndWait(dialog); // opens it at once
    const int result = co_await std::move(closing);
    if (dialog)
        dialog->deleteLater();
    // Without the till the reversal cannot be recorded: the tender stays.
    if (result != QDialog::Accepted || !till)
        co_return false;
    co_await till->voidCardTender(tender);
    co_return true;
}

} // namespace pos
