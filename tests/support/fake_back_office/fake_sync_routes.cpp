// The synchronisation paths: catalog pull, outbox push, and the look-up of a
// sold document that a queued refund needs before it is pushed.
#include "fake_back_office/fake_back_office.h"

namespace pos::test {
namespace {

// Json takes std::string and not QString, so text passes through here on its way into an answer.
std::string s(const QString& text) { return text.toStdString(); }

// A string gives its text and any other value its JSON text. Null gives the word null here, not an
// empty string as in the restaurant routes, so a missing field does not test as empty.
QString textOf(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>())
                             : QString::fromStdString(value.dump());
}

FakeReply deviceInvalid()
{
    return FakeReply::error(401, QStringLiteral("device.invalid"),
                            QStringLiteral("الجهاز غير مربوط أو موقوف. اربطه من جديد من الإعدادات ← الأجهزة."),
                            QStringLiteral("This device is not paired or was disabled. Pair it again from Settings → Devices."));
}

FakeReply authExpired()
{
    return FakeReply::error(401, QStringLiteral("auth.expired"), QStringLiteral("انتهت الجلسة. سجّل الدخول من جديد."),
                            QStringLiteral("Your session has expired. Sign in again."));
}

// A device must be paired and also active. One that was switched off gets the same answer as one
// never paired.
bool deviceKnown(FakeBackOfficeState& state, const FakeRequest& request)
{
    const FakeDevice* device = state.deviceByToken(QString::fromUtf8(request.header("x-t1-device").value_or(QByteArray())));
    return device && device->active;
}

// A placeholder that stands for a raw row in a page's JSON until the page
// is written out.
Json rawSlot(QList<QByteArray>& raws, const FakeSyncState::Row& row)
{
    // The raw text is set aside and its index written into the placeholder: the first raw row on a
    // page becomes raw:0 behind a control character. That character keeps the placeholder apart
    // from ordinary text in a row.
    raws.append(*row.raw);
    return Json(std::string("\x01raw:") + std::to_string(raws.size() - 1));
}

Json rowOnPage(QList<QByteArray>& raws, const FakeSyncState::Row& row)
{
    return row.raw ? rawSlot(raws, row) : row.json;
}

// The page's text, each raw row's placeholder replaced by its text.
FakeReply pageReply(const Json& body, const QList<QByteArray>& raws)
{
    if (raws.isEmpty())
        return FakeReply::json(body);
    QByteArray text = QByteArray::fromStdString(body.dump());
    for (qsizetype i = 0; i < raws.size(); ++i)
        text.replace(QByteArray("\"\\u0001raw:") + QByteArray::number(i) + '"', raws[i]);
    return FakeReply::raw(200, text, "application/json");
}

// The rows of one page of a listing and the cursor after it.
FakeReply page(const QList<Json>& listing, const QList<QByteArray>& raws, int offset, int limit, bool full, const QString& continuation,
               qint64 revision)
{
    Json rows = Json::array();
    for (int i = offset; i < listing.size() && i < offset + limit; ++i)
        rows.push_back(listing[i]);
    // The cursor depends on whether rows remain. Five changes since revision 7 with a limit of 2
    // give c:7:2, then c:7:4, and the last page gives r followed by the current revision, from
    // which the next pull starts.
    const bool more = offset + limit < listing.size();
    Json body = Json::object();
    body["rows"] = std::move(rows);
    if (full)
        body["full"] = true;
    body["cursor"] = more ? s(continuation + QString::number(offset + limit)) : s(QStringLiteral("r%1").arg(revision));
    if (more)
        body["more"] = true;
    return pageReply(body, raws);
}

// Whether a row is for the branch: a row naming "available_branches" is
// for those branches only.
bool forBranch(const Json& row, const QString& branchId)
{
    // A row without the field, or with an empty list, is for every branch. Entries that are not
    // strings match no branch.
    const auto branches = row.find("available_branches");
    if (branches == row.end() || !branches->is_array() || branches->empty())
        return true;
    for (const Json& id : *branches) {
        if (id.is_string() && QString::fromStdString(id.get<std::string>()) == branchId)
            return true;
    }
    return false;
}

// A full listing holds the rows for the device's branch only; a listing of
// changes holds every changed row (the till leaves out what its branch does
// not sell).
FakeReply pull(FakeSyncState& sync, const FakeRequest& request, const QString& branchId)
{
    // Counted before the hook, so a pull the hook answers counts too. A hook that returns nothing
    // lets the usual answer follow.
    ++sync.pullRequests;
    const QString scope = request.queryValue(QStringLiteral("scope")).value_or(QString());
    const std::optional<QString> cursor = request.queryValue(QStringLiteral("cursor"));
    if (sync.pullHook) {
        if (std::optional<FakeReply> reply = sync.pullHook(scope, cursor))
            return *reply;
    }
    // Without a limit a page holds 500 rows. A limit that is not a number reads as 0 and is raised
    // to 1, so a page can always move forward.
    const int limit = qBound(1, request.queryValue(QStringLiteral("limit")).value_or(QStringLiteral("500")).toInt(), 5000);
    const QList<FakeSyncState::Row> rows = sync.catalog.value(scope);

    // Cursors: "f:<offset>" continues a full listing, "c:<since>:<offset>"
    // a listing of changes, "r<revision>" asks for the changes since then.
    const QString c = cursor.value_or(QString());
    // A negative since means a full listing, which is what a missing or unreadable cursor leads
    // to. "r12" asks for changes after revision 12, "c:12:500" continues them at row 500, and
    // "f:500" leaves since negative and only sets the offset.
    qint64 since = -1;
    int offset = 0;
    if (c.startsWith(QLatin1String("f:"))) {
        offset = c.mid(2).toInt();
    } else if (c.startsWith(QLatin1String("c:"))) {
        const QStringList parts = c.split(QLatin1Char(':'));
        since = parts.value(1).toLongLong();
        offset = parts.value(2).toInt();
    } else if (c.startsWith(QLatin1Char('r'))) {
        bool ok = false;
        since = c.mid(1).toLongLong(&ok);
        if (!ok)
            since = -1;
    }
    // The mark is used up by the first pull that does not continue a full listing. A full listing
    // already under way runs to its end and leaves the mark for the pull after it.
    if (sync.forceFull.contains(scope) && !c.startsWith(QLatin1String("f:"))) {
        sync.forceFull.remove(scope);
        since = -1;
        offset = 0;
    }

    QList<Json> listing;
    if (since < 0) {
        // The offset of a full listing counts the scope's stored rows, so a
        // page costs its own rows however long the scope is.
        Json pageRows = Json::array();
        QList<QByteArray> raws;
        int next = qMax(0, offset);
        // The limit counts the rows kept, while next counts all the rows passed, including those
        // of other branches. The cursor must carry next, or the following page would repeat rows.
        for (; next < rows.size() && int(pageRows.size()) < limit; ++next) {
            if (forBranch(rows[next].json, branchId))
                pageRows.push_back(rowOnPage(raws, rows[next]));
        }
        // Trailing rows of other branches are skipped, so "more" is not promised when nothing is
        // left for this one. Take four rows, the second and fourth for another branch, and a limit
        // of 1: the first page ends at f:2, and the second passes the fourth row and ends the
        // listing.
        while (next < rows.size() && !forBranch(rows[next].json, branchId))
            ++next;
        const bool more = next < rows.size();
        Json body = Json::object();
        body["rows"] = std::move(pageRows);
        body["full"] = true;
        body["cursor"] = more ? s(QStringLiteral("f:%1").arg(next)) : s(QStringLiteral("r%1").arg(sync.revision));
        if (more)
            body["more"] = true;
        return pageReply(body, raws);
    }
    QList<FakeSyncState::Row> changed;
    for (const FakeSyncState::Row& row : rows) {
        // The comparison is strict, so a till holding r12 does not get the row of revision 12
        // again.
        if (row.revision > since)
            changed.append(row);
    }
    // putRow replaces a row where it stands, so stored order is not the order of change. Sorting
    // by revision sends the oldest change first.
    std::stable_sort(changed.begin(), changed.end(),
                     [](const FakeSyncState::Row& a, const FakeSyncState::Row& b) { return a.revision < b.revision; });
    QList<QByteArray> raws;
    // Raw rows are numbered over the whole list of changes, not per page. Placeholders for rows
    // off the page do not occur in its text, so their replacements do nothing.
    for (const FakeSyncState::Row& row : changed)
        listing.append(rowOnPage(raws, row));
    return page(listing, raws, offset, limit, false, QStringLiteral("c:%1:").arg(since), sync.revision);
}

Json applyItem(FakeSyncState& sync, const Json& item, const QString& userId)
{
    const QString idem = textOf(item.value("idempotencyKey", Json()));
    // Each arrival is counted, repeats included, and before anything is decided. Comparing
    // received with timesApplied shows whether an item was sent again without being applied again.
    sync.received[idem] += 1;
    sync.receivedWith[idem] = userId;
    // A key already applied is answered with the entity id of the first time. Nothing is added and
    // onApplied is not called.
    if (const FakePushedItem* done = sync.appliedItem(idem)) {
        return Json{{"idempotencyKey", s(idem)}, {"status", "duplicate"}, {"entityId", s(done->entityId)},
                    {"result", {{"id", s(done->entityId)}}}, {"error", nullptr}};
    }
    if (sync.decide) {
        // A decided item gets the test's answer under its own key and is not added to applied. If
        // it is pushed again it is therefore no duplicate, and decide is asked once more.
        if (std::optional<Json> result = sync.decide(item)) {
            Json answer = *result;
            answer["idempotencyKey"] = s(idem);
            return answer;
        }
    }
    FakePushedItem pushed;
    pushed.idem = idem;
    pushed.kind = textOf(item.value("kind", Json()));
    pushed.userId = userId;
    pushed.occurredAt = textOf(item.value("occurredAt", Json()));
    pushed.payload = item.value("payload", Json::object());
    // The number runs over applied items of every kind: a sale applied after two other items
    // becomes sale-3.
    pushed.entityId = QStringLiteral("%1-%2").arg(pushed.kind).arg(sync.applied.size() + 1);
    sync.applied.append(pushed);
    // Called once the item is in applied, so the hook can already find it there.
    if (sync.onApplied)
        sync.onApplied(pushed);
    Json result{{"id", s(pushed.entityId)}};
    // The list has grown by now, so its size is the same number the entity id carries:
    // shift_open-3 opens shift SH-3.
    if (pushed.kind == QLatin1String("shift_open"))
        result["number"] = s(QStringLiteral("SH-%1").arg(sync.applied.size()));
    return Json{{"idempotencyKey", s(idem)}, {"status", "applied"}, {"entityId", s(pushed.entityId)},
                {"result", std::move(result)}, {"error", nullptr}};
}

FakeReply push(FakeBackOfficeState& state, const FakeRequest& request)
{
    FakeSyncState& sync = state.sync;
    ++sync.pushRequests;
    if (!deviceKnown(state, request))
        return deviceInvalid();
    const QString userId = state.staffTokens.value(request.bearer());
    // A token that is not in staffTokens yields an empty user id, and the whole push is refused
    // before any item is read.
    if (userId.isEmpty())
        return authExpired();
    const Json body = request.json();
    if (!body.is_object() || !body.value("items", Json()).is_array())
        return FakeReply::error(400, QStringLiteral("request.invalid"), QStringLiteral("الطلب ناقص."),
                                QStringLiteral("The request is incomplete."));

    // The hook is asked once for each push that gets this far. A fault that is not afterApply
    // answers at once, with no item received or applied.
    const std::optional<FakePushFault> fault = sync.pushFault ? sync.pushFault() : std::nullopt;
    if (fault && !fault->afterApply)
        return fault->reply;
    Json results = Json::array();
    for (const Json& item : body["items"]) {
        if (!item.is_object())
            continue;
        // An unanswered item is neither counted nor applied and gets no result. Results can
        // therefore be fewer than the items sent, and are told apart by their idempotency key and
        // not by position.
        if (sync.unanswered.contains(textOf(item.value("idempotencyKey", Json()))))
            continue;
        results.push_back(applyItem(sync, item, userId));
    }
    // The items are applied by now and only the answer is replaced, so when the till pushes them
    // again they come back as duplicates.
    if (fault)
        return fault->reply;
    return FakeReply::json(Json{{"results", std::move(results)}});
}

// The sold document as the back office shows it, from an applied sale.
Json documentOf(const FakePushedItem& sale)
{
    const Json& payload = sale.payload;
    Json lines = Json::array();
    int lineNo = 0;
    // Lines are numbered from 1 and get ids such as sale-3-L2. A line without a description shows
    // its product id. Returned quantities are written as zero, so a test that needs a partly
    // refunded sale puts its own document into sync.documents.
    for (const Json& line : payload.value("lines", Json::array())) {
        ++lineNo;
        lines.push_back(Json{{"id", s(QStringLiteral("%1-L%2").arg(sale.entityId).arg(lineNo))},
                             {"lineNo", lineNo},
                             {"description", line.value("description", line.value("productId", Json()))},
                             {"quantity", line.value("quantity", Json("1"))},
                             {"returnedQty", "0"},
                             {"unitPrice", line.value("unitPrice", Json("0"))},
                             {"discount", line.value("discount", Json("0.00"))}});
    }
    return Json{{"id", s(sale.entityId)},
                {"localNumber", payload.value("localNumber", Json())},
                {"issueDate", payload.value("issueDate", Json())},
                {"pricesIncludeTax", payload.value("pricesIncludeTax", Json(true))},
                {"documentDiscount", payload.value("documentDiscount", Json("0.00"))},
                {"documentDiscountReturned", "0.00"},
                {"payments", payload.value("payments", Json::array())},
                {"lines", std::move(lines)}};
}

FakeReply lookup(FakeBackOfficeState& state, const FakeRequest& request)
{
    if (!deviceKnown(state, request))
        return deviceInvalid();
    if (!state.staffTokens.contains(request.bearer()))
        return authExpired();
    const QString number = request.queryValue(QStringLiteral("number")).value_or(QString());
    // A document set by the test wins over an applied sale with the same number.
    if (state.sync.documents.contains(number))
        return FakeReply::json(state.sync.documents.value(number));
    for (const FakePushedItem& item : state.sync.applied) {
        // Only sales are searched, in the order they were applied, and the first match answers.
        // The number may be the till's local number or the back office's entity id.
        if (item.kind == QLatin1String("sale")
            && (textOf(item.payload.value("localNumber", Json())) == number || item.entityId == number))
            return FakeReply::json(documentOf(item));
    }
    return FakeReply::error(404, QStringLiteral("document.not_found"), QStringLiteral("المستند غير موجود."),
                            QStringLiteral("Document not found."));
}

} // namespace

