#pragma once

#include "core/errors.h"

namespace pos {

// A failure of the local database: it could not be opened, or a statement or
// commit failed. The message names the database file and carries SQLite's own
// text; code() is SQLite's extended result code.
class StoreError : public T1Error {
public:
    StoreError(const QString& message, int code);
    int code() const { return m_code; }

private:
    int m_code;
};

} // namespace pos
