// The paths the till controller calls beyond pairing and sign-in: the
// e-invoice statuses of sent documents, and files such as the tenant's logo.
#include "fake_back_office/fake_back_office.h"

namespace pos::test {

// Both handlers hold the office's state by reference, so rows and files a test arranges after this
// call are served on the next request.
void installTillRoutes(FakeBackOffice& office)
{
    FakeBackOfficeState& state = office.state();

    office.route("GET", QStringLiteral("/v1/pos/einvoice-status"), [&state](FakeRequest& request) {
        // A request without the device header is looked up under an empty token. The check comes
        // before the recording below, so a refused request leaves nothing in einvoiceSince.
        if (!state.deviceByToken(QString::fromUtf8(request.header("x-t1-device").value_or(QByteArray())))) {
            return FakeReply::error(401, QStringLiteral("device.invalid"),
                                    QStringLiteral("الجهاز غير مربوط أو موقوف. اربطه من جديد من الإعدادات ← الأجهزة."),
                                    QStringLiteral("This device is not paired or was disabled. Pair it again from "
                                                   "Settings → Devices."));
        }
        state.till.einvoiceSince.append(request.queryValue(QStringLiteral("since")).value_or(QString()));
        Json reply{{"rows", state.till.einvoiceRows}};
        if (!state.till.einvoiceServerTime.isEmpty())
            reply["serverTime"] = state.till.einvoiceServerTime.toStdString();
        return FakeReply::json(reply);
    });

    office.route("GET", QStringLiteral("/v1/files/:name"), [&state](FakeRequest& request) {
        const QString name = request.params.value(QStringLiteral("name"));
        // Counted before the lookup, so misses count too: two requests for an unknown name give
        // two 404 replies and leave its count at 2.
        state.till.fileFetches[name] += 1;
        const auto it = state.till.files.constFind(name);
        if (it == state.till.files.constEnd())
            return FakeReply::error(404, QStringLiteral("not_found"));
        return FakeReply::raw(200, it->bytes, it->contentType);
    });
}

} // namespace pos::test
