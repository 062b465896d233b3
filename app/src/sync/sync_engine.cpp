#include "sync/sync_engine.h"

#include "device/pos_api.h"
#include "store/pos_store.h"

namespace pos {

struct SyncEngine::Run {};
struct SyncEngine::Pass {};

const QStringList& SyncEngine::scopes()
{
    static const QStringList kScopes{
        QStringLiteral("units"),     QStringLiteral("categories"), QStringLiteral("reasons"),
        QStringLiteral("products"),  QStringLiteral("customers"),  QStringLiteral("variants"),
        QStringLiteral("batches"),   QStringLiteral("serials"),    QStringLiteral("promotions"),
        QStringLiteral("price_lists"),
    };
    return kScopes;
}

SyncEngine::SyncEngine(PosStore& store, PosApi& api, TokenFor tokenFor, ItemCallback onPushed,
                       ItemCallback onRejected)
    : m_store(store)
    , m_api(api)
    , m_tokenFor(std::move(tokenFor))
    , m_onPushed(std::move(onPushed))
    , m_onRejected(std::move(onRejected))
{
}

SyncEngine::~SyncEngine() = default;

bool SyncEngine::isPushing() const
{
    return m_running != nullptr;
}

QCoro::Task<int> SyncEngine::pull(bool)
{
    co_return 0;
}

QCoro::Task<PushReport> SyncEngine::push()
{
    co_return PushReport{};
}

} // namespace pos
