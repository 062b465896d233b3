// Stored value kept by the back office: gift-card sales, wallet top-ups and
// the balances a payment may take from a gift card, a wallet or points.
#include "pos_controller/pos_controller.h"

#include "core/dec_json.h"
#include "core/payment_labels.h"
#include "core/pos_error.h"
#include "core/riyadh_time.h"
#include "device/pos_api.h"
#include "store/pos_store.h"

#include "t1_api/t1_api_exception.h"

#include <QPointer>

#include <limits>

namespace pos {

namespace {

QString jsonText(const Json& value)
{
    if (value.is_null())
        return QString();
    return value.is_string() ? qstr(value.get<std::string>()) : qstr(value.dump());
}

// Shared by this file for a lost connection and for a controller that went away during a wait, so
// callers see one error for both.
PosError storedOffline()
{
    return PosError(QStringLiteral("pos.stored_offline"),
                    QStringLiteral("بطاقة الهدية والمحفظة والنقاط تحتاج اتصال: الرصيد على الخادم وما نقدر نتحقق منه بدون إنترنت."),
                    QStringLiteral("Gift card, wallet and points need a connection: the balance is on the server and cannot be "
                                   "checked offline."));
}

// A tender as the device keeps it: a gift card's code is a bearer secret (it
// spends the card), so only its masked form and the back office's card
// reference are written down.
Json storedTender(const Tender& tender)
{
    // The payload is built in full first and its ref overwritten after, so the other tender fields
    // stay as they are. Other methods keep their ref unmasked.
    Json payload = tender.toPayload();
    if (tender.method == QLatin1String("gift_card") && tender.ref)
        payload["ref"] = utf8(maskGiftCode(*tender.ref));
    return payload;
}

// For answers that need no balance from the back office: the amount is zero, and both reason texts
// are set so the screen can say why.
StoredBalance notUsable(const QString& ar, const QString& en)
{
    StoredBalance balance;
    balance.amount = Dec::zero();
    balance.usable = false;
    balance.reasonAr = ar;
    balance.reasonEn = en;
    return balance;
}

} // namespace

// Makes sure the back office has received this device's waiting operations before stored value is
// touched, since its figures cannot include what is still in the outbox. Returns normally when
// ready and throws otherwise.
QCoro::Task<void> PosController::readyForStored(bool needCustomer)
{
    if (!m_online)
        throw storedOffline();
    if (needCustomer && !m_cart->customer())
        throw PosError::fromCode(QStringLiteral("wallet.customer_required"));
    QPointer<PosController> alive(this);
    // An empty outbox skips the sync, so the usual case costs no extra call.
    if (outboxCount(OutboxStatus::pending) > 0) {
        co_await syncNow(false);
        if (!alive)
            throw storedOffline();
    }
    // Tested a second time because the sync itself may have found the connection gone.
    if (!m_online)
        throw storedOffline();
    // Counted again after the sync, which can end with operations still waiting. One left over is
    // enough to refuse.
    if (refreshCounts()[OutboxStatus::pending] > 0) {
        throw PosError(QStringLiteral("pos.sync_first"), QStringLiteral("فيه عمليات بانتظار المزامنة. زامنها أولًا ثم أعد المحاولة."),
                       QStringLiteral("Some operations are waiting to sync. Sync them first, then retry."));
    }
}

// Common path of the calls in this file: supplies the session's token, turns API errors into
// PosError, and marks the till offline when the network fails. It does not sync first; prepaid()
// does that through readyForStored.
QCoro::Task<Json> PosController::stored(TokenCall request)
{
    if (!m_session)
        throw PosError::fromCode(QStringLiteral("auth.session_expired"));
    if (!m_online)
        throw storedOffline();
    // Copied before the wait, so the call keeps its token even if the session ends meanwhile.
    const QString token = m_session->token;
    QPointer<PosController> alive(this);
    try {
        Json reply = co_await request(token);
        co_return reply;
    } catch (const t1api::T1ApiException& e) {
        if (e.code() != QLatin1String("network.unreachable"))
            throw PosError::fromApi(e);
        // The error is reported to the caller either way; the members are touched only if the
        // controller still exists.
        if (alive) {
            markOffline(&e);
            notify();
        }
    }
    // Reached only after a network failure, since success has returned and other API errors have
    // been thrown.
    throw storedOffline();
}

// Builds the gift-card request and leaves checks, call, receipt and printing to prepaid().
QCoro::Task<PrepaidResult> PosController::sellGiftCards(GiftCardSale sale)
{
    const Json paymentPayload = [&sale] {
        Json p = sale.payment.toPayload();
        // The tender is sent without an amount. The card value goes in its own field, and the
        // receipt takes its total from the reply.
        p.erase("amount");
        return p;
    }();
    PosApi* api = &m_api;
    // A coroutine lambda keeps its captures in the closure object, not in the coroutine frame, so
    // the closure must live until the call ends. prepaid() and stored() hold it by value for that
    // time. Capturing sale by reference would tie it to this frame instead.
    PrepaidCall request = [api, sale, paymentPayload](QString token, Json ref) -> QCoro::Task<Json> {
        Json body = Json::object();
        // The key comes with the sale, so trying the same sale again sends the same key and lets
        // the back office recognise the repeat.
        body["idempotencyKey"] = utf8(sale.idempotencyKey);
        for (auto it = ref.begin(); it != ref.end(); ++it)
            body[it.key()] = it.value();
        // Set after the shift fields are merged in, so it would win over a field of the same name
        // there. The amount goes as text with two decimals, 50 as "50.00".
        body["value"] = utf8(sale.value.toFixed(2));
        if (!sale.recipientName.trimmed().isEmpty())
            body["recipientName"] = utf8(sale.recipientName.trimmed());
        if (sale.customer)
            body["customerId"] = utf8(sale.customer->id);
        body["payment"] = paymentPayload;
        Json reply = co_await api->sellGiftCards(body, token);
        co_return reply;
    };
    PrepaidResult result = co_await prepaid(QStringLiteral("gift_card_sale"), sale.payment, sale.customer, std::move(request));
    co_return result;
}

// Same flow as sellGiftCards, but the customer is required here, and the amount is the top-up
// itself, not the value of a card.
QCoro::Task<PrepaidResult> PosController::topupWallet(WalletTopup topup)
{
    Json paymentPayload = topup.payment.toPayload();
    paymentPayload.erase("amount");
    PosApi* api = &m_api;
    PrepaidCall request = [api, topup, paymentPayload](QString token, Json ref) -> QCoro::Task<Json> {
        Json body = Json::object();
        body["idempotencyKey"] = utf8(topup.idempotencyKey);
        for (auto it = ref.begin(); it != ref.end(); ++it)
            body[it.key()] = it.value();
        body["customerId"] = utf8(topup.customer.id);
        body["amount"] = utf8(topup.amount.toFixed(2));
        body["payment"] = paymentPayload;
        Json reply = co_await api->topupWallet(body, token);
        co_return reply;
    };
    const std::optional<Customer> customer = topup.customer;
    PrepaidResult result = co_await prepaid(QStringLiteral("wallet_topup"), topup.payment, customer, std::move(request));
    co_return result;
}

// Shared course of both sales: check session, shift, permission and amount, sync, call the back
// office, store the receipt, then print. The order matters: nothing is written locally before the
// back office has accepted the payment, and a printing fault comes after the receipt is stored.
QCoro::Task<PrepaidResult> PosController::prepaid(QString kind, Tender payment, std::optional<Customer> customer,
                                                  PrepaidCall request)
{
    const bool giftCards = kind == QLatin1String("gift_card_sale");
    if (!m_session)
        throw PosError::fromCode(QStringLiteral("auth.session_expired"));
    if (!m_shift || m_shift->status != QLatin1String("open"))
        throw PosError::fromCode(QStringLiteral("shift.not_found"));
    if (!m_session->can(QStringLiteral("pos.sell")))
        throw PosError::fromCode(QStringLiteral("perm.denied"));
    if (!payment.amount.isPositive())
        throw PosError::fromCode(giftCards ? QStringLiteral("gift_card.value_positive") : QStringLiteral("wallet.amount_positive"));
    ensureCanIssue();
    // Session and shift are copied because the sync and the call suspend, and either member may
    // change in that time. The receipt must name the cashier and shift the sale began with.
    const CashierSession session = *m_session;
    const LocalShift shift = *m_shift;
    QPointer<PosController> alive(this);
    co_await readyForStored(false);
    if (!alive)
        throw storedOffline();
    const Json ref = shiftRef(shift);
    // Binds the shift reference, so that stored(), which knows just about a token, can run a
    // request that needs both.
    TokenCall call = [request, ref](QString token) -> QCoro::Task<Json> {
        Json reply = co_await request(token, ref);
        co_return reply;
    };
    const Json reply = co_await stored(std::move(call));
    if (!alive)
        throw storedOffline();

    // Full codes are gathered apart from the lines. The lines hold the masked form, and they are
    // what gets stored.
    QStringList codes;
    Json lines = Json::array();
    if (giftCards) {
        for (const Json& card : reply.value("cards", Json::array())) {
            if (!card.is_object())
                continue;
            const auto code = card.find("code");
            if (code != card.end() && !code->is_null())
                codes.append(jsonText(*code));
            Json line = Json::object();
            line["nameAr"] = "بطاقة هدية";
            line["amount"] = utf8(jsonText(card.value("value", Json())));
            line["masked"] = utf8(jsonText(card.value("masked", Json())));
            // Kept as JSON, so a card without an expiry has null here, not an empty text.
            line["expiresAt"] = card.value("expiresAt", Json());
            lines.push_back(std::move(line));
        }
    } else {
        // A top-up has one line, and its amount is the reply's total.
        Json line = Json::object();
        line["nameAr"] = "شحن المحفظة";
        line["amount"] = utf8(jsonText(reply.value("total", Json())));
        lines.push_back(std::move(line));
    }
    const QString total = jsonText(reply.value("total", Json()));
    Json json = Json::object();
    json["prepaidKind"] = utf8(kind);
    json["cashier"] = utf8(session.name);
    json["customer"] = customer ? Json(utf8(customer->nameAr)) : Json();
    json["lines"] = std::move(lines);
    json["payable"] = utf8(total);
    json["vat"] = "0.00";
    // The stored copy of the tender has a gift card's code masked; the full code went to the back
    // office in the request.
    json["tenders"] = Json::array({storedTender(payment)});
    json["settled"] = Json::array({Json{{"method", utf8(payment.method)}, {"amount", utf8(total)}}});
    json["change"] = "0.00";
    json["balance"] = reply.value("balance", Json());
    json["receivedAt"] = reply.value("issuedAt", Json());

    LocalDoc doc;
    // The number is the back office's own, so it is known only after the reply, and the document
    // cannot be prepared earlier.
    doc.localNumber = jsonText(reply.value("receiptNumber", Json()));
    doc.kind = QStringLiteral("prepaid");
    doc.shiftLocalId = shift.localId;
    doc.createdAt = riyadhIso(now());
    doc.json = json;
    doc.documentId = jsonText(reply.value("paymentId", Json()));
    // The back office numbers these receipts: the same payment told again
    // is the same receipt, anything else under a known number is refused.
    const std::optional<LocalDoc> known = m_store.doc(doc.localNumber);
    // Kind and payment id must both match for an update. A retry that returns the same payment
    // refreshes its receipt; a different payment under the same number goes to putDoc, which
    // refuses it.
    if (known && known->kind == doc.kind && known->documentId == doc.documentId)
        m_store.updateDoc(doc);
    else
        m_store.putDoc(doc);
    // Copied after doc.json was set, so the codes added below reach the paper and the caller but
    // not the stored document.
    Json printed = json;
    Json codeList = Json::array();
    for (const QString& code : codes)
        codeList.push_back(utf8(code));
    printed["codes"] = std::move(codeList);
    afterWrite();

    PrepaidResult result;
    result.doc = doc;
    result.printed = printed;
    result.codes = codes;
    const bool cash = payment.method == QLatin1String("cash");
    // The drawer opens for cash, and only if the printer settings ask for it.
    const bool kick = cash && m_printer.openDrawer;
    if (m_printer.kind == PrinterKind::none) {
        // No printer: nothing printed, and no drawer to open through it.
    } else if (!m_printReceipt) {
        // Without a receipt the drawer is opened by a task of its own, so the result does not wait
        // for it. The pointer is passed as a parameter because parameters are copied into the
        // coroutine frame, while a capture would die with this temporary lambda.
        if (kick)
            spawn([](QPointer<PosController> c) -> QCoro::Task<void> {
                if (!c)
                    co_return;
                // A drawer that fails to open is passed over: the sale is already recorded and
                // must not look failed.
                try {
                    co_await c->openDrawer();
                } catch (const PrinterException&) {
                }
            }(alive), QStringLiteral("drawer kick"));
    } else {
        LocalDoc copy = doc;
        copy.json = printed;
        ReceiptPrintOptions options;
        // With a receipt, the drawer opening goes along with the print job, so no separate call is
        // made.
        options.openDrawer = kick;
        try {
            co_await m_printReceipt(copy, options);
        } catch (const PrinterException& e) {
            // Returned, not thrown: the payment is taken and stored, and the caller still needs
            // the codes and the document to print again.
            result.printError = e;
        }
    }
    co_return result;
}

// Looks the card up by its trimmed code. Whether it may be used is the back office's word, and the
// status below picks just the reason text.
QCoro::Task<StoredBalance> PosController::giftCardBalance(QString code)
{
    PosApi* api = &m_api;
    const QString trimmed = code.trimmed();
    TokenCall call = [api, trimmed](QString token) -> QCoro::Task<Json> {
        Json reply = co_await api->giftCardLookup(trimmed, token);
        co_return reply;
    };
    const Json reply = co_await stored(std::move(call));
    StoredBalance balance;
    balance.amount = decFromJson(reply.value("balance", Json()));
    const auto usable = reply.find("usable");
    // An absent or non-boolean flag counts as not usable.
    balance.usable = usable != reply.end() && usable->is_boolean() && usable->get<bool>();
    const auto masked = reply.find("masked");
    if (masked != reply.end() && masked->is_string())
        balance.label = jsonText(*masked);
    const QString status = jsonText(reply.value("status", Json()));
    // Expired and blocked are tested before the general case, so such a card with nothing on it is
    // called expired or blocked, not empty.
    if (status == QLatin1String("expired")) {
        balance.reasonAr = QStringLiteral("البطاقة منتهية الصلاحية");
        balance.reasonEn = QStringLiteral("The card has expired");
    } else if (status == QLatin1String("blocked")) {
        balance.reasonAr = QStringLiteral("البطاقة موقوفة");
        balance.reasonEn = QStringLiteral("The card is blocked");
    } else if (!balance.usable) {
        balance.reasonAr = QStringLiteral("ما فيها رصيد");
        balance.reasonEn = QStringLiteral("No balance left");
    }
    co_return balance;
}

// Unlike for a gift card, usability is worked out here: the wallet must be active and hold more
// than zero.
QCoro::Task<StoredBalance> PosController::walletBalance(Customer customer)
{
    PosApi* api = &m_api;
    const QString id = customer.id;
    TokenCall call = [api, id](QString token) -> QCoro::Task<Json> {
        Json reply = co_await api->wallet(id, token);
        co_return reply;
    };
    const Json reply = co_await stored(std::move(call));
    const auto wallet = reply.find("wallet");
    const bool hasWallet = wallet != reply.end() && wallet->is_object();
    // A customer without a wallet counts as active with a zero balance, so the reason given is "No
    // balance", not "blocked".
    const bool active = !hasWallet || jsonText(wallet->value("status", Json())) == QLatin1String("active");
    StoredBalance balance;
    balance.amount = hasWallet ? decFromJson(wallet->value("balance", Json())) : Dec::zero();
    balance.usable = active && balance.amount.isPositive();
    if (!active) {
        balance.reasonAr = QStringLiteral("المحفظة موقوفة");
        balance.reasonEn = QStringLiteral("The wallet is blocked");
    } else if (!balance.amount.isPositive()) {
        balance.reasonAr = QStringLiteral("ما فيها رصيد");
        balance.reasonEn = QStringLiteral("No balance");
    }
    co_return balance;
}

// The loyalty account is found by mobile number, so a customer without one is answered at once,
// with no call and even when offline.
QCoro::Task<StoredBalance> PosController::pointsBalance(Customer customer)
{
    if (!customer.phone || customer.phone->isEmpty()) {
        co_return notUsable(QStringLiteral("العميل بدون جوال — ما له حساب ولاء"),
                            QStringLiteral("No mobile number — no loyalty account"));
    }
    PosApi* api = &m_api;
    const QString phone = *customer.phone;
    TokenCall call = [api, phone](QString token) -> QCoro::Task<Json> {
        Json reply = co_await api->loyaltyLookup(phone, token);
        co_return reply;
    };
    Json reply;
    try {
        reply = co_await stored(std::move(call));
    } catch (const PosError& e) {
        // Not being a member is an ordinary answer, not a failure. It becomes a null reply,
        // handled below; every other error goes on to the caller.
        if (e.code() != QLatin1String("loyalty.member_not_found"))
            throw;
        reply = nullptr;
    }
    if (reply.is_null())
        co_return notUsable(QStringLiteral("العميل غير مسجّل في برنامج الولاء"), QStringLiteral("Not a loyalty member"));
    // Both the account and the programme count: the account must say "active", while the programme
    // only must not say "paused", so a reply without programStatus passes.
    const bool active = jsonText(reply.value("status", Json())) == QLatin1String("active")
                        && jsonText(reply.value("programStatus", Json())) != QLatin1String("paused");
    StoredBalance balance;
    balance.amount = decFromJson(reply.value("value", Json()));
    // The number of points is optional and is left unset when absent or not a number; the money
    // value decides usability.
    if (const auto available = reply.find("available"); available != reply.end() && available->is_number()) {
        try {
            // A fraction is cut off, not rounded up, so 120.9 points show as 120. The field is
            // known to be a number here, so the result can be read directly.
            balance.available = int(*replyWholeNumber(reply, "available", std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max(), QStringLiteral("loyalty reply"),
                                                      Fraction::truncate));
        } catch (const t1api::T1ApiException& e) {
            // This read happens outside stored(), so its API error has to be turned into a
            // PosError here.
            throw PosError::fromApi(e);
        }
    }
    const auto member = reply.find("memberNo");
    if (member != reply.end() && !member->is_null())
        balance.label = jsonText(*member);
    balance.usable = active && balance.amount.isPositive();
    // The pause is named first: a paused account without points is told it is paused, since more
    // points would not make it usable.
    if (!active) {
        balance.reasonAr = QStringLiteral("حساب الولاء موقوف");
        balance.reasonEn = QStringLiteral("The loyalty account is paused");
    } else if (!balance.amount.isPositive()) {
        balance.reasonAr = QStringLiteral("ما عنده نقاط");
        balance.reasonEn = QStringLiteral("No points");
    }
    co_return balance;
}

} // namespace pos