// A row with a known id is replaced in place, so the offsets of a full listing under way still
// point at the same rows. Either way the row gets a new revision, which makes it a change for
// tills that pull later.
void FakeSyncState::putRow(const QString& scope, const Json& row)
{
    const QString id = textOf(row.value("id", Json()));
    QList<Row>& rows = catalog[scope];
    ++revision;
    for (Row& existing : rows) {
        if (textOf(existing.json.value("id", Json())) == id) {
            existing = {row, revision};
            return;
        }
    }
    rows.append({row, revision});
}

void FakeSyncState::putRawRow(const QString& scope, const QByteArray& text)
{
    ++revision;
    // The row is stored with an empty object beside its text, so it names no branch and goes to
    // all of them. It has no id to be matched by, so putting the same text twice adds two rows.
    catalog[scope].append({Json::object(), revision, text});
}

void FakeSyncState::removeRow(const QString& scope, const QString& id)
{
    QList<Row>& rows = catalog[scope];
    rows.removeIf([&id](const Row& row) { return textOf(row.json.value("id", Json())) == id; });
    ++revision;
    // A list of changes has no way to say that a row is gone. The scope's next pull is therefore
    // answered with a full listing, from which the row is missing.
    forceFull.insert(scope);
}

// The pointer leads into applied and holds only until that list changes, so use it before anything
// is appended. Null means the key was never applied.
const FakePushedItem* FakeSyncState::appliedItem(const QString& idem) const
{
    for (const FakePushedItem& item : applied) {
        if (item.idem == idem)
            return &item;
    }
    return nullptr;
}

