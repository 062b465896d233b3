// The paths of the cashier's work around a sale: counter products, stock in
// other branches, receipt links, quotes, shifts and their X/Z reports,
// attendance punches, terminal transactions and stored value.
#include "fake_back_office/fake_back_office.h"

#include <QDateTime>

namespace pos::test {

namespace {

// JSON strings here are std::string in UTF-8, so Qt text passes through this before it goes into a
// reply or a record.
std::string s(const QString& text)
{
    return text.toStdString();
}

// Reads a JSON value as text whatever its type, so an id or amount sent as 12.5 reads the same as
// one sent as "12.5". Null gives an empty string, which is why callers pass Json() as the default
// for a missing key and then need no separate check for it.
QString textOf(const Json& value)
{
    if (value.is_null())
        return QString();
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

// Money in halalas, so the report's sums are exact.
qint64 cents(const Json& value)
{
    const QString text = textOf(value).trimmed();
    if (text.isEmpty())
        return 0;
    // The sign is taken off before the split because the whole part of "-0.50" is zero and would
    // lose it. That text gives whole 0 and fraction 50, so -50.
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString digits = negative ? text.mid(1) : text;
    const QStringList parts = digits.split(QLatin1Char('.'));
    qint64 whole = parts.value(0).toLongLong();
    // The fraction is cut or padded to two digits: "12.5" becomes 12 and "50", so 1250, while
    // "12.349" becomes 1234 without rounding. A missing fraction pads to "00", and text that is
    // not a number counts as 0.
    QString fraction = parts.value(1).left(2);
    while (fraction.size() < 2)
        fraction.append(QLatin1Char('0'));
    const qint64 out = whole * 100 + fraction.toLongLong();
    return negative ? -out : out;
}

// The reverse of cents(): 1205 gives "12.05" and -5 gives "-0.05". The sign is written separately
// because the whole part of a small negative amount is 0, and the remainder is padded to two
// digits so that 5 does not read as 50.
std::string money(qint64 c)
{
    const bool negative = c < 0;
    const qint64 a = negative ? -c : c;
    return s(QStringLiteral("%1%2.%3").arg(negative ? QStringLiteral("-") : QString()).arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0')));
}

// Returns a 401 reply to send back, or nothing when the caller may go on. The device is checked
// before the staff token, so a request that lacks both is told "device.invalid". Handlers call it
// first, so a refused request leaves no record and moves no counter.
std::optional<FakeReply> refuseCaller(FakeBackOfficeState& state, const FakeRequest& request)
{
    if (!state.deviceByToken(QString::fromUtf8(request.header("x-t1-device").value_or(QByteArray()))))
        return FakeReply::error(401, QStringLiteral("device.invalid"));
    if (!state.staffTokens.contains(request.bearer()))
        return FakeReply::error(401, QStringLiteral("auth.session_expired"));
    return std::nullopt;
}

// Finds the till's own id of a shift from an entity id the back office gave out. The id of the
// shift's opening leads to its "localId"; the id of another applied item leads to the shift that
// item belongs to. The result is empty when no item has the id or the item names no shift.
QString shiftOfEntity(const FakeBackOfficeState& state, const QString& id)
{
    for (const FakePushedItem& item : state.sync.applied) {
        if (item.entityId != id)
            continue;
        if (item.kind == QLatin1String("shift_open"))
            return textOf(item.payload.value("localId", Json()));
        return textOf(item.payload.value("shiftLocalId", Json()));
    }
    return QString();
}

// The tenders a sale or refund settled, as the back office reckons them from
// the pushed payload: a "settled" list as it stands; else the sale's
// "payments" (the refund's "refund" tenders) with the change, what they pass
// the payable by, taken off the first cash tender, and tenders of zero dropped.
QList<QPair<QString, qint64>> settledTenders(const Json& payload, bool sale, qint64 payable)
{
    QList<QPair<QString, qint64>> out;
    // A given "settled" list returns early, so no change is taken off and its zero amounts stay
    // in.
    if (payload.contains("settled")) {
        for (const Json& t : payload["settled"])
            out.append({textOf(t.value("method", Json())), cents(t.value("amount", Json()))});
        return out;
    }
    qint64 paid = 0;
    for (const Json& t : payload.value(sale ? "payments" : "refund", Json::array())) {
        out.append({textOf(t.value("method", Json())), cents(t.value("amount", Json()))});
        paid += out.last().second;
    }
    // With card 50.00 and cash 50.00 against a payable of 80.00, the change is 20.00 and the cash
    // tender ends at 30.00. Change larger than one cash tender carries on to the next. Without
    // cash the excess stays in the other tenders.
    qint64 change = paid > payable ? paid - payable : 0;
    for (auto& tender : out) {
        if (change > 0 && tender.first == QLatin1String("cash")) {
            const qint64 taken = std::min(change, tender.second);
            tender.second -= taken;
            change -= taken;
        }
    }
    out.removeIf([](const QPair<QString, qint64>& tender) { return tender.second <= 0; });
    return out;
}

// The VAT of a document: its "vat" when given, else that of its payable at
// the standard 15 % with prices including VAT (the demo catalog's only rate).
qint64 vatOf(const Json& payload, qint64 payable)
{
    if (payload.contains("vat"))
        return cents(payload["vat"]);
    // Computes payable × 15 / 115 in whole halalas, rounded to the nearest: both sides are doubled
    // so that adding 115 amounts to adding one half. For 1300 this is (39000 + 115) / 230 = 170,
    // where the exact share is 169.57.
    return (payable * 15 * 2 + 115) / (115 * 2);
}

// The back office's own reckoning of a shift from what the till sent.
Json shiftReport(const FakeBackOfficeState& state, const QString& shiftLocalId)
{
    qint64 opening = 0;
    qint64 salesCount = 0, salesTotal = 0, salesVat = 0, discounts = 0, refundsTotal = 0, refundsVat = 0;
    qint64 cashIn = 0, cashOut = 0, payOut = 0, drops = 0;
    qint64 gcCount = 0, gcTotal = 0, wtCount = 0, wtTotal = 0;
    QStringList order;
    QMap<QString, qint64> sales, refunds, prepaid;
    // Keeps the methods in the order they first appear, since a QMap would list them by key.
    auto touch = [&order](const QString& method) {
        if (!order.contains(method))
            order.append(method);
    };
    for (const FakePushedItem& item : state.sync.applied) {
        const Json& p = item.payload;
        if (item.kind == QLatin1String("shift_open") && textOf(p.value("localId", Json())) == shiftLocalId) {
            // value() returns a copy, so it is held in a variable to make begin() and end() belong
            // to the same object. Keys are denominations and values are how many of each: {"50":
            // 2, "0.5": 4} adds 10000 + 200, an opening of 102.00.
            const Json count = p.value("openingCount", Json::object());
            for (auto it = count.begin(); it != count.end(); ++it)
                opening += cents(Json(it.key())) * it.value().get<qint64>();
            continue;
        }
        if (textOf(p.value("shiftLocalId", Json())) != shiftLocalId)
            continue;
        if (item.kind == QLatin1String("sale") || item.kind == QLatin1String("refund")) {
            const bool sale = item.kind == QLatin1String("sale");
            // "payable" wins when the key is present; "expectedPayable" only stands in for a
            // missing one. The totals and the VAT use this amount, while the tenders feed only the
            // per-method sums.
            const qint64 payable = cents(p.value("payable", p.value("expectedPayable", Json())));
            for (const auto& [method, amount] : settledTenders(p, sale, payable)) {
                touch(method);
                (sale ? sales : refunds)[method] += amount;
            }
            if (sale) {
                ++salesCount;
                salesTotal += payable;
                salesVat += vatOf(p, payable);
                discounts += cents(p.value("documentDiscount", Json()));
            } else {
                refundsTotal += payable;
                refundsVat += vatOf(p, payable);
            }
        } else if (item.kind == QLatin1String("drawer_op")) {
            // Amounts are added as sent and get their sign in the expected cash below. A kind
            // other than these four changes no total.
            const QString kind = textOf(p.value("kind", Json()));
            const qint64 amount = cents(p.value("amount", Json()));
            if (kind == QLatin1String("cash_in"))
                cashIn += amount;
            else if (kind == QLatin1String("cash_out"))
                cashOut += amount;
            else if (kind == QLatin1String("pay_out"))
                payOut += amount;
            else if (kind == QLatin1String("drop"))
                drops += amount;
        }
    }
    // Adds one list of prepaid sales to the per-method sums and to its own count and total. The
    // amount is read from "value" or, without it, from "amount", and a body that names no payment
    // method counts as cash.
    auto addPrepaid = [&](const QList<Json>& list, qint64& count, qint64& total) {
        for (const Json& body : list) {
            if (textOf(body.value("shiftLocalId", Json())) != shiftLocalId)
                continue;
            const qint64 amount = cents(body.value("value", body.value("amount", Json())));
            const QString method = textOf(body.value("payment", Json::object()).value("method", Json("cash")));
            touch(method);
            prepaid[method] += amount;
            ++count;
            total += amount;
        }
    };
    addPrepaid(state.tillOps.giftCardSales, gcCount, gcTotal);
    addPrepaid(state.tillOps.walletTopups, wtCount, wtTotal);
    Json methods = Json::array();
    // A method used in only one of the three maps still gets a full row, as value() gives 0 for
    // the others.
    for (const QString& m : order)
        methods.push_back({{"method", s(m)}, {"sales", money(sales.value(m))}, {"refunds", money(refunds.value(m))},
                           {"prepaid", money(prepaid.value(m))}});
    const QString cash = QStringLiteral("cash");
    // Only the cash method enters here; card and other tenders never reach the drawer. For
    // example, opening 100.00, cash sales 80.00, cash refunds 15.00, prepaid cash 50.00 and a drop
    // of 100.00 leave 115.00.
    const qint64 expected = opening + sales.value(cash) - refunds.value(cash) + prepaid.value(cash) + cashIn - cashOut - payOut - drops;
    return Json{{"openingFloat", money(opening)},
                {"sales", {{"count", salesCount}, {"total", money(salesTotal)}, {"vat", money(salesVat)}, {"discounts", money(discounts)}}},
                {"refunds", {{"total", money(refundsTotal)}, {"vat", money(refundsVat)}}},
                {"methods", methods},
                {"drawer", {{"cashIn", money(cashIn)}, {"cashOut", money(cashOut)}, {"payOut", money(payOut)}, {"drops", money(drops)}}},
                {"expectedCash", money(expected)},
                {"prepaid", {{"giftCards", {{"count", gcCount}, {"total", money(gcTotal)}}},
                             {"walletTopups", {{"count", wtCount}, {"total", money(wtTotal)}}}}}};
}

// Uses the test's clock when one is set and the system clock otherwise, and writes the time in UTC
// with milliseconds.
QString nowIso(FakeBackOfficeState& state)
{
    const qint64 ms = state.nowMs ? state.nowMs() : QDateTime::currentMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// Shared by gift card sales and wallet top-ups; the flag picks the list, the amount's key and
// whether the reply has cards.
FakeReply prepaidSale(FakeBackOfficeState& state, const FakeRequest& request, bool giftCards)
{
    FakeTillOpsState& ops = state.tillOps;
    const Json body = request.json();
    const QString key = textOf(body.value("idempotencyKey", Json()));
    // A repeated key gets the stored reply and returns before anything is appended, so a retry is
    // not counted twice in the shift report.
    if (ops.prepaidReplies.contains(key))
        return FakeReply::json(ops.prepaidReplies.value(key));
    QList<Json>& list = giftCards ? ops.giftCardSales : ops.walletTopups;
    list.append(body);
    // Counted over both lists after the append, so receipt and payment numbers run on across the
    // two kinds: a gift card and then a top-up get PP-1 and PP-2.
    const int n = ops.giftCardSales.size() + ops.walletTopups.size();
    const Json amount = body.value(giftCards ? "value" : "amount", Json("0.00"));
    Json reply{{"total", amount}, {"balance", amount}, {"issuedAt", s(nowIso(state))},
               {"receiptNumber", s(QStringLiteral("PP-%1").arg(n))}, {"paymentId", s(QStringLiteral("pay-%1").arg(n))}};
    // A test that sets giftCardCards decides the whole list, even an empty one. While it is null,
    // the reply has one made-up card carrying the amount sold.
    if (giftCards) {
        reply["cards"] = ops.giftCardCards.is_null()
                             ? Json::array({{{"code", s(QStringLiteral("GC7Q2M9K4T%1").arg(n))},
                                             {"value", amount},
                                             {"masked", s(QStringLiteral("GC-••••-••••-4T%1").arg(n))},
                                             {"expiresAt", "2027-01-01"}}})
                             : ops.giftCardCards;
    }
    const Json payment = body.value("payment", Json::object());
    // Ties the terminal transaction to this payment, replacing what was known of it, so that the
    // by-local look-up answers with the receipt number.
    if (payment.contains("terminalTxnId"))
        ops.txnByLocal[textOf(payment["terminalTxnId"])] = Json{{"payment", {{"number", reply["receiptNumber"]}}}};
    ops.prepaidReplies.insert(key, reply);
    return FakeReply::json(reply);
}

} // namespace

// The handlers hold references into the office's state, so that state must outlive them and stay
// where it is. They read it on each request, which lets a test change the data after the routes
// are installed.
void installTillOpsRoutes(FakeBackOffice& office)
{
    FakeBackOfficeState& state = office.state();
    FakeTillOpsState& ops = state.tillOps;

    office.route("POST", QStringLiteral("/v1/products"), [&state, &ops](FakeRequest& request) {
        if (auto refused = refuseCaller(state, request))
            return *refused;
        ops.productsCreated.append(request.json());
        // Taken after the append, so the first product is P-1 with SKU-1.
        const int n = ops.productsCreated.size();
        return FakeReply::json(Json{{"id", s(QStringLiteral("P-%1").arg(n))}, {"sku", s(QStringLiteral("SKU-%1").arg(n))}}, 201);
    });

    office.route("GET", QStringLiteral("/v1/pos/lookup/stock"), [&state, &ops](FakeRequest& request) {
        if (auto refused = refuseCaller(state, request))
            return *refused;
        return FakeReply::json(ops.stock);
    });

    office.route("POST", QStringLiteral("/v1/pos/receipts/:id/send"), [&state, &ops](FakeRequest& request) {
        if (auto refused = refuseCaller(state, request))
            return *refused;
        const QString id = request.params.value(QStringLiteral("id"));
        // Recorded before the reply is chosen, so a test can inspect the send whether or not a
        // link comes back.
        ops.receiptSends.append(Json{{"documentId", s(id)},
                                     {"body", request.json()},
                                     {"userId", s(state.staffTokens.value(request.bearer()))}});
        if (ops.sendWithoutLink)
            return FakeReply::json(Json{{"sent", true}});
        return FakeReply::json(Json{{"link", s(QStringLiteral("https://r.example.test/%1").arg(id))}});
    });

    office.route("GET", QStringLiteral("/v1/pos/quotes/lookup"), [&state, &ops](FakeRequest& request) {
        if (auto refused = refuseCaller(state, request))
            return *refused;
        const QString number = request.queryValue(QStringLiteral("number")).value_or(QString());
        if (!ops.quotes.contains(number))
            return FakeReply::error(404, QStringLiteral("quote.not_found"), QStringLiteral("عرض السعر غير موجود."),
                                    QStringLiteral("Quote not found."));
        return FakeReply::json(ops.quotes.value(number));
    });

    office.route("GET", QStringLiteral("/v1/shifts"), [&state, &ops](FakeRequest& request) {
        if (auto refused = refuseCaller(state, request))
            return *refused;
        // Answers what the test put in openShifts; shifts opened through the push do not appear
        // here by themselves.
        return FakeReply::json(ops.openShifts);
    });

    office.route("GET", QStringLiteral("/v1/shifts/:id/x"), [&state, &ops](FakeRequest& request) {
        if (auto refused = refuseCaller(state, request))
            return *refused;
        // Counts requests that end in "shift.not_found" too, whereas shiftReports below gets an
        // entry only when a report was made.
        ++ops.xRequests;
        const QString localId = shiftOfEntity(state, request.params.value(QStringLiteral("id")));
        if (localId.isEmpty())
            return FakeReply::error(404, QStringLiteral("shift.not_found"));
        Json report = shiftReport(state, localId);
        // The record takes a copy, so it has to come before the report is moved into the reply.
        ops.shiftReports.append(Json{{"shiftId", s(request.params.value(QStringLiteral("id")))}, {"report", report}});
        return FakeReply::json(std::move(report));
    });

    office.route("POST", QStringLiteral("/v1/attendance/punch"), [&state, &ops](FakeRequest& request) {
        if (auto refused = refuseCaller(state, request))
            return *refused;
        const Json body = request.json();
        bool seen = false;
        for (const Json& punch : ops.punches)
            seen = seen || punch.value("idempotencyKey", Json()) == body.value("idempotencyKey", Json());
        // Only the first punch with a given key is stored, with the user taken from the token in
        // place of any "userId" in the body. A repeat gets the same kind of answer, built from its
        // own body.
        if (!seen) {
            Json record = body;
            record["userId"] = s(state.staffTokens.value(request.bearer()));
            ops.punches.append(record);
        }
        return FakeReply::json(Json{{"log", {{"kind", body.value("kind", Json())}, {"at", body.value("at", Json())}}}});
    });

    office.route("POST", QStringLiteral("/v1/pos/terminal-txns"), [&state, &ops](FakeRequest& request) {
        if (auto refused = refuseCaller(state, request))
            return *refused;
        const Json record = request.json();
        ops.terminalTxns.append(record);
        const QString localId = textOf(record.value("localId", Json()));
        // The [] operator inserts a null value for an unknown id, which is why the next line tests
        // is_object() first.
        Json& known = ops.txnByLocal[localId];
        // An entry already tied to a document or payment is kept, so a late status report cannot
        // erase what the by-local look-up should find. Otherwise the newest report replaces the
        // entry whole, and an "rrn" from an earlier one is gone if this one has none.
        if (!known.is_object() || (!known.contains("document") && !known.contains("payment"))) {
            known = Json{{"status", record.value("status", Json())}};
            if (record.contains("rrn"))
                known["rrn"] = record["rrn"];
        }
        return FakeReply::json(Json{{"ok", true}});
    });

    office.route("GET", QStringLiteral("/v1/pos/terminal-txns/by-local/:id"), [&state, &ops](FakeRequest& request) {
        if (auto refused = refuseCaller(state, request))
            return *refused;
        const QString id = request.params.value(QStringLiteral("id"));
        // An id never reported is answered with a status of "unknown", not with an error reply.
        if (!ops.txnByLocal.contains(id))
            return FakeReply::json(Json{{"status", "unknown"}});
        return FakeReply::json(ops.txnByLocal.value(id));
    });

    office.route("POST", QStringLiteral("/v1/pos/gift-cards"), [&state](FakeRequest& request) {
        if (auto refused = refuseCaller(state, request))
            return *refused;
        // The reply and the record both come from prepaidSale(), which finds tillOps through the
        // state; true selects gift cards.
        return prepaidSale(state, request, true);
    });
    office.route("POST", QStringLiteral("/v1/pos/wallet-topups"), [&state](FakeRequest& request) {
        if (auto refused = refuseCaller(state, request))
            return *refused;
        return prepaidSale(state, request, false);
    });

    office.route("GET", QStringLiteral("/v1/gift-cards/lookup"), [&state, &ops](FakeRequest& request) {
        if (auto refused = refuseCaller(state, request))
            return *refused;
        // A missing "code" is looked up as an empty string and so normally ends in the not-found
        // reply.
        const QString code = request.queryValue(QStringLiteral("code")).value_or(QString());
        if (!ops.giftCards.contains(code))
            return FakeReply::error(404, QStringLiteral("gift_card.not_found"));
        return FakeReply::json(ops.giftCards.value(code));
    });
    office.route("GET", QStringLiteral("/v1/wallets/:id"), [&state, &ops](FakeRequest& request) {
        if (auto refused = refuseCaller(state, request))
            return *refused;
        // Unlike the gift card and loyalty look-ups, an unknown wallet is no error: the reply is a
        // bare object with a placeholder customer and no balance.
        return FakeReply::json(ops.wallets.value(request.params.value(QStringLiteral("id")), Json{{"customerId", "x"}}));
    });
    office.route("GET", QStringLiteral("/v1/loyalty/lookup"), [&state, &ops](FakeRequest& request) {
        if (auto refused = refuseCaller(state, request))
            return *refused;
        const QString phone = request.queryValue(QStringLiteral("phone")).value_or(QString());
        if (!ops.loyalty.contains(phone))
            return FakeReply::error(404, QStringLiteral("loyalty.member_not_found"));
        return FakeReply::json(ops.loyalty.value(phone));
    });
}

} // namespace pos::test
