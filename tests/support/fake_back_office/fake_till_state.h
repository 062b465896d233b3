#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace pos::test {

// A file the fake back office hands out (a tenant's logo).
struct FakeFile {
    QByteArray bytes;
    QByteArray contentType = "image/png";
};

// What the till's controller paths of the fake back office serve and saw.
struct FakeTillState {
    // Rows of GET /v1/pos/einvoice-status, each {"localNumber", ...}.
    nlohmann::ordered_json einvoiceRows = nlohmann::ordered_json::array();
    // Its "serverTime"; empty: left out of the reply.
    QString einvoiceServerTime;
    // The "since" value of every status request ("" when none was sent).
    QStringList einvoiceSince;

    // Files under GET /v1/files/:name, and how often each was fetched.
    QMap<QString, FakeFile> files;
    QMap<QString, int> fileFetches;
};

} // namespace pos::test
