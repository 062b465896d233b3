#pragma once

#include "t1_api/t1_json.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace t1api {

// The optional parts of a T1ApiException, for designated initialisers:
// T1ApiException(200, "auth.no_token", {.messageAr = ..., .messageEn = ...}).
struct T1ApiErrorExtra {
    std::optional<QString> message = std::nullopt;
    std::optional<QString> messageAr = std::nullopt;
    std::optional<QString> messageEn = std::nullopt;
    Json details = nullptr; // null: none
    std::optional<QString> requestId = std::nullopt;
    std::optional<QString> cause = std::nullopt; // text of the underlying error
    // A transport failure before any byte of the request left the till
    // (connection refused, host not found, TLS handshake failed): the back
    // office cannot have applied it. False whenever that is not certain.
    bool neverSent = false;
};

// The one error of every back-office call. Callers branch on code():
// "network.unreachable" (status 0) means the back office could not be reached
// or did not answer in time; "response.invalid" an answer of the wrong shape;
// otherwise the back office's own dotted code, or "http.<status>" when its
// error answer carried none. Immutable; what() gives toString().
class T1ApiException : public std::exception {
public:
    using Extra = T1ApiErrorExtra;

    T1ApiException(int status, const QString& code, Extra extra = {});

    // Reads the back office's error body {"error": {"code", "message",
    // "messageAr", "messageEn", "details", "requestId"}}. Never fails: a body
    // of another shape gives "http.<status>" with the status texts and (up to
    // 500 characters of) the body as details.
    static T1ApiException fromResponse(int status, const QString& body,
                                       const std::optional<QString>& headerRequestId);
    // A transport failure or time-out: status 0, "network.unreachable".
    // `neverSent` only when the request certainly did not leave the till.
    static T1ApiException network(const QString& cause, bool neverSent = false);
    // An answer that could not be read: "response.invalid" with the answer's
    // status; details hold the text of the reading error.
    static T1ApiException invalid(int status, const QString& error,
                                  const std::optional<QString>& requestId);

    static QString httpAr(int status);
    static QString httpEn(int status);

    int status() const { return m_status; }
    QString code() const { return m_code; }
    std::optional<QString> message() const { return m_extra.message; }
    std::optional<QString> messageAr() const { return m_extra.messageAr; }
    std::optional<QString> messageEn() const { return m_extra.messageEn; }
    const Json& details() const { return m_extra.details; }
    std::optional<QString> requestId() const { return m_extra.requestId; }
    std::optional<QString> cause() const { return m_extra.cause; }
    // Beside "network.unreachable": the request never left, so a write can
    // be sent again as it stands. Otherwise its answer may only have been
    // lost, and the write may stand at the back office.
    bool neverSent() const { return m_extra.neverSent; }

    bool isNetwork() const;
    // The text to show in the given UI language ("en…" picks English, any
    // other language Arabic), falling back to the other texts, then the code.
    QString messageFor(const QString& languageCode) const;
    QString toString() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    int m_status;
    QString m_code;
    Extra m_extra;
    std::string m_what;
};

} // namespace t1api
