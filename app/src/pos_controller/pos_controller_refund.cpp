// Refunds: finding the original sale, the supervisor's approval the refund
// carries, and issuing the credit note.
#include "pos_controller/pos_controller.h"

#include "core/dec_json.h"
#include "core/errors.h"
#include "core/ids.h"
#include "core/json_read.h"
#include "core/pos_error.h"
#include "device/pos_api.h"
#include "invoicing/einvoice_signer.h"
#include "invoicing/input_builder.h"
#include "core/spawn.h"
#include "pos_controller/issue_guard.h"
#include "pos_controller/loop_timer.h"
#include "pos_controller/qt_loop_timer.h"
#include "pos_controller/refund_document.h"
#include "pos_controller/sale_document.h"
#include "pos_controller/single_flight.h"
#include "sell/cart_line.h"
#include "store/pos_store.h"
#include "sync/refund_lines.h"

#include "t1_api/t1_api_exception.h"

#include <QPointer>

#include <limits>

namespace pos {
namespace {

// Finds a sale by its number, obtains a supervisor's approval and issues the credit note against
// that sale. The look-up result travels from lookupOriginal to issueRefund as an OriginalDoc,
// which carries both the returned quantities and what this till's own records showed at that
// moment. issueRefund uses the second figure inside its store transaction to count refunds written
// in between. An approval travels the same way, but counts only if approveRefund also put it in
// m_refundApprovals, so approveRefund has to run first when the cashier lacks the permission. The
// number here caps that list.
constexpr int kApprovalsHeld = 8;

// How long the look-up of a receipt of this till waits for the back office.
constexpr int kOwnReceiptWaitMs = 3000;

// The back office's answer about a receipt of this till: the look-up takes
// it when it comes within the limit, else goes on with the local document.
struct OwnReceiptWait {
    // Begun before the request is spawned and ended by the reply, the error or the time limit; the
    // look-up suspends on its wait().
    SingleFlight flight;
    // The request fills either this or the error. Both being empty tells the look-up that the
    // limit passed first.
    std::optional<Json> reply;
    std::exception_ptr error;
    // Set by the timer before it ends the flight, so that a reply arriving afterwards does not end
    // it a second time.
    bool gaveUp = false;
};

// Shares ownership of the wait state, because the look-up may give up and return while this
// request is still under way. Failures are stored rather than thrown: the task is spawned, not
// awaited, and the look-up decides from the stored exception what to do.
QCoro::Task<void> askBackOffice(PosApi& api, QString number, QString token, std::shared_ptr<OwnReceiptWait> wait)
{
    try {
        wait->reply = co_await api.lookupDocument(number, token);
    } catch (...) {
        wait->error = std::current_exception();
    }
    // Reached after success and failure alike; without it an error would leave the look-up waiting
    // until the limit.
    if (!wait->gaveUp)
        wait->flight.end();
}

// A refund with one of these tenders makes issueRefund await readyForStored() and hand postOrQueue
// a post step that calls the back office. Other refunds get no such step.
bool isStoredValue(const QString& method)
{
    return method == u"gift_card" || method == u"wallet" || method == u"loyalty";
}

PosError busy()
{
    return PosError(QStringLiteral("pos.busy"),
                    QStringLiteral("الجهاز لسه يصدر المستند السابق. انتظر لحظة ثم أعد المحاولة."),
                    QStringLiteral("The till is still issuing the previous document. Wait a moment, then retry."));
}

PosError originalOffline()
{
    return PosError(QStringLiteral("pos.original_offline"),
                    QStringLiteral("الفاتورة ليست من هذا الجهاز ونحتاج الإنترنت للبحث عنها. اتصل ثم أعد المحاولة."),
                    QStringLiteral("This receipt is not from this device and finding it needs the internet. Connect and retry."));
}

// A decimal of a stored or received document; unreadable values count as 0
// rather than stopping the refund screen.
Dec decOf(const Json& value)
{
    if (value.is_null())
        return Dec::zero();
    // Strings and other JSON values take different readers. Only a T1Error turns into zero; an
    // exception of another type still reaches the caller.
    try {
        return value.is_string() ? Dec::of(qstr(value.get<std::string>())) : decFromJson(value);
    } catch (const T1Error&) {
        return Dec::zero();
    }
}

// A line number of the till's own records; one no int holds reads as 0,
// which names no line.
int intOf(const Json& value)
{
    // Both ways of failing end at 0: an empty result through value_or, a FormatError through the
    // catch. returnedHere therefore collects the quantities of unreadable line numbers under key
    // 0.
    try {
        return int(wholeNumber(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
                               QStringLiteral("stored line number"))
                       .value_or(0));
    } catch (const FormatError&) {
        return 0;
    }
}

// A look-up reply read by `read`; one it cannot read fails as any reply of
// the wrong shape does.
template <typename Read>
auto lookupReply(Read read, const Json& reply) -> decltype(read(reply))
{
    // The FormatError becomes a T1ApiException because that is the only type the catch in
    // lookupOriginal handles; from there it goes on through PosError::fromApi.
    try {
        return read(reply);
    } catch (const FormatError& e) {
        throw t1api::T1ApiException::invalid(200, e.message(), std::nullopt);
    }
}

// The kept lines with the sold lines as they stand in the original now.
QList<RefundLine> refundLinesOf(const OriginalDoc& original, const QList<RefundLine>& lines)
{
    // Matches on lineNo and replaces only the nested sold line, so the quantity to return and the
    // damaged flag stay as chosen. A line whose number is not in the original keeps its earlier
    // copy.
    QList<RefundLine> out = lines;
    for (RefundLine& line : out) {
        for (const OriginalLine& sold : original.lines) {
            if (sold.lineNo == line.line.lineNo)
                line.line = sold;
        }
    }
    return out;
}

// Compares the document totals and then each line by position. Amounts that move between two lines
// while the sums stay equal still count as a difference.
bool sameFigures(const DocResult& a, const DocResult& b)
{
    // The line counts are compared here as well, so the loop below can index both lists with one
    // counter.
    if (a.payable != b.payable || a.allowanceTotal != b.allowanceTotal || a.taxTotal != b.taxTotal
        || a.lines.size() != b.lines.size())
        return false;
    for (qsizetype i = 0; i < a.lines.size(); ++i) {
        if (a.lines[i].net != b.lines[i].net || a.lines[i].vat != b.lines[i].vat || a.lines[i].total != b.lines[i].total)
            return false;
    }
    return true;
}

} // namespace

// Adds to the look-up's result only what this till has refunded since. returnedQty may already
// hold a larger count from the back office, so the difference between two local counts is added,
// not the whole local count. If the look-up had 4 returned, 1 of them by this till, and the till's
// records now show 3, the difference is 2 and returnedQty becomes 6.
OriginalDoc PosController::withRefundsSince(PosStore& store, const OriginalDoc& original)
{
    Dec discountNow = Dec::zero();
    const std::map<int, Dec> now = returnedHere(store, original.number, &discountNow);
    const auto at = [](const std::map<int, Dec>& returned, int lineNo) {
        const auto it = returned.find(lineNo);
        return it == returned.end() ? Dec::zero() : it->second;
    };
    OriginalDoc current = original;
    for (OriginalLine& line : current.lines) {
        const Dec since = at(now, line.lineNo) - at(original.returnedHere, line.lineNo);
        if (since.isPositive())
            line.returnedQty += since;
    }
    const Dec discountSince = discountNow - original.discountReturnedHere;
    if (discountSince.isPositive())
        current.documentDiscountReturned += discountSince;
    // The baseline moves forward together with the totals, so applying this function to its own
    // result does not add the same refunds twice.
    current.returnedHere = now;
    current.discountReturnedHere = discountNow;
    return current;
}

// Sums the quantities per line number over the refunds the store lists for this sale, so refunds
// of 1 and then 2 of a line give 3. When discountReturned is given, the refunds' document
// discounts are added to the value it already holds, so it has to start at zero.
std::map<int, Dec> PosController::returnedHere(PosStore& store, const QString& number, Dec* discountReturned)
{
    std::map<int, Dec> returned;
    for (const LocalDoc& refund : store.refundsOf(number)) {
        if (discountReturned)
            *discountReturned += decOf(rows::field(refund.json, "documentDiscount"));
        // A refund without an array of lines still contributes its discount above.
        if (const Json& lines = rows::field(refund.json, "refundLines"); lines.is_array()) {
            for (const Json& line : lines)
                returned[intOf(rows::field(line, "lineNo"))] += decOf(rows::field(line, "quantity"));
        }
    }
    return returned;
}

// A sale in this till's store is answered from that document and topped up by the back office if
// it replies in time. Any other number, including that of a local document that is not a sale,
// needs a session and the back office.
QCoro::Task<OriginalDoc> PosController::lookupOriginal(QString number)
{
    const QString trimmed = number.trimmed();
    const std::optional<LocalDoc> local = m_store.doc(trimmed);
    // Copied before the first suspension, because m_session may have changed by the time an await
    // returns.
    const std::optional<CashierSession> session = m_session;
    // Turns null when the controller is destroyed, so it is tested after an await before members
    // are used again.
    QPointer<PosController> alive(this);

    if (local && local->kind == u"sale") {
        const Json& json = local->json;
        OriginalDoc original;
        original.number = trimmed;
        original.originalDocumentId = local->documentId;
        original.issueDate = rows::textAt(rows::field(json, "payload"), "issueDate");
        // Prices count as tax-inclusive unless the stored field reads as false; calcLine below
        // depends on this for the net of each line.
        original.pricesIncludeTax = !rows::isFalse(rows::field(json, "pricesIncludeTax"));
        original.documentDiscount = decOf(rows::field(json, "documentDiscount"));
        std::map<int, Dec> returned = returnedHere(m_store, trimmed, &original.documentDiscountReturned);
        // The local counts are kept twice. The returned quantities and discount may be raised by
        // the back office's answer below, while these two stay as the baseline that
        // withRefundsSince subtracts.
        original.returnedHere = returned;
        original.discountReturnedHere = original.documentDiscountReturned;
        if (const Json& settled = rows::field(json, "settled"); settled.is_array()) {
            for (const Json& tender : settled)
                original.tenders.append({rows::textAt(tender, "amount"), rows::textAt(tender, "method")});
        }
        if (const Json& lines = rows::field(json, "lines"); lines.is_array()) {
            for (const Json& entry : lines) {
                const CartLine cartLine = CartLine::fromJson(entry);
                OriginalLine line;
                line.lineNo = intOf(rows::field(entry, "lineNo"));
                line.name = cartLine.nameAr;
                line.quantity = cartLine.quantity;
                line.unitPrice = cartLine.unitPrice;
                // The manual discount and the promotion are carried as one amount: 2.00 and 1.50
                // give 3.50.
                line.discount = cartLine.discount.value_or(Dec::zero()) + cartLine.promo.value_or(Dec::zero());
                line.tax = cartLine.tax;
                // The net is calculated again from the cart line under the sale's own tax setting,
                // not read from the stored entry.
                line.net = Dec::parse(calcLine(cartLine.input(), original.pricesIncludeTax).net);
                const auto it = returned.find(line.lineNo);
                line.returnedQty = it == returned.end() ? Dec::zero() : it->second;
                original.lines.append(line);
            }
        }

        // Other tills may have refunded this sale once it reached the back
        // office; what it has seen returned counts when it is more. The
        // document is here, so a slow link is waited for a few seconds only.
        if (m_online && session) {
            auto wait = std::make_shared<OwnReceiptWait>();
            // Begun before the timer and the request start, since either of them may end it.
            wait->flight.begin();
            // A factory in m_lookupTimers takes the place of the Qt timer when set. The callback
            // below holds only a raw pointer to the timer, so this owner has to stay in scope
            // during the wait.
            std::unique_ptr<LoopTimer> limit = m_lookupTimers ? m_lookupTimers() : std::make_unique<QtLoopTimer>();
            LoopTimer* timer = limit.get();
            timer->start(kOwnReceiptWaitMs, [wait, timer] {
                timer->stop();
                if (!wait->flight.running())
                    return;
                wait->gaveUp = true;
                wait->flight.end();
            });
            // Not a background task of the controller: a back office that
            // never answers must not hold up settle() or shutdown.
            pos::spawn(askBackOffice(m_api, trimmed, session->token, wait), QStringLiteral("refund look-up"));
            // Resumes on the reply, the error or the limit, whichever comes first. If the
            // controller was destroyed meanwhile, the local document is returned as it stands,
            // without touching members.
            co_await wait->flight.wait();
            if (!alive)
                co_return OriginalDoc(original);
            timer->stop();
            if (wait->reply) {
                const Json& reply = *wait->reply;
                try {
                    // The larger count wins instead of the sum, because the back office's count
                    // can include refunds this till has sent. With 2 returned here and 3 there the
                    // line shows 3; adding them would give 5 and refuse items that can still come
                    // back.
                    const LookupReturns remote = returnsFromLookup(reply);
                    for (OriginalLine& line : original.lines) {
                        const auto it = remote.lines.find(line.lineNo);
                        if (it != remote.lines.end() && it->second > line.returnedQty)
                            line.returnedQty = it->second;
                    }
                    if (remote.discount > original.documentDiscountReturned)
                        original.documentDiscountReturned = remote.discount;
                    // The back office's id only fills a gap; an id already stored with the sale is
                    // kept.
                    if (!original.originalDocumentId) {
                        if (const Json& id = rows::field(reply, "id"); !id.is_null())
                            original.originalDocumentId = rows::text(id);
                    }
                } catch (const FormatError& e) {
                    // A line number that names no line of the sale: counting it
                    // against another line could return more than was sold.
                    throw PosError::fromApi(t1api::T1ApiException::invalid(200, e.message(), std::nullopt));
                }
            } else if (wait->error) {
                // Rethrown to sort it by type. Every T1ApiException ends in the local count, and
                // only an unreachable network also marks the till offline; other types leave the
                // look-up as errors.
                try {
                    std::rethrow_exception(wait->error);
                } catch (const t1api::T1ApiException& e) {
                    // Not pushed yet, or no connection: this till's own count
                    // is all there is.
                    if (e.code() == QLatin1String("network.unreachable"))
                        markOffline(&e);
                }
            }
            // No answer in time: this till's own count, as when offline.
        }
        co_return OriginalDoc(original);
    }

    // From here on there is no local sale to fall back on, so a token is required.
    if (!session)
        throw PosError::fromCode(QStringLiteral("auth.session_expired"));
    // Counted before the back office answers: a refund issued meanwhile is
    // counted again rather than not at all.
    Dec discountHere = Dec::zero();
    std::map<int, Dec> here = returnedHere(m_store, trimmed, &discountHere);
    try {
        // Awaited directly, without the few seconds' limit used for the till's own receipts.
        const Json reply = co_await m_api.lookupDocument(trimmed, session->token);
        OriginalDoc original = lookupReply(originalFromLookup, reply);
        original.returnedHere = std::move(here);
        original.discountReturnedHere = discountHere;
        co_return original;
    } catch (const t1api::T1ApiException& e) {
        // A lost connection gets its own message, and other API errors go through fromApi. The
        // alive test guards only markOffline; the error is thrown either way.
        if (e.code() == QLatin1String("network.unreachable")) {
            if (alive)
                markOffline(&e);
            throw originalOffline();
        }
        throw PosError::fromApi(e);
    }
}

// Runs approve() for the refund permission, then builds the approval from the record in
// m_lastApproval. One copy is held here and one goes to the caller; issueRefund later compares the
// two.
QCoro::Task<RefundApproval> PosController::approveRefund(StaffMember supervisor, QString pin, QString reason)
{
    // Taken before the await, so the approval belongs to the cashier who asked for it even if
    // another one signs in meanwhile.
    const QString requester = m_session ? m_session->userId : QString();
    QPointer<PosController> alive(this);
    const QString userId = co_await approve(std::move(supervisor), std::move(pin), QStringLiteral("pos.refund.approve"),
                                            std::move(reason));
    if (!alive)
        throw StateError(QStringLiteral("the till closed during approval"));
    const Json record = m_lastApproval.value_or(Json::object());
    RefundApproval approval;
    approval.userId = userId;
    if (const Json& id = rows::field(record, "approvalId"); !id.is_null())
        approval.approvalId = rows::text(id);
    approval.approvedAt = rows::textAt(record, "approvedAt");
    approval.offline = rows::isTrue(rows::field(record, "offline"));
    m_refundApprovals.append(HeldApproval{approval, requester});
    // The oldest approval goes first: a ninth pushes out the first, which issueRefund then no
    // longer accepts.
    while (m_refundApprovals.size() > kApprovalsHeld)
        m_refundApprovals.removeFirst();
    co_return RefundApproval(approval);
}

// Checks the request against the look-up, then repeats the quantity and total checks inside the
// store transaction, where refunds issued since then are visible. Printing follows once the refund
// is stored.
QCoro::Task<IssuedDoc> PosController::issueRefund(OriginalDoc original, QList<RefundLine> lines, QString reason,
                                                  QList<Tender> refunds, std::optional<RefundApproval> supervisor)
{
    if (m_issuing)
        throw busy();
    if (!m_device)
        throw PosError::fromCode(QStringLiteral("device.invalid"));
    if (!m_session)
        throw PosError::fromCode(QStringLiteral("auth.session_expired"));
    if (!m_session->can(QStringLiteral("pos.refund")))
        throw PosError::fromCode(QStringLiteral("perm.denied"));
    if (!m_shift || m_shift->status != QLatin1String("open"))
        throw PosError::fromCode(QStringLiteral("shift.not_found"));
    // Lines left at zero are dropped first. The totals are computed from this list, so position i
    // means the same item in kept and in totals.lines from here on.
    QList<RefundLine> kept;
    for (const RefundLine& line : lines) {
        if (line.quantity.isPositive())
            kept.append(line);
    }
    if (kept.isEmpty())
        throw PosError(QStringLiteral("document.lines_required"), QStringLiteral("اختر الأصناف المرتجعة."),
                       QStringLiteral("Choose the items to return."));
    for (const RefundLine& line : kept) {
        // With 5 sold and 2 returned, 3 are left: returning 3 passes, 4 is refused.
        if (line.quantity > line.line.quantity - line.line.returnedQty)
            throw PosError::fromCode(QStringLiteral("document.return_exceeds"));
    }
    const QString trimmedReason = reason.trimmed();
    // Measured after trimming, so surrounding spaces do not help a reason reach three characters.
    if (trimmedReason.size() < 3)
        throw PosError(QStringLiteral("pos.reason_required"), QStringLiteral("اكتب سبب المرتجع."),
                       QStringLiteral("Enter the refund reason."));
    // Only an approval this controller obtained for the cashier now signed
    // in counts, and only once: the record alone proves nothing.
    qsizetype held = -1;
    if (supervisor) {
        // The whole approval and the requester must both match. The index only tells whether there
        // is a match; the removal at the end compares the approvals again.
        for (qsizetype i = 0; i < m_refundApprovals.size(); ++i) {
            if (m_refundApprovals[i].approval == *supervisor && m_refundApprovals[i].requester == m_session->userId)
                held = i;
        }
        if (held < 0)
            throw PosError::fromCode(QStringLiteral("pos.supervisor_required"));
    } else if (!m_session->can(QStringLiteral("pos.refund.approve"))) {
        throw PosError::fromCode(QStringLiteral("pos.supervisor_required"));
    }
    ensureCanIssue(ClockGuard::Seen::later);
    const DocResult totals = refundTotals(original, kept);
    Dec refunded = Dec::zero();
    bool storedValue = false;
    bool hasCash = false;
    for (const Tender& tender : refunds) {
        refunded += tender.amount;
        storedValue = storedValue || isStoredValue(tender.method);
        hasCash = hasCash || tender.method == u"cash";
    }
    // The comparison is exact, with no rounding tolerance: for 57.50 payable, tenders of 50.00 and
    // 7.50 pass, while 50.00 and 7.00 do not.
    if (refunded != Dec::parse(totals.payable))
        throw PosError::fromCode(QStringLiteral("pos.refund_amount_mismatch"));

    // No co_await stands between the m_issuing test at the top and this line, so two calls on one
    // thread cannot both get this far.
    IssueGuard guard(this, &m_issuing, nullptr);
    QPointer<PosController> alive(this);
    if (storedValue) {
        co_await readyForStored();
        if (!alive)
            throw StateError(QStringLiteral("the till closed while issuing"));
    }
    for (const Tender& tender : refunds) {
        if (tender.method == u"gift_card" && (!tender.ref || tender.ref->trimmed().isEmpty()))
            throw PosError::fromCode(QStringLiteral("gift_card.code_required"));
    }

    const Stamp at = stamp();
    const DeviceInfo device = *m_device;
    const CashierSession session = *m_session;
    const LocalShift shift = *m_shift;
    // Holds what is known before the transaction; the body copies it and adds the number and the
    // e-invoice.
    RefundSnapshot refund;
    refund.stamp = DocStamp::of(at.at);
    refund.shiftLocalId = shift.localId;
    refund.shiftId = shift.serverId;
    refund.originalDocumentId = original.originalDocumentId;
    refund.originalLocalNumber = original.number;
    refund.reason = trimmedReason;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const RefundLine& line = kept[i];
        refund.lines.append(RefundLineSnapshot{line.line.lineNo, line.line.lineId, line.line.name, line.quantity,
                                               Dec::parse(totals.lines.value(i).total), line.damaged});
    }
    refund.tenders = refunds;
    refund.supervisor = supervisor;
    refund.doc = totals;
    refund.cashier = session.name;
    refund.offline = !m_online;
    // One key for the whole refund: the stored tail and the direct call to the back office both
    // carry it.
    const QString idem = uuidV4();
    const bool signable = canSign();

