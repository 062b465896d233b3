// Calls that need the back office and a signed-in cashier: the shared call
// helpers, the quick product, stock in other branches and receipt sending.
#include "pos_controller/pos_controller.h"

#include "core/dec_json.h"
#include "core/pos_error.h"
#include "core/riyadh_time.h"
#include "device/pos_api.h"
#include "store/pos_store.h"

#include "t1_api/t1_api_client.h"
#include "t1_api/t1_api_exception.h"

#include <QPointer>
#include <QUrl>

namespace pos {

namespace {

// Tells a back office that could not be reached from one that answered with a refusal. callOnline
// turns the first into the "needs a connection" message and passes the second on as it came.
bool isNetwork(const t1api::T1ApiException& e)
{
    return e.code() == QLatin1String("network.unreachable");
}

// A JSON string gives its bare text, and other values give their JSON form, so "A7" becomes A7 and
// the number 42 becomes "42". Null gives an empty QString rather than the word "null", which
// matters where the text is used as an id.
QString textOf(const Json& value)
{
    if (value.is_null())
        return QString();
    return value.is_string() ? qstr(value.get<std::string>()) : qstr(value.dump());
}

// A missing key and an explicit null both give nullopt, while an empty string still counts as a
// value. Callers rely on this when they put their default in with value_or.
std::optional<QString> optText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    return textOf(*it);
}

} // namespace

// Hands out a copy, so a caller keeps its token across a co_await even if m_session is reset
// meanwhile, as unpair does.
CashierSession PosController::sessionOrThrow() const
{
    if (!m_session)
        throw PosError::fromCode(QStringLiteral("auth.session_expired"));
    return *m_session;
}

// The action texts become the subject of the sentence: "Adding a product" gives "Adding a product
// needs a connection. Connect, then retry."
PosError PosController::needsOnline(const QString& actionAr, const QString& actionEn)
{
    return PosError(QStringLiteral("pos.needs_online"),
                    actionAr + QStringLiteral(" يحتاج اتصال بالإنترنت. اتصل ثم أعد المحاولة."),
                    actionEn + QStringLiteral(" needs a connection. Connect, then retry."));
}

// Runs a token-taking request under the rules shared by the online actions: a session first, then
// a connection, then the call itself. The arguments are taken by value because the coroutine
// outlives the caller's temporaries. Holding the TokenCall in this frame also keeps its lambda
// captures alive while the request is suspended.
QCoro::Task<Json> PosController::callOnline(QString actionAr, QString actionEn, TokenCall call)
{
    const CashierSession session = sessionOrThrow();
    if (!m_online)
        throw needsOnline(actionAr, actionEn);
    // The controller can be destroyed while the reply is awaited. The pointer turns null then, so
    // it has to be tested before members are touched again.
    QPointer<PosController> alive(this);
    try {
        Json reply = co_await call(session.token);
        co_return reply;
    } catch (const t1api::T1ApiException& e) {
        if (!isNetwork(e))
            throw PosError::fromApi(e);
        // Only a network failure gets here. A live controller is marked offline and its listeners
        // told, and then the throw below reports the same error as being offline from the start.
        if (alive) {
            markOffline(&e);
            notify();
        }
    }
    throw needsOnline(actionAr, actionEn);
}

t1api::T1Headers PosController::staffHeaders(const QString& token) const
{
    return m_api.headers(token);
}

// Lowest of the request helpers: it adds the staff headers and returns the reply whatever its JSON
// shape. Callers that need an object use callMap, while stockElsewhere comes here directly because
// it expects an array.
QCoro::Task<Json> PosController::call(QByteArray method, QString path, QString token, Json body, Json query)
{
    t1api::T1RequestOptions options;
    // Has to be read before the body is moved from on the next line. A null body means none is
    // sent, which is how the stock lookup makes a plain GET.
    options.hasBody = !body.is_null();
    options.body = std::move(body);
    options.query = std::move(query);
    options.headers = staffHeaders(token);
    Json reply = co_await m_api.client().request(method, path, std::move(options));
    co_return reply;
}