// Counts over the whole list instead of stopping at the first match, so an item applied twice
// would show as 2.
int FakeSyncState::timesApplied(const QString& idem) const
{
    int n = 0;
    for (const FakePushedItem& item : applied)
        n += item.idem == idem ? 1 : 0;
    return n;
}

void installSyncRoutes(FakeBackOffice& office)
{
    FakeBackOfficeState& state = office.state();
    // A pull needs only a paired, active device, so a till can fetch its catalog before anyone
    // signs in. Push and lookup check the staff token as well, inside their own functions.
    office.route("GET", QStringLiteral("/v1/sync/pull"), [&state](FakeRequest& request) {
        if (!deviceKnown(state, request))
            return deviceInvalid();
        // The device is found, since deviceKnown has just checked the same header. Its branch
        // decides which rows a full listing holds.
        const FakeDevice* device =
            state.deviceByToken(QString::fromUtf8(request.header("x-t1-device").value_or(QByteArray())));
        return pull(state.sync, request, device->branchId);
    });
    office.route("POST", QStringLiteral("/v1/sync/push"),
                 [&state](FakeRequest& request) { return push(state, request); });
    office.route("GET", QStringLiteral("/v1/pos/documents/lookup"),
                 [&state](FakeRequest& request) { return lookup(state, request); });
}

} // namespace pos::test