    auto body = [&](PosStore& tx) -> QCoro::Task<LocalDoc> {
        // The refunds this till issued since the original was looked up
        // (sent or still queued, whoever sold it) count too, so two refunds
        // from one look-up can neither return more than was sold nor give
        // back a discount twice.
        const OriginalDoc current = withRefundsSince(tx, original);
        const QList<RefundLine> now = refundLinesOf(current, kept);
        for (const RefundLine& line : now) {
            if (line.quantity > line.line.quantity - line.line.returnedQty)
                throw PosError::fromCode(QStringLiteral("document.return_exceeds"));
        }
        // The same quantities can give other figures by now, for instance when a refund in between
        // gave back part of the document discount. The tenders were matched to the earlier totals,
        // so the refund stops here instead of paying a different amount.
        if (!sameFigures(refundTotals(current, now), totals))
            throw PosError::fromCode(QStringLiteral("pos.refund_amount_mismatch"));
        RefundSnapshot doc = refund;
        // The number is drawn after both checks, so a refund refused above does not use one up.
        doc.localNumber = refundNumber(device.code, tx.nextSeq(QStringLiteral("refund")));
        // Captures the document and the lists by reference, so it may only run while this body is
        // suspended in signDocument.
        std::function<EInvoiceDraft()> draft = [&doc, &kept, &original, &totals, this] {
            QList<EInvoiceLine> lines;
            for (qsizetype i = 0; i < kept.size(); ++i) {
                const RefundLine& line = kept[i];
                // Stays unset for a line sold without a discount, so that no zero discount is
                // passed on.
                std::optional<Dec> discount;
                if (!line.line.discount.isZero())
                    discount = refundLineDiscount(line);
                // The credit note numbers its lines from 1 in the order returned, not by their
                // numbers in the sale.
                lines.append(EInvoiceLine{int(i) + 1, line.line.name, line.quantity, totals.lines.value(i), line.line.tax,
                                          discount});
            }
            QStringList methods;
            for (const Tender& t : doc.tenders)
                methods.append(t.method);
            const EInvoiceBillingReference reference{original.number, original.issueDate};
            return EInvoiceDraft{buildEInvoiceInput(Dec::parse(totals.allowanceTotal), doc.stamp.issueDate,
                                                    doc.stamp.issueTime, lines, doc.localNumber, methods,
                                                    sellerFromSettings(m_posSettings), totals, QStringLiteral("381"),
                                                    reference, doc.reason)};
        };
        doc.einvoice = co_await signDocument(tx, std::move(draft), at.at, signable);
        if (!alive)
            throw StateError(QStringLiteral("the till closed while issuing"));
        const Json payload = refundPayload(doc);
        IssueTail tail;
        tail.kind = QStringLiteral("refund");
        tail.idem = idem;
        tail.localNumber = doc.localNumber;
        tail.occurredAt = doc.stamp.occurredAt;
        tail.shiftLocalId = shift.localId;
        tail.userId = session.userId;
        tail.sent = payload;
        if (storedValue) {
            // When the payload still needs line ids, the sale is fetched and the lines are tied to
            // it before the refund is sent. The tied payload replaces the argument in place, so
            // the code running this step sees it too.
            tail.post = [this, &original, &session, &idem, alive](Json& sent) -> QCoro::Task<Json> {
                if (refundNeedsLineIds(sent)) {
                    try {
                        const Json sold = co_await m_api.lookupDocument(original.number, session.token);
                        if (!alive)
                            throw StateError(QStringLiteral("the till closed while issuing"));
                        std::optional<Json> tied = tieRefundLines(sent, sold);
                        // A refund whose lines cannot be tied to the sale is not sent.
                        if (!tied)
                            throw PosError::fromCode(QStringLiteral("pos.original_not_found"));
                        sent = std::move(*tied);
                    } catch (const t1api::T1ApiException& e) {
                        if (!alive)
                            throw StateError(QStringLiteral("the till closed while issuing"));
                        throw onlineFail(e);
                    }
                }
                // Stands outside the try, so a failure of the refund call itself is not translated
                // by onlineFail here.
                co_return co_await m_api.refund(sent, session.token, idem);
            };
        }
        // The stored document keeps the refund as issued, before its lines
        // were tied for the back office.
        tail.document = [&doc, &payload](const Json&, bool offline) {
            // The flag can only be switched on: a refund begun offline stays marked, and one begun
            // online becomes marked when the callback is told it went offline.
            doc.offline = doc.offline || offline;
            return refundDocument(doc, payload);
        };
        LocalDoc stored = co_await postOrQueue(tx, std::move(tail));
        co_return stored;
    };
    const LocalDoc stored = co_await m_store.transaction(body);
    if (!alive) {
        // The refund is already stored at this point, so a destroyed controller leads to a result
        // and not to an error; the bookkeeping and printing are skipped.
        IssuedDoc gone;
        gone.doc = stored;
        gone.change = Dec::zero();
        co_return gone;
    }
    // Released before printing, so the next document does not have to wait for the printer.
    guard.release();
    // The approval is used up only after the refund is stored; an attempt that failed earlier
    // leaves it available for another try.
    if (supervisor) {
        m_refundApprovals.removeIf([&](const HeldApproval& h) { return h.approval == *supervisor; });
    }
    afterWrite();
    // A printer error is returned with the result, since the refund stands whether or not it was
    // printed.
    std::optional<PrinterException> printError = co_await printIssued(stored, hasCash);
    IssuedDoc result;
    result.doc = stored;
    result.change = Dec::zero();
    result.printError = std::move(printError);
    co_return result;
}

} // namespace pos
