// Card payments: picking the terminal, charging it under the till's time
// limit, re-checking an unanswered charge, the approval code typed by hand,
// and the terminal-transaction records the back office reconciles.
#include "pos_controller/pos_controller.h"

#include "core/ids.h"
#include "core/pos_error.h"
#include "core/riyadh_time.h"
#include "core/spawn.h"
#include "device/pos_api.h"
#include "hardware/display_hub.h"
#include "hardware/display_payment_terminal.h"
#include "hardware/manual_terminal.h"
#include "store/pos_store.h"

#include "t1_api/t1_api_exception.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QUrl>

namespace pos {

namespace {

// Carries a card payment from request to a settled result. chargeCard records the charge as
// pending, lets runTerminal talk to the terminal as a detached task and waits for its answer or
// the time limit. A charge left open is settled later by onLateCardAnswer, recheckCard or
// confirmCardManually. The steps share one localId, and recordTxn reports each state to the back
// office, or queues it in the outbox. Approved money that has no sale waits in
// m_lateCardApprovals. The controller can be destroyed during a co_await, so a QPointer is tested
// before members are used again.
Q_LOGGING_CATEGORY(lcCard, "t1.pos.card")

const QString kTimeoutAr = QStringLiteral("جهاز الدفع ما رد في الوقت. لا تعيد الخصم: تحقق أولًا هل نجحت العملية.");
const QString kTimeoutEn =
    QStringLiteral("The terminal did not answer in time. Do not charge again: check first whether it went through.");
// Used by recheckCard when the back office says declined, cancelled or reversed, and as the
// fallback when the terminal declines without a text of its own.
const QString kDeclinedAr = QStringLiteral("العملية ما تمت على جهاز الدفع — ما فيه خصم ولا فاتورة.");
const QString kDeclinedEn = QStringLiteral("The charge did not go through — no money taken, no invoice.");
const QString kUnknownAr = QStringLiteral("ما زالت النتيجة غير معروفة. شوف إيصال جهاز الدفع: إذا نجحت اكتب رقمها يدويًا، وإلا اترك "
                                          "العملية — تظهر في «مطابقة أجهزة الدفع» للمدير.");
const QString kUnknownEn = QStringLiteral("Still unknown. Check the terminal slip: if it went through type its reference manually, "
                                          "otherwise leave it — it shows in «Terminal reconciliation» for the manager.");

// Null gives a null QString, a string comes out without its quotes, and other values give their
// JSON text, so the number 1042 becomes "1042".
QString jsonText(const Json& value)
{
    if (value.is_null())
        return QString();
    return value.is_string() ? qstr(value.get<std::string>()) : qstr(value.dump());
}

// A tender carries no provider when the charge was manual. keepCardTender and voidCardTender rely
// on this and put "manual" back when the provider is missing.
std::optional<QString> nonManual(const std::optional<QString>& provider)
{
    if (!provider || *provider == QLatin1String("manual"))
        return std::nullopt;
    return provider;
}

// Only the names in this list go into a transaction record; another vendor name is sent as
// "other". The charge itself keeps the real name.
QString wireProvider(const QString& provider)
{
    static const QStringList known{QStringLiteral("geidea"),  QStringLiteral("neoleap"), QStringLiteral("hala"),
                                   QStringLiteral("nearpay"), QStringLiteral("softpos"), QStringLiteral("manual")};
    return known.contains(provider) ? provider : QStringLiteral("other");
}

// One charge in flight: the till's wait ends at the terminal's answer or at
// the time limit, whichever comes first; the terminal's call runs on.
struct CardWait {
    // Ended once per charge: by runTerminal if the answer comes first, otherwise by the timer in
    // chargeCard.
    SingleFlight flight;
    // Stays empty when the terminal throws, which chargeCard counts as no answer once the limit
    // has passed.
    std::optional<TerminalResult> result;
    std::exception_ptr error;
    // Set by the timer before it ends the flight. It tells runTerminal that nobody is waiting any
    // more and the result must go to the late handler.
    bool gaveUp = false;
};

using LateAnswer = std::function<void(const TerminalResult&)>;

// Takes its arguments by value so that the terminal and the wait state live in this coroutine
// until the terminal answers, even long after chargeCard has returned.
QCoro::Task<void> runTerminal(std::shared_ptr<PaymentTerminal> terminal, QString amount, QString method, QString id,
                              std::shared_ptr<CardWait> wait, LateAnswer late)
{
    try {
        TerminalResult result = co_await terminal->charge(amount, method, id);
        wait->result = result;
    } catch (...) {
        // Kept rather than thrown, because this task is detached; chargeCard rethrows it to the
        // caller if the till was still waiting.
        wait->error = std::current_exception();
    }
    // The result or error is stored before the flight ends, since chargeCard reads both as soon as
    // it resumes.
    if (!wait->gaveUp) {
        wait->flight.end();
        co_return;
    }
    if (wait->result && late)
        late(*wait->result);
}

// terminalTxnId ties the tender to its transaction record; voidCardTender and keepCardTender can
// do nothing with a tender that lacks it.
Tender tenderOf(const TerminalCharge& charge, const std::optional<QString>& reference, const std::optional<QString>& provider)
{
    Tender tender;
    tender.method = charge.method;
    tender.amount = charge.amount;
    tender.terminalRef = reference;
    tender.provider = nonManual(provider);
    tender.terminalTxnId = charge.localId;
    return tender;
}

} // namespace

// Walks paymentTerminal.terminalId in the device settings; a missing level or a value that is not
// a string gives nullopt. recordTxn uses it when the result names no terminal.
std::optional<QString> PosController::terminalId() const
{
    const Json settings = deviceSettings();
    const auto terminal = settings.find("paymentTerminal");
    if (terminal == settings.end() || !terminal->is_object())
        return std::nullopt;
    const auto id = terminal->find("terminalId");
    if (id == terminal->end() || !id->is_string())
        return std::nullopt;
    return jsonText(*id);
}

// A terminal on the customer display wins over the configured vendor. The prompt is used only for
// manual entry, and another vendor gets UnconfiguredTerminal.
std::shared_ptr<PaymentTerminal> PosController::terminalFor(ManualTerminal::AskCode prompt)
{
    if (std::unique_ptr<PaymentTerminal> display = displayTerminal())
        return std::shared_ptr<PaymentTerminal>(std::move(display));
    if (m_terminal == TerminalVendor::manual)
        return std::make_shared<ManualTerminal>(std::move(prompt));
    return std::make_shared<UnconfiguredTerminal>(m_terminal);
}

// Returns an approved charge with its tender, a refused one with the terminal's messages, or a
// timeout without a tender. It throws pos.card_busy while another charge runs, and passes on an
// exception the terminal raised within the limit.
QCoro::Task<TerminalCharge> PosController::chargeCard(std::shared_ptr<PaymentTerminal> terminal, Dec amount, QString method)
{
    if (m_cardBusy) {
        throw PosError(QStringLiteral("pos.card_busy"),
                       QStringLiteral("فيه دفع بالبطاقة ينتظر رد جهاز الدفع. انتظر نتيجته قبل أي خصم ثاني."),
                       QStringLiteral("A card charge is waiting for the terminal. Wait for its result before charging again."));
    }
    // Set with no co_await after the check above, so a second call on the same thread cannot slip
    // in between.
    m_cardBusy = true;
    QPointer<PosController> alive(this);
    // Clears the flag on each way out, early returns and exceptions included. It goes through the
    // QPointer because this coroutine may finish after the controller is gone.
    struct Busy {
        QPointer<PosController> controller;
        ~Busy()
        {
            if (controller)
                controller->m_cardBusy = false;
        }
    } busy{alive};

    TerminalCharge charge;
    // The id exists before the terminal is asked, so the pending record, a late answer and a
    // re-check all name the same charge.
    charge.localId = QStringLiteral("TT-") + uuidV4();
    charge.amount = amount;
    charge.method = method;
    charge.provider = terminalVendorName(terminal->vendor());
    // Recorded before any money is requested, so with a cashier signed in the charge is already
    // reported or queued if the till stops midway.
    co_await recordTxn(charge.localId, charge.provider, amount, QStringLiteral("pending"));
    if (!alive)
        co_return charge;

    // Shared by this coroutine, the timer and runTerminal, because whichever loses the race still
    // looks at it afterwards. The flight begins before either of the others can end it.
    auto wait = std::make_shared<CardWait>();
    wait->flight.begin();
    // A copy for the late handlers, which may run after this coroutine and its own charge are
    // gone.
    const TerminalCharge pending = charge;
    LateAnswer late = [alive, pending](const TerminalResult& result) {
        if (alive)
            alive->onLateCardAnswer(pending, result);
    };
    // One charge at a time, so one timer, fired once; the next charge
    // starts it afresh.
    m_cardTimer->start(int(m_cardTimeLimit.count()), [this, wait] {
        m_cardTimer->stop();
        // The answer won the race. Setting gaveUp now would make the code below discard a valid
        // result as no answer.
        if (!wait->flight.running())
            return;
        // Must be set before end(), as ending the flight lets chargeCard go on and read it.
        wait->gaveUp = true;
        wait->flight.end();
    });
    // Not a background task of the controller: a terminal that never answers
    // must not hold up settle() or shutdown.
    pos::spawn(runTerminal(terminal, amount.toFixed(2), method, charge.localId, wait, std::move(late)),
               QStringLiteral("card terminal"));
    co_await wait->flight.wait();
    if (!alive)
        co_return charge;
    m_cardTimer->stop();
    if (wait->error && !wait->gaveUp)
        std::rethrow_exception(wait->error);

    const bool displayTerminal = dynamic_cast<DisplayPaymentTerminal*>(terminal.get()) != nullptr;
    // Silence until the limit, a missing result, and a terminal that itself reports timeout or
    // unknown are treated alike: the card may have been charged. A terminal that says "unknown"
    // after three seconds therefore takes this path too.
    const bool noAnswer = wait->gaveUp || !wait->result || wait->result->outcome == TerminalOutcome::timeout
                          || wait->result->outcome == TerminalOutcome::unknown;
    if (noAnswer) {
        if (displayTerminal) {
            // Withdraw the request, and keep listening: a display that took
            // the card after all reports it late, and that money must reach
            // the cashier.
            showPayOnDisplay(std::nullopt);
            // Held through a shared pointer so the handler can disconnect itself; the connection
            // does not exist yet when the lambda is built.
            auto connection = std::make_shared<QMetaObject::Connection>();
            const std::string id = utf8(charge.localId);
            *connection = connect(m_hub.get(), &DisplayHub::received, this, [this, connection, id, pending](const Json& frame) {
                // Frames of another type or for another charge are ignored and leave the listener
                // connected.
                const auto t = frame.find("t");
                const auto frameId = frame.find("id");
                if (t == frame.end() || !t->is_string() || t->get<std::string>() != "pay_result" || frameId == frame.end()
                    || !frameId->is_string() || frameId->get<std::string>() != id)
                    return;
                disconnect(*connection);
                onLateCardAnswer(pending, DisplayPaymentTerminal::resultOf(frame));
            });
        }
        co_await recordTxn(charge.localId, charge.provider, amount, QStringLiteral("timeout"),
                           QStringLiteral("no answer from the terminal"));
        if (!alive)
            co_return charge;
        // No tender is attached on this path, so the charge cannot be put on a sale until
        // recheckCard or confirmCardManually supplies one.
        charge.outcome = TerminalOutcome::timeout;
        charge.messageAr = kTimeoutAr;
        charge.messageEn = kTimeoutEn;
        notify();
        co_return charge;
    }

    // Dereferencing is valid here because noAnswer covers the empty result.
    const TerminalResult result = *wait->result;
    const bool approved = result.outcome == TerminalOutcome::approved;
    // The record gets the terminal's English message, or the outcome's name when it sent none; an
    // approval carries no error.
    std::optional<QString> error;
    if (!approved)
        error = result.messageEn ? *result.messageEn : terminalOutcomeName(result.outcome);
    co_await recordTxn(charge.localId, charge.provider, amount, result.txnStatus(), error, result);
    if (!alive)
        co_return charge;
    charge.outcome = result.outcome;
    if (approved)
        charge.tender = tenderOf(charge, result.reference, result.provider);
    charge.messageAr = result.messageAr;
    charge.messageEn = result.messageEn;
    notify();
    co_return charge;
}

// Reached from runTerminal after the limit and from the display listener in chargeCard. Both can
// deliver the same answer, so the first definite one counts and later ones are ignored.
void PosController::onLateCardAnswer(const TerminalCharge& charge, const TerminalResult& result)
{
    // Nothing new: the terminal gave up too.
    if (result.outcome == TerminalOutcome::timeout || result.outcome == TerminalOutcome::unknown)
        return;
    if (m_lateAnswered.contains(charge.localId))
        return;
    // Marked only after the test for an empty outcome, so a late "unknown" does not block a real
    // approval that follows it.
    m_lateAnswered.insert(charge.localId);
    // The back office heard "timeout" for this charge; tell it what really
    // happened so reconciliation and the re-check see it.
    spawn(recordTxn(charge.localId, charge.provider, charge.amount, result.txnStatus(),
                    result.outcome == TerminalOutcome::approved ? std::nullopt
                                                                : std::optional<QString>(QStringLiteral("late answer of the terminal")),
                    result),
          QStringLiteral("late card answer"));
    // Only an approval needs the cashier, since money was taken. A late refusal is just recorded.
    if (result.outcome == TerminalOutcome::approved) {
        qCWarning(lcCard).noquote() << "card approval arrived after the till gave up:" << charge.localId;
        m_lateCardApprovals.append(LateCardApproval{charge, result, now()});
    }
    notify();
}

// Drops a late approval once it has been dealt with, as recheckCard does when it turns one into a
// tender. An id that is not listed changes nothing and sends no notification.
void PosController::resolveLateCardApproval(const QString& localId)
{
    for (qsizetype i = 0; i < m_lateCardApprovals.size(); ++i) {
        if (m_lateCardApprovals[i].charge.localId == localId) {
            m_lateCardApprovals.removeAt(i);
            notify();
            return;
        }
    }
}

// Puts an approved tender that lost its sale back on the late approvals list, so that recheckCard
// can find it there. A tender without a terminal transaction is left alone.
void PosController::keepCardTender(const Tender& tender)
{
    if (!tender.terminalTxnId)
        return;
    const QString localId = *tender.terminalTxnId;
    for (const LateCardApproval& late : m_lateCardApprovals) {
        if (late.charge.localId == localId)
            return;
    }
    // From here on onLateCardAnswer ignores this charge, so a slow answer from the terminal cannot
    // list the same money twice.
    m_lateAnswered.insert(localId);
    TerminalCharge charge;
    charge.localId = localId;
    charge.outcome = TerminalOutcome::approved;
    charge.amount = tender.amount;
    charge.method = tender.method;
    charge.provider = tender.provider.value_or(QStringLiteral("manual"));
    TerminalResult result;
    result.outcome = TerminalOutcome::approved;
    result.reference = tender.terminalRef;
    result.provider = tender.provider;
    qCWarning(lcCard).noquote() << "card payment left without its sale, kept for the cashier:" << localId;
    m_lateCardApprovals.append(LateCardApproval{charge, result, now()});
    notify();
}

// Asks three sources in order: the late approvals held here, the back office, then the terminal.
// The first definite answer wins; without one the outcome is timeout again and the cashier is told
// to look at the slip.
QCoro::Task<TerminalCharge> PosController::recheckCard(TerminalCharge charge, std::shared_ptr<PaymentTerminal> terminal)
{
    TerminalCharge out = charge;
    // Clears what an earlier attempt left behind, so an old tender or message cannot go out with
    // the new outcome.
    out.tender.reset();
    out.invoicedAs.reset();
    out.messageAr.reset();
    out.messageEn.reset();
    QPointer<PosController> alive(this);

    // An approval that came late is already known here, online or not.
    for (const LateCardApproval& late : m_lateCardApprovals) {
        if (late.charge.localId != charge.localId)
            continue;
        out.outcome = TerminalOutcome::approved;
        // The tender is built before the entry is removed, because late refers into that list. The
        // return right after the removal also ends the loop over the changed list.
        out.tender = tenderOf(charge, late.result.reference, late.result.provider);
        resolveLateCardApproval(charge.localId);
        co_return out;
    }

    if (m_online && m_session) {
        try {
            // Encoding keeps the id a single path segment.
            const QString path = QStringLiteral("/v1/pos/terminal-txns/by-local/")
                                 + QString::fromLatin1(QUrl::toPercentEncoding(charge.localId));
            const Json reply = co_await callMap(QByteArrayLiteral("GET"), path, m_session->token);
            if (!alive)
                co_return out;
            const auto document = reply.find("document");
            const auto payment = reply.find("payment");
            // Already tied to an invoice: the outcome is approved but there is no tender, and
            // invoicedAs is set instead, so the same money cannot pay for a second sale.
            if (document != reply.end() && document->is_object()) {
                const QString number = jsonText(document->value("number", Json()));
                out.outcome = TerminalOutcome::approved;
                out.invoicedAs = number;
                out.messageAr = QStringLiteral("العملية ناجحة ومربوطة بالفاتورة ") + number + QStringLiteral(" — ما تنصدر فاتورة ثانية.");
                out.messageEn = QStringLiteral("The charge went through and is tied to invoice ") + number
                                + QStringLiteral(" — no second invoice.");
                co_return out;
            }
            if (payment != reply.end() && payment->is_object()) {
                const QString number = jsonText(payment->value("number", Json()));
                out.outcome = TerminalOutcome::approved;
                out.invoicedAs = number;
                out.messageAr = QStringLiteral("العملية ناجحة ومربوطة بالإيصال ") + number
                                + QStringLiteral(" (بطاقة هدية أو شحن محفظة) — لا تستخدمها مرة ثانية.");
                out.messageEn = QStringLiteral("The charge went through and is tied to receipt ") + number
                                + QStringLiteral(" (gift card or wallet top-up) — do not use it again.");
                co_return out;
            }
            const QString status = jsonText(reply.value("status", Json()));
            // Approved and tied to nothing yet, so the caller gets a tender to use. The reference
            // stays empty when rrn is not a string.
            if (status == QLatin1String("approved")) {
                const auto rrn = reply.find("rrn");
                const std::optional<QString> reference =
                    rrn != reply.end() && rrn->is_string() ? std::optional<QString>(jsonText(*rrn)) : std::nullopt;
                out.outcome = TerminalOutcome::approved;
                out.tender = tenderOf(charge, reference, charge.provider);
                co_return out;
            }
            // Other statuses, such as "pending" or "timeout", settle nothing and fall through to
            // the terminal's own status below.
            if (status == QLatin1String("declined") || status == QLatin1String("cancelled") || status == QLatin1String("reversed")) {
                out.outcome = TerminalOutcome::declined;
                out.messageAr = kDeclinedAr;
                out.messageEn = kDeclinedEn;
                co_return out;
            }
        } catch (const t1api::T1ApiException& e) {
            // An API error does not end the re-check: an unreachable server marks the till
            // offline, and in either case the terminal is asked next.
            if (alive && e.code() == QLatin1String("network.unreachable"))
                markOffline(&e);
        }
        if (!alive)
            co_return out;
    }

    const std::optional<TerminalResult> result = co_await terminal->status(charge.localId);
    if (!alive)
        co_return out;
    if (result && result->outcome != TerminalOutcome::timeout && result->outcome != TerminalOutcome::unknown) {
        // The back office could not settle the charge, so it is sent what the terminal says.
        co_await recordTxn(charge.localId, charge.provider, charge.amount, result->txnStatus(), std::nullopt, *result);
        if (!alive)
            co_return out;
        if (result->outcome == TerminalOutcome::approved) {
            out.outcome = TerminalOutcome::approved;
            out.tender = tenderOf(charge, result->reference, result->provider);
        } else {
            // A definite outcome other than approved is reported as declined, with the terminal's
            // texts where it gave them.
            out.outcome = TerminalOutcome::declined;
            out.messageAr = result->messageAr.value_or(kDeclinedAr);
            out.messageEn = result->messageEn.value_or(kDeclinedEn);
        }
        co_return out;
    }
    out.outcome = TerminalOutcome::timeout;
    out.messageAr = kUnknownAr;
    out.messageEn = kUnknownEn;
    co_return out;
}

// Accepts the approval code from the slip as proof of payment. Fewer than four characters after
// trimming gives nullopt and records nothing: " 123 " is refused, "0042" is taken.
QCoro::Task<std::optional<Tender>> PosController::confirmCardManually(TerminalCharge charge, QString code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.size() < 4)
        co_return std::nullopt;
    TerminalResult result;
    result.outcome = TerminalOutcome::approved;
    // Stored as the reference, so recordTxn sends the typed code in the rrn field.
    result.reference = trimmed;
    co_await recordTxn(charge.localId, charge.provider, charge.amount, QStringLiteral("approved"), std::nullopt, result);
    std::optional<Tender> tender = tenderOf(charge, trimmed, charge.provider);
    co_return tender;
}

