#pragma once

#include <QString>

#include <stdexcept>

namespace t1api {

// A JSON value that does not have the form a model expects. The client turns
// it into the "response.invalid" error when it escapes a typed call.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

} // namespace t1api
