#pragma once

#include <QString>

#include <stdexcept>

namespace pos {

// The till's error kinds for bad input and misuse. Domain refusals shown to
// users are PosError (core/pos_error.h); these are for parsers and
// programming contracts. what() carries the UTF-8 message.
class T1Error : public std::runtime_error {
public:
    explicit T1Error(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Text that does not have the expected form; keeps the offending source text.
class FormatError : public T1Error {
public:
    explicit FormatError(const QString& message, const QString& source = {});
    QString source() const { return m_source; }

private:
    QString m_source;
};

// An argument outside what the function accepts.
class ArgumentError : public T1Error {
public:
    using T1Error::T1Error;
};

// An operation called in a state that does not allow it.
class StateError : public T1Error {
public:
    using T1Error::T1Error;
};

// A number or index outside its range.
class RangeError : public T1Error {
public:
    using T1Error::T1Error;
};

// A value of the wrong type (for example a JSON string where a map was expected).
class TypeError : public T1Error {
public:
    using T1Error::T1Error;
};

} // namespace pos
