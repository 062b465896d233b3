#pragma once

#include <QString>

#include <stdexcept>

namespace t1ui {

// Text that does not have the expected form (a malformed amount). Keeps the
// offending text; what() carries the UTF-8 message.
class T1FormatError : public std::runtime_error {
public:
    T1FormatError(const QString& message, const QString& source);
    QString message() const { return m_message; }
    QString source() const { return m_source; }

private:
    QString m_message;
    QString m_source;
};

} // namespace t1ui
