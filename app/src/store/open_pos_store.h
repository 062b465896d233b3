#pragma once

#include "store/sqlite_pos_store.h"

#include <qcoro/qcorotask.h>

#include <memory>

namespace pos {

// The database file's name inside the application-support folder.
inline constexpr const char* kPosStoreFileName = "tavlo_one_pos.db";

// Opens the till's store "tavlo_one_pos.db" in the current user's
// application-support folder (created when missing). Throws StateError when
// the platform has no such folder, StoreError when the file cannot be used.
QCoro::Task<std::unique_ptr<SqlitePosStore>> openPosStore();

} // namespace pos
