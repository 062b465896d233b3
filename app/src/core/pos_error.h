#pragma once

#include "core/json.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace t1api {
class T1ApiException;
}

namespace pos {

// A refusal of a till operation, shown to the user: a stable dotted code
// ("pos.underpaid", "perm.denied", "network.unreachable") and a whole
// sentence in Arabic and in English. Screens catch it and show the text of
// the UI language; anything else is not theirs to catch. what() is the text
// form "PosError(<code>: <English message>)".
class PosError : public std::runtime_error {
public:
    PosError(QString code, QString messageAr, QString messageEn, std::optional<Json> details = std::nullopt);

    // From a back-office failure: its code and details, its own texts where
    // it has them, else the refusal table's texts for the code.
    static PosError fromApi(const t1api::T1ApiException& e);
    // From a code alone, with the refusal table's texts (or the generic
    // sentence that names the code); no details.
    static PosError fromCode(const QString& code);

    const QString& code() const { return m_code; }
    const QString& messageAr() const { return m_messageAr; }
    const QString& messageEn() const { return m_messageEn; }
    // The back-office error's details, when made from one.
    const std::optional<Json>& details() const { return m_details; }

    // messageAr when arabic is true, else messageEn.
    const QString& message(bool arabic) const { return arabic ? m_messageAr : m_messageEn; }
    QString toString() const;

private:
    QString m_code;
    QString m_messageAr;
    QString m_messageEn;
    std::optional<Json> m_details;
};

} // namespace pos
