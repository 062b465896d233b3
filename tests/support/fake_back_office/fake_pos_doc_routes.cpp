// The immediate posts of sales and refunds.
#include "fake_back_office/fake_back_office.h"

namespace pos::test {
namespace {

std::string s(const QString& text) { return text.toStdString(); }

// Counts and records the key before any check, so a post refused for its device, its sign-in or by
// the refuse lever still shows in the counters. The checks then run in a fixed order: device,
// staff token, lever, key lookup.
FakeReply post(FakeBackOfficeState& state, FakeRequest& request, const QString& kind)
{
    FakePosDocsState& docs = state.posDocs;
    const QString idem = QString::fromUtf8(request.header("idempotency-key").value_or(QByteArray()));
    docs.keys.append(idem);
    (kind == u"sale" ? docs.salePosts : docs.refundPosts) += 1;
    const FakeDevice* device = state.deviceByToken(QString::fromUtf8(request.header("x-t1-device").value_or(QByteArray())));
    if (!device || !device->active)
        return FakeReply::error(401, QStringLiteral("device.invalid"));
    const QString userId = state.staffTokens.value(request.bearer());
    if (userId.isEmpty())
        return FakeReply::error(401, QStringLiteral("auth.expired"));
    const Json body = request.json();
    // Asked before the key is looked up and before anything is stored, so a refused document
    // leaves no trace in the applied list and its key can still be applied by a later post.
    if (docs.refuse) {
        if (std::optional<FakeReply> reply = docs.refuse(kind, body))
            return *reply;
    }
    FakeSyncState& sync = state.sync;
    QString entityId;
    // A post without a key never matches an earlier one and is applied as new each time.
    if (const FakePushedItem* done = idem.isEmpty() ? nullptr : sync.appliedItem(idem)) {
        entityId = done->entityId;
    } else {
        FakePushedItem item;
        item.idem = idem;
        item.kind = kind;
        item.userId = userId;
        item.occurredAt = QString::fromStdString(body.value("occurredAt", std::string()));
        item.payload = body;
        // Numbered by the shared list, whatever the kinds in it: with two items applied, the next
        // sale becomes "sale-3".
        item.entityId = QStringLiteral("%1-%2").arg(kind).arg(sync.applied.size() + 1);
        sync.applied.append(item);
        if (sync.onApplied)
            sync.onApplied(item);
        entityId = item.entityId;
    }
    // Placed after the apply step, so a retry with the same key finds the stored item and gets the
    // id the lost answer would have carried.
    if (docs.dropAfterApply > 0) {
        --docs.dropAfterApply;
        return FakeReply::dropped();
    }
    return FakeReply::json(Json{{"id", s(entityId)}});
}

} // namespace

void installPosDocRoutes(FakeBackOffice& office)
{
    // The handlers keep a reference to this state, so it has to live as long as the routes can be
    // called.
    FakeBackOfficeState& state = office.state();
    office.route("POST", QStringLiteral("/v1/pos/sales"),
                 [&state](FakeRequest& request) { return post(state, request, QStringLiteral("sale")); });
    office.route("POST", QStringLiteral("/v1/pos/refunds"),
                 [&state](FakeRequest& request) { return post(state, request, QStringLiteral("refund")); });
}

} // namespace pos::test
