// Customers added at the counter: the back office keeps the customer list,
// so a new one is created there and reaches the catalog with the next pull.
#include "pos_controller/pos_controller.h"

#include "device/pos_api.h"

#include "t1_api/t1_api_exception.h"

#include <QPointer>

namespace pos {

QCoro::Task<Json> PosController::addCustomer(QString nameAr, std::optional<QString> phone)
{
    const CashierSession session = sessionOrThrow();
    Json body = Json::object();
    body["kind"] = "individual";
    body["nameAr"] = utf8(nameAr.trimmed());
    if (phone)
        body["phone"] = utf8(*phone);
    PosApiCall request;
    request.bearer = session.token;
    request.body = std::move(body);
    QPointer<PosController> alive(this);
    try {
        Json reply = co_await m_api.map(QByteArrayLiteral("POST"), QStringLiteral("/v1/customers"), std::move(request));
        co_return reply;
    } catch (const t1api::T1ApiException& e) {
        if (alive && e.code() == QLatin1String("network.unreachable")) {
            markOffline(&e);
            notify();
        }
        throw;
    }
}

} // namespace pos