// Only reports the reversal to the back office; it does not contact the terminal, where the void
// has to be done.
QCoro::Task<void> PosController::voidCardTender(Tender tender)
{
    if (!tender.terminalTxnId)
        co_return;
    co_await recordTxn(*tender.terminalTxnId, tender.provider.value_or(QStringLiteral("manual")), tender.amount,
                       QStringLiteral("reversed"), QStringLiteral("removed before the sale (voided on the terminal)"));
}

// Posts the record when online, or stores it in the outbox when offline or when the failure may
// pass. Without a session it does nothing. Arguments are by value because the coroutine may be
// spawned and outlive its caller's data.
QCoro::Task<void> PosController::recordTxn(QString localId, QString provider, Dec amount, QString status,
                                           std::optional<QString> error, std::optional<TerminalResult> result)
{
    if (!m_session)
        co_return;
    // Copied because the cashier may change during the request; token and user id must both belong
    // to the one who started it.
    const CashierSession session = *m_session;
    Json record = Json::object();
    record["localId"] = utf8(localId);
    record["provider"] = utf8(wireProvider(provider));
    // Sent as text with two decimals, so 12.5 goes out as "12.50".
    record["amount"] = utf8(amount.toFixed(2));
    record["status"] = utf8(status);
    if (m_shift) {
        const Json ref = shiftRef(*m_shift);
        for (auto it = ref.begin(); it != ref.end(); ++it)
            record[it.key()] = it.value();
    }
    // The id the terminal reported goes before the one in the device settings.
    const std::optional<QString> terminal = result && result->terminalId ? result->terminalId : terminalId();
    if (terminal)
        record["terminalId"] = utf8(*terminal);
    if (result) {
        const std::pair<const char*, const std::optional<QString>*> fields[] = {
            {"rrn", &result->reference},         {"authCode", &result->authCode},   {"stan", &result->stan},
            {"cardScheme", &result->cardScheme}, {"cardLast4", &result->cardLast4},
        };
        for (const auto& [key, value] : fields) {
            if (*value)
                record[key] = utf8(**value);
        }
    }
    if (error)
        record["error"] = utf8(error->left(300));
    // Fixed before sending, so a record that waits in the outbox keeps the time of the event.
    record["occurredAt"] = utf8(riyadhIso(now()));

    QPointer<PosController> alive(this);
    if (m_online) {
        try {
            co_await call(QByteArrayLiteral("POST"), QStringLiteral("/v1/pos/terminal-txns"), session.token, record);
            co_return;
        } catch (const t1api::T1ApiException& e) {
            // Status decides between dropping and queueing: a 422 is logged and dropped, while
            // 408, 429 and 503 go to the outbox.
            const int code = e.status();
            // The back office already holds a final state for this transaction, so the record is
            // finished with and is not queued.
            if (e.code() == QLatin1String("pos.terminal_txn_final"))
                co_return;
            if (e.code() == QLatin1String("network.unreachable")) {
                if (alive)
                    markOffline(&e);
            } else if (code != 408 && code != 429 && code < 500) {
                // A final refusal: sending it again would be refused again.
                qCWarning(lcCard).noquote() << "terminal transaction record refused and dropped:" << e.code() << "status"
                                            << code << localId << status;
                co_return;
            }
            // Out of reach, busy or briefly broken: the outbox retries it.
        }
        // m_store belongs to the controller, so nothing may be queued once it is gone.
        if (!alive)
            co_return;
    }
    NewOutboxItem item;
    item.idem = uuidV4();
    item.kind = QStringLiteral("terminal_txn");
    item.label = QStringLiteral("جهاز الدفع ") + status;
    item.occurredAt = riyadhIso(now());
    item.payload = record;
    item.userId = session.userId;
    // Captures item by reference, which holds because this coroutine keeps item alive while it
    // awaits the transaction.
    auto body = [&item](PosStore& tx) -> QCoro::Task<void> {
        tx.enqueue(item);
        co_return;
    };
    co_await m_store.transaction(body);
    if (!alive)
        co_return;
    refreshCounts();
}

} // namespace pos
