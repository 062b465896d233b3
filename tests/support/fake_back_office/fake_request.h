#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace pos::test {

using Json = nlohmann::ordered_json;

// One request as the fake back office received it, kept for the test to look at.
struct FakeRequest {
    QByteArray method;
    QString path;       // without the query, percent-decoded
    QByteArray rawPath; // as sent
    QByteArray rawQuery;
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case, in order
    QByteArray body;
    QMap<QString, QString> params; // ":name" segments of the matched route

    std::optional<QByteArray> header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const { return header(name).has_value(); }
    // The bearer token of "authorization", or empty.
    QString bearer() const;
    // Form-decoded query values ("+" is a blank).
    QStringList queryValues(const QString& name) const;
    std::optional<QString> queryValue(const QString& name) const;
    // The body as JSON; null when it is empty or not JSON.
    Json json() const;
};

} // namespace pos::test