// Same as call, but a reply that is not a JSON object becomes an API exception, so callers can
// read keys without checking the shape first. Its code is "response.invalid", so callOnline shows
// it as an API error and does not mark the till offline.
QCoro::Task<Json> PosController::callMap(QByteArray method, QString path, QString token, Json body, Json query)
{
    Json reply = co_await call(std::move(method), std::move(path), std::move(token), std::move(body), std::move(query));
    if (!reply.is_object()) {
        throw t1api::T1ApiException(200, QStringLiteral("response.invalid"),
                                    {.messageAr = QStringLiteral("وصل رد غير متوقع من الخادم."),
                                     .messageEn = QStringLiteral("Unexpected server response."),
                                     .details = reply});
    }
    co_return reply;
}

// Creates the product at the back office, pulls the catalog, and returns the catalog's own entry
// when the new id is in it. Otherwise it builds a product from the values sent, so the cashier can
// go on without waiting for a later pull.
QCoro::Task<Product> PosController::quickAddProduct(std::optional<QString> barcode, QString description, Dec price)
{
    const CashierSession session = sessionOrThrow();
    // Checked before the request is built, so a cashier without the right sends nothing.
    if (!session.can(QStringLiteral("products.manage")))
        throw PosError::fromCode(QStringLiteral("perm.denied"));
    const QString name = description.trimmed();
    const std::optional<QString> code = barcode ? std::optional<QString>(barcode->trimmed()) : std::nullopt;
    Json body = Json::object();
    body["nameAr"] = utf8(name);
    body["type"] = "stocked";
    body["salePrice"] = utf8(price.toFixed(2));
    body["taxCategory"] = "S";
    body["taxRate"] = "15";
    // Only a trimmed code longer than three characters goes out: "1234" is sent, while "123"
    // leaves the request without a barcodes key.
    if (code && code->size() > 3)
        body["barcodes"] = Json::array({utf8(*code)});
    QPointer<PosController> alive(this);
    // The body is captured by value since callOnline runs this later, with the token it took from
    // the session.
    TokenCall post = [this, body](QString token) -> QCoro::Task<Json> {
        Json reply = co_await callMap(QByteArrayLiteral("POST"), QStringLiteral("/v1/products"), token, body);
        co_return reply;
    };
    const Json reply = co_await callOnline(QStringLiteral("إضافة منتج"), QStringLiteral("Adding a product"), std::move(post));
    if (!alive)
        throw PosError::fromCode(QStringLiteral("auth.session_expired"));
    co_await pullCatalog(false);
    if (!alive)
        throw PosError::fromCode(QStringLiteral("auth.session_expired"));
    const QString id = textOf(reply.value("id", Json()));
    if (const Product* known = m_catalog.productById(id)) {
        // The pointer leads into m_catalog, which a later pull or unpairing can replace, so the
        // caller gets a copy.
        Product copy = *known;
        co_return copy;
    }
    // Reached when the pull did not bring the new id. Type, tax category and rate repeat what the
    // request carried, so this entry agrees with what was asked for.
    Product made;
    made.id = id;
    made.sku = optText(reply, "sku").value_or(QString());
    made.nameAr = name;
    made.type = QStringLiteral("stocked");
    made.tracking = QStringLiteral("none");
    made.salePrice = price.toFixed(2);
    made.tax = TaxSpec::forProduct(QStringLiteral("S"), QStringLiteral("15"));
    if (code)
        made.barcodes.append(BarcodeEntry{*code, std::nullopt, std::nullopt});
    co_return made;
}

// A reply that is not an array gives an empty list, and elements that are not objects are skipped,
// so one bad row does not cost the others.
QCoro::Task<QList<BranchStock>> PosController::stockElsewhere(QString productId)
{
    const Json query = {{"productId", utf8(productId)}};
    TokenCall get = [this, query](QString token) -> QCoro::Task<Json> {
        Json reply = co_await call(QByteArrayLiteral("GET"), QStringLiteral("/v1/pos/lookup/stock"), token, nullptr, query);
        co_return reply;
    };
    const Json reply = co_await callOnline(QStringLiteral("الاستعلام عن الفروع الأخرى"),
                                           QStringLiteral("Looking up other branches"), std::move(get));
    QList<BranchStock> rows;
    if (!reply.is_array())
        co_return rows;
    for (const Json& element : reply) {
        if (!element.is_object())
            continue;
        BranchStock row;
        row.branchId = textOf(element.value("branch_id", Json()));
        row.nameAr = optText(element, "name_ar").value_or(QString());
        row.nameEn = optText(element, "name_en");
        row.qty = decFromJson(element.value("qty", Json()));
        row.price = optText(element, "price").value_or(QStringLiteral("0"));
        const auto current = element.find("current");
        // Only a JSON true marks the current branch. A missing key, the text "true" or the number
        // 1 all give false.
        row.current = current != element.end() && current->is_boolean() && current->get<bool>();
        rows.append(row);
    }
    co_return rows;
}

