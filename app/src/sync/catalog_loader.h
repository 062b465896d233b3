#pragma once

#include "sell/catalog.h"
#include "sync/catalog_change.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace pos {

class PosStore;

// Builds the in-memory catalog from the store file's catalog rows without
// the store's connection: it opens a read-only connection of its own (the
// file is in WAL mode, so it reads a consistent snapshot while the till goes
// on writing) and decodes the rows on a few threads.
//
// load() runs on the calling thread; loadInBackground() runs the whole build
// on a thread of its own and resumes the caller on the event loop, which
// stays free meanwhile: a large catalog takes about a second to build, far
// too long to hold the screen still at start or after a pull.
class CatalogLoader {
public:
    // The catalog scopes the catalog is built from (price lists are read on
    // demand, not here).
    static const QStringList& scopes();

    // The decoded rows of those scopes. Throws StoreError when the file
    // cannot be read, FormatError or TypeError for a row that is not a JSON
    // object, as the store's own reading does.
    static CatalogRows readRows(const QString& path, const std::optional<QString>& branchId);

    // The catalog Catalog::fromRows builds from readRows(), with the same
    // errors; the product rows go from text to record without becoming JSON
    // values.
    static Catalog load(const QString& path, const std::optional<QString>& branchId);

    // load() on the application's thread pool, which the application waits
    // for as it goes away; its failure is thrown to the awaiting caller.
    static QCoro::Task<Catalog> loadInBackground(QString path, std::optional<QString> branchId);
    // The same for a store: from its file in the background when it is the
    // SQLite store, else built from its rows on the calling thread.
    static QCoro::Task<Catalog> loadInBackground(PosStore& store, std::optional<QString> branchId);

    // `current` with the product rows of `productIds` (and of the ids it
    // already patched) read again from the store file, and every other scope
    // built whole: the products that did not change stay shared with
    // `current`, so a pull's few changes never hold two whole catalogs. The
    // same errors as load().
    static Catalog patch(const QString& path, const Catalog& current, const QSet<QString>& productIds,
                         const std::optional<QString>& branchId);
    // patch() on the application's thread pool, as loadInBackground(); a
    // store that is not the SQLite store is built whole instead.
    static QCoro::Task<Catalog> patchInBackground(PosStore& store, Catalog current, QSet<QString> productIds,
                                                  std::optional<QString> branchId);
    // Whether a catalog with these changes since `current` was built is best
    // patched rather than built whole: the products stay the same branch's,
    // the change names its product rows, and the products it leaves out of
    // the shared ones stay a small part of them (they are held for nothing
    // until the next whole build).
    static bool worthPatching(const Catalog& current, const CatalogChange& change,
                              const std::optional<QString>& branchId);

    // The rows of the scopes read through the store's own calls.
    static CatalogRows readRows(PosStore& store, const std::optional<QString>& branchId);

    // Lets go of a catalog on a worker thread: freeing a large one takes
    // longer than the event loop may stand still. Copies held elsewhere keep
    // it alive; then the last copy frees it wherever it goes.
    static void release(Catalog catalog);
};

} // namespace pos
