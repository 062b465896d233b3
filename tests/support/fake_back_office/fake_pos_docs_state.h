#pragma once

#include "fake_back_office/fake_reply.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace pos::test {

// What POST /v1/pos/sales and /v1/pos/refunds saw, and their levers. Both
// apply a document once per "idempotency-key" into the same list the outbox
// push applies to (FakeSyncState::applied), so a post and a later push of
// the same key count once.
struct FakePosDocsState {
    // The "idempotency-key" header of every post, in order ("" when absent).
    QStringList keys;
    int salePosts = 0;
    int refundPosts = 0;
    // The next posts are applied, then answered with a dropped connection
    // (as a time-out after the back office did its part).
    int dropAfterApply = 0;
    // A reply instead of applying (a refusal), asked per post with its kind
    // and body.
    std::function<std::optional<FakeReply>(const QString& kind, const nlohmann::ordered_json& body)> refuse;
};

} // namespace pos::test