// Sends the receipt link for an invoice the server already holds, syncing first when it has no
// server id yet. An empty result means that the reply had no link or that the controller was
// destroyed on the way.
QCoro::Task<QString> PosController::sendReceipt(LocalDoc doc, QString channel, bool consent, QString recipient)
{
    if (!consent) {
        throw PosError(QStringLiteral("pos.receipt_consent"),
                       QStringLiteral("إرسال الإيصال يحتاج موافقة العميل على استلامه على هذه القناة. اسأله ثم أشّر على الموافقة."),
                       QStringLiteral("Sending the receipt needs the customer’s consent to receive it on this channel. Ask, "
                                      "then tick the consent."));
    }
    const QString actionAr = QStringLiteral("إرسال الإيصال");
    const QString actionEn = QStringLiteral("Sending the receipt");
    // The session is only tested here, and its value is not used. This check and the connection
    // check come before the sync, and callOnline repeats both later because the sync takes time.
    sessionOrThrow();
    if (!m_online)
        throw needsOnline(actionAr, actionEn);
    QPointer<PosController> alive(this);
    // The stored copy is preferred because the document passed in may date from before a sync gave
    // it its documentId. The argument is the fallback when the store has no such number.
    LocalDoc current = m_store.doc(doc.localNumber).value_or(doc);
    if (!current.documentId) {
        co_await syncNow(false);
        if (!alive)
            co_return QString();
        co_await settle();
        if (!alive)
            co_return QString();
        // Read again because the sync writes the server id to the store, not to this local copy.
        if (std::optional<LocalDoc> again = m_store.doc(current.localNumber))
            current = *again;
    }
    if (!current.documentId) {
        throw PosError(QStringLiteral("pos.receipt_not_synced"),
                       QStringLiteral("الفاتورة ما وصلت للخادم بعد، فما نقدر نرسل رابطها. انتظر المزامنة ثم أرسلها من «الفواتير "
                                      "وإعادة الطباعة»."),
                       QStringLiteral("The invoice has not reached the server yet, so its link cannot be sent. Wait for the "
                                      "sync, then send it from «Receipts & reprint»."));
    }
    Json body = Json::object();
    body["channel"] = utf8(channel);
    body["to"] = utf8(recipient.trimmed());
    body["consent"] = true;
    // The sale's customer is kept in the payload it was sent with.
    if (const auto payload = current.json.find("payload"); payload != current.json.end() && payload->is_object()) {
        if (const auto customer = payload->find("customerId"); customer != payload->end() && !customer->is_null())
            body["customerId"] = *customer;
    }
    // Percent-encoding keeps the id within one path segment: "a/b" becomes "a%2Fb" and adds no
    // extra level.
    const QString path = QStringLiteral("/v1/pos/receipts/") + QString::fromLatin1(QUrl::toPercentEncoding(*current.documentId))
                         + QStringLiteral("/send");
    TokenCall post = [this, path, body](QString token) -> QCoro::Task<Json> {
        Json reply = co_await callMap(QByteArrayLiteral("POST"), path, token, body);
        co_return reply;
    };
    const Json reply = co_await callOnline(actionAr, actionEn, std::move(post));
    if (!alive)
        co_return QString();
    // Reached only after the server accepted the request, since a refusal leaves through an
    // exception. Each sending adds one entry with channel and Riyadh time, and the recipient is
    // not part of it.
    LocalDoc updated = current;
    Json sentTo = updated.json.value("sentTo", Json::array());
    // push_back throws on a value that is neither an array nor null, so a stored value of another
    // shape is replaced by an empty list.
    if (!sentTo.is_array())
        sentTo = Json::array();
    sentTo.push_back(Json{{"channel", utf8(channel)}, {"at", utf8(riyadhIso(now()))}});
    updated.json["sentTo"] = std::move(sentTo);
    m_store.updateDoc(updated);
    notify();
    co_return optText(reply, "link").value_or(QString());
}

} // namespace pos
