// Issuing a sale: the checks, settling the tenders, and the one store
// transaction that numbers, signs, sends or queues and stores the document;
// also the signing and the refusal mapping that refunds share.
#include "pos_controller/pos_controller.h"

#include "core/errors.h"
#include "core/ids.h"
#include "core/json_read.h"
#include "core/pos_error.h"
#include "core/riyadh_time.h"
#include "core/shift_math.h"
#include "device/pos_api.h"
#include "invoicing/einvoice_signer.h"
#include "invoicing/input_builder.h"
#include "invoicing/zatca_device.h"
#include "pos_controller/issue_guard.h"
#include "pos_controller/sale_document.h"
#include "print/esc_pos.h"
#include "sell/tracking_rules.h"
#include "store/pos_store.h"

#include "t1_api/t1_api_exception.h"

#include <QPointer>

namespace pos {
namespace {

// Turns the cart into a stored sale. The checks run first, then the cart is copied into a
// snapshot, the tenders are settled against it, and one store transaction numbers, signs, posts or
// queues, and stores the document. signDocument and postOrQueue must be given that transaction,
// because the counters, the hash chain and the document have to stand or fall together. Once it
// commits, a printing fault is returned beside the sale instead of being thrown.
constexpr int kSoldSerialsKept = 3000;

// A tender of one of these kinds makes issueSale post the sale to the server while issuing,
// instead of leaving it to the queue.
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

// The store is a parameter so that markSerialsSold can read the list through its open transaction,
// while soldSerials reads it outside one.
QStringList soldSerialsOf(PosStore& store)
{
    const std::optional<QString> text = store.kv(QStringLiteral("serials.sold"));
    if (!text)
        return {};
    // A damaged list must not stop selling; it is rewritten by the next sale
    // with serials.
    const std::optional<Json> list = tryParseJson(utf8(*text));
    return list ? rows::textList(*list) : QStringList();
}

} // namespace

// Entries are product id, a bar and the trimmed serial, as markSerialsSold writes them, so the
// same serial under two products stays apart.
QSet<QString> PosController::soldSerials()
{
    const QStringList list = soldSerialsOf(m_store);
    return QSet<QString>(list.begin(), list.end());
}

// Only looks ahead: with 7 as the day's last number it returns 8 and takes nothing. The number is
// taken inside the sale's transaction, so another sale may get it first.
qint64 PosController::nextOrderNo()
{
    return m_store.currentSeq(QStringLiteral("order.") + riyadhDate(now())) + 1;
}

void PosController::checkStandard() const
{
    const std::optional<Customer>& customer = m_cart->customer();
    if (!customer)
        throw PosError::fromCode(QStringLiteral("pos.standard_needs_customer"));
    if (!customer->canTakeStandardInvoice()) {
        const QString nameEn = customer->nameEn && !customer->nameEn->isEmpty() ? *customer->nameEn : customer->nameAr;
        throw PosError(QStringLiteral("pos.standard_buyer_id"),
                       QStringLiteral("الفاتورة الضريبية للمنشآت تحتاج منشأة برقمها الضريبي أو سجلها التجاري. «")
                           + customer->nameAr
                           + QStringLiteral("» ما له رقم ضريبي ولا سجل — أضفه في بطاقة العميل من لوحة التحكم، أو أصدر فاتورة مبسطة."),
                       QStringLiteral("A standard tax invoice needs a business buyer with its VAT number or CR. \"") + nameEn
                           + QStringLiteral("\" has neither — add it on the customer card in the dashboard, or issue a "
                                            "simplified invoice."));
    }
    // A standard invoice is not signed on the till; issueSale posts it during issuing, so it needs
    // the connection.
    if (!m_online)
        throw PosError::fromCode(QStringLiteral("pos.standard_online_only"));
}

PosError PosController::onlineFail(const t1api::T1ApiException& e)
{
    // postOrQueue deals with an unreachable network itself and comes here only with other codes.
    if (e.code() == QLatin1String("network.unreachable")) {
        markOffline(&e);
        notify();
        return PosError(QStringLiteral("pos.offline_web"),
                        QStringLiteral("كاشير المتصفح ما يبيع بدون إنترنت: الفاتورة تُوقَّع على الخادم لحظة البيع. انتظر رجوع "
                                       "الاتصال، أو استخدم تطبيق الكاشير على الجهاز."),
                        QStringLiteral("The browser cashier cannot sell offline: the invoice is signed on the server at the "
                                       "moment of sale. Wait for the connection, or use the cashier app on a device."));
    }
    return PosError::fromApi(e);
}

bool PosController::canSign()
{
    const Json tenant = m_posSettings.value("tenant", Json::object());
    // A tenant that is not an object counts as having no VAT number, so the answer is false and
    // the sale is stored unsigned.
    const QString vat = tenant.is_object() ? rows::textAt(tenant, "vatNumber") : QString();
    return !vat.isEmpty() && m_signer.state() == EgsState::ready;
}

QCoro::Task<std::optional<SignedEInvoice>> PosController::signDocument(PosStore& tx, std::function<EInvoiceDraft()> draft,
                                                                       QDateTime at, bool signable)
{
    // Leaves before the counter is touched, so an unsigned document uses up no value.
    if (!signable)
        co_return std::nullopt;
    // Counter and chain are taken in the document's transaction: a document
    // that does not commit gives both back.
    const qint64 icv = tx.nextSeq(QStringLiteral("icv"));
    // The hash of the previously signed document; the first one on a device starts from the fixed
    // initial value.
    const QString pih = tx.kv(QStringLiteral("einvoice.pih")).value_or(QString::fromLatin1(ZatcaDeviceSigner::kInitialPih));
    EInvoiceDraft input = draft();
    const QString uuid = uuidV4();
    // Ten characters of date, the T and eight of time make 19, so whatever follows the seconds is
    // cut off.
    const QString signingTime = riyadhIso(at).left(19);
    std::optional<SignedEInvoice> result = co_await m_signer.sign(std::move(input), icv, pih, signingTime, uuid);
    // A unit that was ready but signed nothing must not leave a counter
    // value behind that no document carries.
    SignedEInvoice signedInvoice = requireSigned(std::move(result));
    // This hash is what the next document chains to. It is written only after requireSigned has
    // passed, in the same transaction as the counter.
    tx.setKv(QStringLiteral("einvoice.pih"), signedInvoice.invoiceHash);
    co_return signedInvoice;
}

// The result says whether catalog rows changed, not whether serials were recorded: serials unknown
// to the catalog are added to the sold list and still give false. issueSale rebuilds its catalog
// on true.
bool PosController::markSerialsSold(PosStore& tx, const QList<CartLine>& lines)
{
    QStringList keys;
    std::vector<Json> rowsFound;
    for (const CartLine& line : lines) {
        if (!line.productId)
            continue;
        for (const QString& serial : line.serials) {
            const QString trimmed = serial.trimmed();
            keys.append(*line.productId + QLatin1Char('|') + trimmed);
            // A serial the catalog does not hold has no row to mark, but its key above still
            // blocks a second sale.
            if (const std::optional<SerialRow> row = m_catalog.serialOf(*line.productId, trimmed)) {
                rowsFound.push_back(Json{{"id", utf8(row->id)},
                                         {"product_id", utf8(row->productId)},
                                         {"serial", utf8(row->serial)},
                                         {"imei", textOrNull(row->imei)},
                                         {"status", "sold"},
                                         {"warehouse_id", textOrNull(row->warehouseId)}});
            }
        }
    }
    if (keys.isEmpty())
        return false;
    // New keys go to the end, so the cut drops the oldest: 2999 kept and 3 new make 3002, and the
    // first 2 go.
    QStringList list = soldSerialsOf(tx) + keys;
    if (list.size() > kSoldSerialsKept)
        list = list.mid(list.size() - kSoldSerialsKept);
    Json json = Json::array();
    for (const QString& key : list)
        json.push_back(utf8(key));
    tx.setKv(QStringLiteral("serials.sold"), qstr(json.dump()));
    if (rowsFound.empty())
        return false;
    tx.upsertCatalog(QStringLiteral("serials"), rowsFound);
    return true;
}

// Returns the fault instead of throwing it. An empty result means either that the receipt printed
// or that there was nothing to print.
QCoro::Task<std::optional<PrinterException>> PosController::printIssued(LocalDoc doc, bool openDrawer)
{
    if (m_printer.kind == PrinterKind::none || !m_printer.autoPrint || !m_printReceipt)
        co_return std::nullopt;
    ReceiptPrintOptions options;
    options.openDrawer = openDrawer;
    try {
        co_await m_printReceipt(std::move(doc), options);
    } catch (const PrinterException& e) {
        co_return PrinterException(e);
    } catch (...) {
        // The document is committed: a fault of the print path must not read
        // as a failed sale. It is reported and shown as a printing failure.
        report(std::current_exception(), QStringLiteral("receipt print"));
        co_return PrinterException(QStringLiteral("تعذرت طباعة الإيصال. العملية محفوظة، اطبعه من الإيصالات."),
                                   QStringLiteral("The receipt could not be printed. The sale is saved; reprint it from "
                                                  "Receipts."));
    }
    co_return std::nullopt;
}

QCoro::Task<void> PosController::kickDrawer()
{
    // A printer that cannot open the drawer is passed over here, because the sale it belongs to is
    // already stored.
    try {
        co_await openDrawer();
    } catch (const PrinterException&) {
    }
}

// Runs inside the caller's transaction and ends in one of three ways: posted and stored, stored
// with an outbox item, or thrown out with nothing kept. Without a post function the document goes
// straight to the queue.
QCoro::Task<LocalDoc> PosController::postOrQueue(PosStore& tx, IssueTail tail)
{
    QPointer<PosController> alive(this);
    std::optional<QString> documentId;
    bool queue = !tail.post;
    bool offline = false;
    if (tail.post) {
        try {
            const Json reply = co_await tail.post(tail.sent);
            if (!alive)
                throw StateError(QStringLiteral("the till closed while issuing"));
            if (const Json& id = rows::field(reply, "id"); !id.is_null())
                documentId = rows::text(id);
        } catch (const t1api::T1ApiException& e) {
            if (!alive)
                throw StateError(QStringLiteral("the till closed while issuing"));
            // Only an unreachable network falls back to the queue. A refusal by the server is
            // thrown, which ends the transaction, so the number and the document are not kept.
            if (e.code() != QLatin1String("network.unreachable"))
                throw onlineFail(e);
            // The document stands; the push delivers it later under the same
            // key, so a post that did arrive is not applied twice.
            markOffline(&e);
            // Passed to the document builder below, so that the stored document shows it was
            // issued offline even though the till believed it was online.
            offline = true;
            queue = true;
        }
    }
    LocalDoc stored;
    stored.localNumber = tail.localNumber;
    stored.kind = tail.kind;
    stored.shiftLocalId = tail.shiftLocalId;
    stored.createdAt = tail.occurredAt;
    stored.documentId = documentId;
    NewOutboxItem item;
    item.idem = tail.idem;
    item.kind = tail.kind;
    item.label = tail.localNumber;
    item.occurredAt = tail.occurredAt;
    item.userId = tail.userId;
    // The builder may move the sent payload into the document, as the one in issueSale does. After
    // this call tail.sent may be read only when documentHoldsSent is false.
    stored.json = tail.document(tail.sent, offline);
    // The outbox item carries no payload here, because what was sent is already inside the stored
    // document.
    if (queue && tail.documentHoldsSent) {
        tx.putDocQueued(stored, item);
    } else {
        if (queue) {
            // The document holds its own copy by now.
            item.payload = std::move(tail.sent);
            tx.enqueue(item);
        }
        // Also the path of a document the server has accepted, which needs no outbox item.
        tx.putDoc(stored);
    }
    // Written through the transaction, so the clock reading is kept only if the document is.
    KvClockMemory seen(tx);
    m_clockGuard.recordSeen(seen);
    co_return stored;
}

// The number of the last stored sale. A value read here before an attempt can be given to
// storedSaleSince afterwards to learn whether that attempt was stored.
qint64 PosController::salesStored()
{
    return m_store.currentSeq(QStringLiteral("sale"));
}

std::optional<IssuedDoc> PosController::storedSaleSince(qint64 count)
{
    // Sales are numbered one after the other as they are stored; a number is
    // used up only by a sale that stood.
    const qint64 now = salesStored();
    // With a count of 41 and a last number of 42, sale 42 is loaded; an equal count means nothing
    // was stored since. If several were, only the latest is returned.
    if (now <= count || !m_device)
        return std::nullopt;
    std::optional<LocalDoc> doc = m_store.doc(saleNumber(m_device->code, now));
    if (!doc)
        return std::nullopt;
    IssuedDoc issued;
    // Read before the document is moved out below. Missing or unreadable change counts as zero.
    issued.change = Dec::tryParse(rows::textAt(doc->json, "change")).value_or(Dec::zero());
    issued.doc = std::move(*doc);
    return issued;
}

QCoro::Task<IssuedDoc> PosController::issueSale(QList<Tender> tenders, SaleExtras extras)
{
    // issueSale waits several times before it ends, so a second call can arrive while the first is
    // still running.
    if (m_issuing)
        throw busy();
    if (!m_device)
        throw PosError::fromCode(QStringLiteral("device.invalid"));
    if (!m_session)
        throw PosError::fromCode(QStringLiteral("auth.session_expired"));
    if (!m_shift || m_shift->status != QLatin1String("open"))
        throw PosError::fromCode(QStringLiteral("shift.not_found"));
    if (m_cart->isEmpty())
        throw PosError(QStringLiteral("document.lines_required"), QStringLiteral("السلة فاضية. أضف صنفًا أولًا."),
                       QStringLiteral("The cart is empty. Add an item first."));
    ensureCanIssue(ClockGuard::Seen::later);
    if (tenders.isEmpty())
        throw PosError::fromCode(QStringLiteral("pos.payment_required"));
    for (const Tender& tender : tenders) {
        if (tender.method != u"credit")
            continue;
        if (!m_cart->customer())
            throw PosError(QStringLiteral("pos.credit_needs_customer"), QStringLiteral("البيع الآجل يحتاج اختيار العميل."),
                           QStringLiteral("A credit sale needs a customer."));
        if (!m_session->can(QStringLiteral("pos.credit_sale")))
            throw PosError::fromCode(QStringLiteral("perm.denied"));
        // The customer and the permission are the same for every credit tender, so the first one
        // settles the question.
        break;
    }
    {
        // Date, sold serials and permission are read once, so all lines are judged against the
        // same state. The first problem found ends the sale.
        const QString today = riyadhDate(now());
        const QSet<QString> sold = soldSerials();
        const bool canOverride = m_session->can(QStringLiteral("sales.price_override"));
        for (const CartLine& line : m_cart->lines()) {
            std::optional<PosError> problem = checkLine(line, m_catalog, today, m_online, sold);
            if (!problem)
                problem = checkMinPrice(line, canOverride);
            if (problem)
                throw *problem;
        }
    }
    const bool standard = m_cart->invoiceSubtype() == u"standard";
    if (standard)
        checkStandard();

    // Everything the document is made of is taken now: the lines, header and
    // totals the tenders were checked against, whatever happens to the cart
    // during the waits below.
    IssueGuard guard(this, &m_issuing, m_cart.get());
    SaleSnapshot sale = SaleSnapshot::fromCart(*m_cart);
    // An order number already on the cart is kept; otherwise one is taken in the transaction.
    const std::optional<qint64> cartOrderNo = m_cart->orderNo();
    // Copies, because the members can change during the waits while the document must name the
    // device, cashier and shift it began with.
    const DeviceInfo device = *m_device;
    const CashierSession session = *m_session;
    const LocalShift shift = *m_shift;

    const Dec payable = Dec::parse(sale.totals.doc.payable);
    // Zero or negative tips count as none.
    const std::optional<Dec> tips = extras.tips && extras.tips->isPositive() ? extras.tips : std::nullopt;
    // The tenders must cover the tips too: 115.00 payable with 5.00 tips makes 120.00 due.
    const Dec due = payable + tips.value_or(Dec::zero());
    QList<ShiftTender> pairs;
    Dec paid = Dec::zero();
    for (const Tender& tender : tenders) {
        pairs.append(ShiftTender{tender.method, tender.amount});
        paid += tender.amount;
    }
    const std::optional<TenderSettlement> settlement = settleTenders(due, pairs);
    if (!settlement) {
        // settleTenders gives one empty result for both refusals, and the sum tells them apart:
        // 100.00 paid on 120.00 due is underpaid, while 130.00 without a settlement is change that
        // cash does not cover.
        if (paid < due)
            throw PosError::fromCode(QStringLiteral("pos.underpaid"));
        throw PosError::fromCode(QStringLiteral("pos.change_without_cash"));
    }

    bool storedValue = false;
    bool needCustomer = false;
    for (const Tender& tender : tenders) {
        storedValue = storedValue || isStoredValue(tender.method);
        // A gift card sends the sale online too, but asks for no customer.
        needCustomer = needCustomer || tender.method == u"wallet" || tender.method == u"loyalty";
    }
    const bool goesOnline = standard || storedValue;
    QPointer<PosController> alive(this);
    if (goesOnline) {
        // Done before the store transaction opens, so a failure here has used no number.
        co_await readyForStored(needCustomer);
        if (!alive)
            throw StateError(QStringLiteral("the till closed while issuing"));
    }

    // Taken after the wait above, so the document bears the time it is issued and not the time the
    // payment was entered.
    const Stamp at = stamp();
    sale.stamp = DocStamp::of(at.at);
    sale.shiftLocalId = shift.localId;
    sale.shiftId = shift.serverId;
    sale.notes = extras.notes;
    sale.tenders = tenders;
    // Kept beside the tenders as they were given; the signed invoice takes its payment methods
    // from the settled ones.
    for (const ShiftTender& t : settlement->settled)
        sale.settled.append(Tender{t.method, t.amount});
    sale.change = settlement->change;
    sale.tips = tips.value_or(Dec::zero());
    sale.cashier = session.name;
    sale.offline = !m_online;
    sale.extra = extras.extra.is_object() ? extras.extra : Json::object();
    // One key for the direct post and for the outbox item, so both name the same sale.
    const QString idem = uuidV4();
    const bool signable = !standard && canSign();
    bool serialsChanged = false;

    // The captures are references to locals of issueSale, which stay in place because the
    // transaction is awaited before it returns.
    auto body = [&](PosStore& tx) -> QCoro::Task<LocalDoc> {
        // The body runs once; nothing reads the snapshot after it.
        SaleSnapshot doc = std::move(sale);
        doc.localNumber = saleNumber(device.code, tx.nextSeq(QStringLiteral("sale")));
        // The date comes from the document's own stamp, so a sale issued across midnight is
        // counted under the day it bears.
        doc.orderNo = cartOrderNo ? *cartOrderNo : tx.nextSeq(QStringLiteral("order.") + at.date);
        if (!standard) {
            // Reads doc by reference when signDocument calls it, by which time the local number is
            // set.
            std::function<EInvoiceDraft()> draft = [&doc, this] {
                QList<EInvoiceLine> lines;
                for (qsizetype i = 0; i < doc.lines.size(); ++i) {
                    const CartLine& line = doc.lines[i];
                    const Dec discount = line.totalDiscount();
                    lines.append(EInvoiceLine{int(i) + 1, line.nameAr, line.quantity, doc.totals.doc.lines.value(i), line.tax,
                                              discount.isPositive() ? std::optional<Dec>(discount) : std::nullopt});
                }
                QStringList methods;
                for (const Tender& t : doc.settled)
                    methods.append(t.method);
                return EInvoiceDraft{buildEInvoiceInput(doc.totals.documentDiscount, doc.stamp.issueDate, doc.stamp.issueTime,
                                                        lines, doc.localNumber, methods, sellerFromSettings(m_posSettings),
                                                        doc.totals.doc, QStringLiteral("388"))};
            };
            doc.einvoice = co_await signDocument(tx, std::move(draft), at.at, signable);
            if (!alive)
                throw StateError(QStringLiteral("the till closed while issuing"));
        }
        IssueTail tail;
        tail.kind = QStringLiteral("sale");
        tail.idem = idem;
        tail.localNumber = doc.localNumber;
        tail.occurredAt = doc.stamp.occurredAt;
        tail.shiftLocalId = shift.localId;
        tail.userId = session.userId;
        // Built only now, because the payload is made from the snapshot with its numbers and
        // signature filled in.
        tail.sent = salePayload(doc);
        if (goesOnline) {
            tail.post = [this, &session, &idem](Json& sent) -> QCoro::Task<Json> {
                co_return co_await m_api.sale(sent, session.token, idem);
            };
        }
        tail.document = [&doc](Json& sent, bool offline) {
            // Either cause is enough: the till was offline at the start, or the post found the
            // network unreachable.
            doc.offline = doc.offline || offline;
            return saleDocument(doc, std::move(sent));
        };
        tail.documentHoldsSent = true;
        LocalDoc stored = co_await postOrQueue(tx, std::move(tail));
        // Comes after the post, so a refused sale marks no serials; being in the same transaction,
        // the list and the document commit together.
        serialsChanged = markSerialsSold(tx, doc.lines);
        // Lets the caller write its own records in the sale's transaction; if it throws, the sale
        // is not stored either.
        if (extras.inTransaction)
            extras.inTransaction(tx, stored);
        co_return stored;
    };
    LocalDoc stored = co_await m_store.transaction(body);
    // The sale is committed although the controller is gone, so it is returned as issued without
    // touching a member.
    if (!alive) {
        IssuedDoc gone;
        gone.doc = std::move(stored);
        gone.change = settlement->change;
        co_return gone;
    }

    // Committed: from here on nothing may report the sale as failed.
    guard.release();
    // The catalog's serials are built again in the background (its products
    // stay shared); until they are, "serials.sold"
    // already keeps the sold pieces from being sold again.
    if (serialsChanged) {
        CatalogChange sold;
        sold.otherScopes = true;
        spawn(reloadCatalog(std::move(sold)), QStringLiteral("catalog after sold serials"));
    }
    // Cleared before publishDisplay, because displayState adds the QR code only when the cart is
    // empty.
    m_cart->clear();
    const Json qr = stored.json.value("qr", Json());
    // A document without a QR code also removes the previous sale's code from the display.
    m_lastQr = qr.is_string() ? std::optional<QString>(qstr(qr.get<std::string>())) : std::nullopt;
    publishDisplay();
    // A sale that does not go online is always queued, under a new key.
    afterWrite(goesOnline ? std::nullopt : std::optional<int>(1));

    // One cash tender is enough: a sale split between cash and card opens the drawer.
    bool hasCash = false;
    for (const Tender& tender : tenders)
        hasCash = hasCash || tender.method == u"cash";
    std::optional<PrinterException> printError;
    // When a receipt prints, the drawer request travels with it. The separate kick is only for
    // tills that do not print by themselves, so the drawer is not asked to open twice.
    if (m_printer.kind != PrinterKind::none && m_printer.autoPrint && m_printReceipt) {
        printError = co_await printIssued(stored, hasCash);
    } else if (hasCash && m_printer.kind != PrinterKind::none && m_printer.openDrawer) {
        // Not awaited, so a slow printer does not hold back the result.
        spawn(kickDrawer(), QStringLiteral("drawer kick"));
    }
    // Only locals are used after the print wait, so the result does not depend on the controller
    // still being there.
    IssuedDoc result;
    result.doc = std::move(stored);
    result.change = settlement->change;
    result.printError = std::move(printError);
    co_return result;
}

} // namespace pos
