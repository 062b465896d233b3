/*
 * Takes a card payment through the customer display: the request is shown by m_show, and the
 * answer comes back as a "pay_result" frame from the hub. charge waits for the first of four
 * events: a matching reply, the time limit, the hub stopping or the hub being destroyed. It then
 * withdraws the request and turns the end into a TerminalResult. resultOf and replyOf translate
 * between that result and the frame, so both ends of the link use the same words.
 */
#include "hardware/display_payment_terminal.h"

#include "core/latch.h"
#include "hardware/display_hub.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>

namespace pos {

namespace {

// The member's text form: a text as it is, a number or flag as JSON text.
std::optional<QString> textMember(const Json& frame, const char* key)
{
    // Missing, null and empty all count as not given. A number such as 42 becomes "42".
    auto it = frame.find(key);
    if (it == frame.end() || it->is_null())
        return std::nullopt;
    QString text = it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

DisplayPaymentTerminal::DisplayPaymentTerminal(Show show, DisplayHub* hub, std::chrono::milliseconds limit)
    : m_show(std::move(show))
    , m_hub(hub)
    , m_limit(limit)
{
}

TerminalResult DisplayPaymentTerminal::resultOf(const Json& frame)
{
    TerminalResult result;
    // A missing or unfamiliar outcome is read as cancelled, so only the exact word "approved"
    // counts as a payment.
    const QString outcome = textMember(frame, "outcome").value_or(QString());
    if (outcome == u"approved")
        result.outcome = TerminalOutcome::approved;
    else if (outcome == u"declined")
        result.outcome = TerminalOutcome::declined;
    else if (outcome == u"unavailable")
        result.outcome = TerminalOutcome::unavailable;
    else
        result.outcome = TerminalOutcome::cancelled;
    result.reference = textMember(frame, "reference");
    result.provider = textMember(frame, "provider");
    result.messageAr = textMember(frame, "messageAr");
    result.messageEn = textMember(frame, "messageEn");
    return result;
}

// Writes the frame that resultOf reads. Members without a value are left out rather than sent as
// null.
Json DisplayPaymentTerminal::replyOf(const QString& id, const TerminalResult& result)
{
    Json out = Json::object();
    out["t"] = "pay_result";
    out["id"] = utf8(id);
    switch (result.outcome) {
    case TerminalOutcome::approved: out["outcome"] = "approved"; break;
    case TerminalOutcome::declined: out["outcome"] = "declined"; break;
    case TerminalOutcome::unavailable: out["outcome"] = "unavailable"; break;
    default: out["outcome"] = "cancelled"; break;
    }
    if (result.reference)
        out["reference"] = utf8(*result.reference);
    if (result.provider)
        out["provider"] = utf8(*result.provider);
    if (result.messageAr)
        out["messageAr"] = utf8(*result.messageAr);
    if (result.messageEn)
        out["messageEn"] = utf8(*result.messageEn);
    return out;
}

QCoro::Task<TerminalResult> DisplayPaymentTerminal::charge(QString amount, QString method, QString transactionId)
{
    enum class End { none, reply, limit, lost };
    struct Wait {
        End end = End::none;
        Json reply;
    };
    // Shared, because each connected handler holds its own copy of finish and writes to the same
    // Wait.
    auto wait = std::make_shared<Wait>();
    Latch done;
    // Owns the connections below. Declared after the latch, it is destroyed before it, so no
    // handler can reach a latch that is gone.
    QObject listener;
    // The first end wins. If the hub stops just after a reply came in, the reply stands and the
    // later call does nothing.
    auto finish = [wait, &done](End end, Json reply = {}) {
        if (wait->end != End::none)
            return;
        wait->end = end;
        wait->reply = std::move(reply);
        done.release();
    };

    if (!m_hub || !m_hub->running()) {
        // Without a running hub the charge ends here: the request is never shown, and the result
        // is the disconnected one below.
        finish(End::lost);
    } else {
        const std::string id = utf8(transactionId);
        // Connected before the request is shown, so even an immediate answer is heard.
        QObject::connect(m_hub.data(), &DisplayHub::received, &listener, [finish, id](const Json& frame) {
            auto t = frame.find("t");
            auto frameId = frame.find("id");
            if (t == frame.end() || !t->is_string() || t->get<std::string>() != "pay_result")
                return;
            // An answer to another transaction is passed over and the wait goes on.
            if (frameId == frame.end() || !frameId->is_string() || frameId->get<std::string>() != id)
                return;
            finish(End::reply, frame);
        });
        QObject::connect(m_hub.data(), &DisplayHub::stopped, &listener, [finish] { finish(End::lost); });
        QObject::connect(m_hub.data(), &QObject::destroyed, &listener, [finish] { finish(End::lost); });
    }
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &listener, [finish] { finish(End::limit); });
    // The limit covers the showing of the request as well as the wait for the customer.
    limit.start(m_limit);

    if (wait->end == End::none) {
        Json request = Json::object();
        request["id"] = utf8(transactionId);
        request["amount"] = utf8(amount);
        request["method"] = utf8(method);
        try {
            m_show(request);
        } catch (...) {
            // A request that may be half shown is withdrawn before the error goes on to the
            // caller.
            m_show(std::nullopt);
            throw;
        }
    }
    co_await qCoro(&done, &Latch::released);
    limit.stop();
    // The pay request leaves the display whatever happened.
    m_show(std::nullopt);

    TerminalResult result;
    switch (wait->end) {
    case End::reply:
        co_return resultOf(wait->reply);
    case End::limit:
        // Unknown rather than declined: the card may have been charged without the answer getting
        // through. A reply that comes after this is not heard here, as the listener goes with the
        // call.
        result.outcome = TerminalOutcome::unknown;
        result.messageAr = QStringLiteral("ما وصل رد من شاشة العميل. تأكد من الدفع على جهازها ثم أعد المحاولة، أو أدخل رقم الموافقة.");
        result.messageEn = QStringLiteral("No answer from the customer display. Check its terminal, then retry or key the approval code.");
        co_return result;
    case End::lost:
    // Grouped with lost so that an end without a recorded reason is not taken for a decision on
    // the payment.
    case End::none:
        break;
    }
    result.outcome = TerminalOutcome::unknown;
    result.messageAr = QStringLiteral("انقطع الاتصال بشاشة العميل.");
    result.messageEn = QStringLiteral("The customer display disconnected.");
    co_return result;
}

// Has no answer for any transaction, since what charge learns lives only as long as the call.
QCoro::Task<std::optional<TerminalResult>> DisplayPaymentTerminal::status(QString)
{
    co_return std::nullopt;
}

} // namespace pos
