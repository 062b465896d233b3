/*
 * Builds the error that screens show, from given texts or from a code looked up in the refusal
 * table, and formats its text form.
 */
#include "core/pos_error.h"

#include "core/refusal_messages.h"

namespace pos {
namespace {

QString textForm(const QString& code, const QString& messageEn)
{
    return QStringLiteral("PosError(") + code + QStringLiteral(": ") + messageEn + QStringLiteral(")");
}

} // namespace

// The base class is initialised first, so textForm reads code and messageEn before they are moved
// into the members.
PosError::PosError(QString code, QString messageAr, QString messageEn, std::optional<Json> details)
    : std::runtime_error(textForm(code, messageEn).toStdString())
    , m_code(std::move(code))
    , m_messageAr(std::move(messageAr))
    , m_messageEn(std::move(messageEn))
    , m_details(std::move(details))
{
}

PosError PosError::fromCode(const QString& code)
{
    return PosError(code, errorAr(code), errorEn(code));
}

QString PosError::toString() const
{
    return textForm(m_code, m_messageEn);
}

} // namespace pos
