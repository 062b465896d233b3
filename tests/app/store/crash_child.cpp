// Helper program of the store's crash test: runs sale-like transactions
// (take a number, store the document, queue it) on the database given, one
// after another, and prints "committed <n>" after each commit. The test
// kills it with SIGKILL from outside, or, in "io" mode, the program kills
// itself with SIGKILL just before its k-th file write, sync, truncate or
// delete, so the kill lands inside a commit or a recovery as often as
// between them.
//
//     store_crash_child <database> ext 0 [records]
//     store_crash_child <database> io <k> [records]
//
// With "records" each commit is one batch of key-value records instead
// (PosStore::setKvs): three records and the round's number all set to the
// round, and one more present in odd rounds only.

#include "store/sqlite_pos_store.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <unistd.h>

namespace {

// --- a VFS that forwards to the default one and counts writing calls --------

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_shim;
sqlite3_io_methods g_methods;
// Writing calls left before the kill. At 0 the shim only forwards.
long g_countdown = 0;

// What SQLite sees as its open file. base must stay the first member, because SQLite passes a
// pointer to it and real() casts that back to the whole struct. The default VFS's own file object
// lies directly behind this struct, in the same block of memory, which SQLite allocates and frees.
struct ShimFile {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* file)
{
    return reinterpret_cast<ShimFile*>(file)->real;
}

// Runs before the real call, so the k-th call never reaches the file. With k = 3 two writing calls
// go through and the third kills the process. SIGKILL cannot be caught, so no destructor, rollback
// or flush runs, as in a real crash.
void tick()
{
    if (g_countdown > 0 && --g_countdown == 0)
        ::kill(::getpid(), SIGKILL);
}

int shimClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
int shimRead(sqlite3_file* f, void* buf, int amount, sqlite3_int64 offset)
{
    return real(f)->pMethods->xRead(real(f), buf, amount, offset);
}
// Counted together with truncate, sync and delete in one countdown, whichever file the call is
// for. Reads, locks and shared memory calls are forwarded uncounted, since they do not move the
// file's content forward.
int shimWrite(sqlite3_file* f, const void* buf, int amount, sqlite3_int64 offset)
{
    tick();
    return real(f)->pMethods->xWrite(real(f), buf, amount, offset);
}
int shimTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    tick();
    return real(f)->pMethods->xTruncate(real(f), size);
}
int shimSync(sqlite3_file* f, int flags)
{
    tick();
    return real(f)->pMethods->xSync(real(f), flags);
}
int shimFileSize(sqlite3_file* f, sqlite3_int64* size) { return real(f)->pMethods->xFileSize(real(f), size); }
int shimLock(sqlite3_file* f, int lock) { return real(f)->pMethods->xLock(real(f), lock); }
int shimUnlock(sqlite3_file* f, int lock) { return real(f)->pMethods->xUnlock(real(f), lock); }
int shimCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int shimFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int shimSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int shimDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int shimShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out)
{
    return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
}
int shimShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void shimShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int shimShmUnmap(sqlite3_file* f, int deleteFlag) { return real(f)->pMethods->xShmUnmap(real(f), deleteFlag); }
int shimFetch(sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
{
    return real(f)->pMethods->xFetch(real(f), offset, amount, out);
}
int shimUnfetch(sqlite3_file* f, sqlite3_int64 offset, void* p) { return real(f)->pMethods->xUnfetch(real(f), offset, p); }

// Opens the real file in the space behind the shim and puts the counting method table in front of
// it. The real VFS gets its own pointer, not the shim's.
int shimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    auto* shim = reinterpret_cast<ShimFile*>(file);
    // shim + 1 is the first byte after the struct; installKillingVfs enlarges szOsFile to make
    // this room.
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    const int rc = g_real->xOpen(g_real, name, shim->real, flags, outFlags);
    // The version tells SQLite which methods it may call: shared memory needs 2, fetch needs 3.
    // Taking the real file's version keeps SQLite from calling an entry the real table lacks, and
    // 3 is the newest this table fills.
    if (shim->real->pMethods)
        g_methods.iVersion = std::min(shim->real->pMethods->iVersion, 3);
    // SQLite calls xClose on a file whose pMethods is set, even after a failed open. Copying the
    // null case avoids forwarding a close to a file that was never set up.
    file->pMethods = shim->real->pMethods ? &g_methods : nullptr;
    return rc;
}
// Removing a journal can be the very step that commits a transaction, so deletes count as writing
// calls too.
int shimDelete(sqlite3_vfs*, const char* name, int syncDir)
{
    tick();
    return g_real->xDelete(g_real, name, syncDir);
}
int shimAccess(sqlite3_vfs*, const char* name, int flags, int* out) { return g_real->xAccess(g_real, name, flags, out); }
int shimFullPathname(sqlite3_vfs*, const char* name, int size, char* out)
{
    return g_real->xFullPathname(g_real, name, size, out);
}

// Must run before the first database is opened, because a connection keeps the VFS it was opened
// with. The countdown starts here and covers the calls made while opening as well.
void installKillingVfs(long countdown)
{
    g_countdown = countdown;
    g_real = sqlite3_vfs_find(nullptr);
    // Starts as a full copy, so the entries not replaced below, such as time and randomness, still
    // go straight to the default VFS's functions.
    g_shim = *g_real;
    g_shim.zName = "crash-shim";
    // SQLite allocates this many bytes per open file: the shim's struct, then the real one.
    g_shim.szOsFile = int(sizeof(ShimFile)) + g_real->szOsFile;
    g_shim.xOpen = shimOpen;
    g_shim.xDelete = shimDelete;
    g_shim.xAccess = shimAccess;
    g_shim.xFullPathname = shimFullPathname;
    g_methods = sqlite3_io_methods{3,           shimClose,        shimRead,         shimWrite,
                                   shimTruncate, shimSync,         shimFileSize,     shimLock,
                                   shimUnlock,   shimCheckReservedLock, shimFileControl, shimSectorSize,
                                   shimDeviceCharacteristics, shimShmMap, shimShmLock, shimShmBarrier,
                                   shimShmUnmap, shimFetch,        shimUnfetch};
    // The 1 makes the shim the default, so the store picks it up without naming a VFS.
    sqlite3_vfs_register(&g_shim, 1);
}

// --- the work -----------------------------------------------------------------------

QCoro::Task<qint64> sale(pos::PosStore& tx)
{
    const qint64 n = tx.nextSeq("sale");
    const QString number = QStringLiteral("S-%1").arg(n);
    // The fill is 8000 times one letter chosen by n: 1 gives 'b', 25 gives 'z', 26 gives 'a'
    // again. Neighbouring numbers differ, so a mix of two documents shows.
    tx.putDoc(pos::LocalDoc{.localNumber = number,
                            .kind = "sale",
                            .shiftLocalId = "shift-1",
                            .createdAt = "2026-01-01T10:00:00+03:00",
                            .json = pos::Json{{"n", n}, {"fill", std::string(8000, char('a' + n % 26))}}});
    tx.enqueue(pos::NewOutboxItem{.idem = QStringLiteral("idem-%1").arg(n),
                                  .kind = "sale",
                                  .label = number,
                                  .occurredAt = "2026-01-01T10:00:00+03:00",
                                  .payload = pos::Json{{"n", n}},
                                  .userId = "u1"});
    co_return n;
}

// One batch of records: every record holds the round, "rows#odd" exists in
// odd rounds only.
qint64 records(pos::PosStore& store)
{
    // Continues from the stored round, so a restarted child goes on after the last batch that was
    // committed.
    const qint64 n = store.currentSeq("records") + 1;
    const QString text = QString::number(n);
    pos::PosStore::KvWrites writes;
    writes.emplace_back(QStringLiteral("rows#a"), text);
    writes.emplace_back(QStringLiteral("rows#b"), text + QString(8000, QChar(char16_t(u'a' + n % 26))));
    writes.emplace_back(QStringLiteral("rows#c"), text);
    // A value without text removes the key. Going from round 7 to 8 must therefore delete a row in
    // the same batch that overwrites the others.
    writes.emplace_back(QStringLiteral("rows#odd"), n % 2 == 1 ? std::optional<QString>(text) : std::nullopt);
    // The counter travels as a plain record of the batch. currentSeq("records") reads it in the
    // next round, so it can move on only together with the rows.
    writes.emplace_back(QStringLiteral("seq.records"), text);
    store.setKvs(writes);
    return n;
}

} // namespace

int main(int argc, char** argv)
{
    // The fifth argument counts only if it is exactly "records"; after this check argc == 5 alone
    // selects that mode.
    if (argc != 4 && !(argc == 5 && std::strcmp(argv[4], "records") == 0)) {
        std::fprintf(stderr, "usage: %s <database> ext|io <k> [records]\n", argv[0]);
        return 64;
    }
    QCoreApplication app(argc, argv);
    // Has to come before the store is opened below, otherwise its files would bypass the
    // countdown.
    if (std::strcmp(argv[2], "io") == 0)
        installKillingVfs(std::atol(argv[3]));
    try {
        auto store = pos::SqlitePosStore::open(QString::fromLocal8Bit(argv[1]));
        if (argc == 5) {
            // The bound only stops a child that nobody kills; it then ends with 2, an ordinary
            // exit that the crash test treats as a failure.
            for (int i = 0; i < 100000; ++i) {
                const std::string line = "committed " + std::to_string(records(*store)) + "\n";
                // Written with write() and not through stdio: a buffered line would be lost with
                // the SIGKILL, and the test counts these lines to time its kill.
                if (::write(STDOUT_FILENO, line.data(), line.size()) < 0)
                    return 3;
            }
            return 2;
        }
        for (int i = 0; i < 100000; ++i) {
            bool done = false;
            qint64 n = 0;
            std::exception_ptr error;
            // The lambda is a named variable because its captures live in the lambda object, which
            // has to outlast the suspended coroutine. Exceptions are stored, not thrown, so that
            // done is set on failure too and the loop below ends.
            auto run = [&]() -> QCoro::Task<void> {
                try {
                    n = co_await store->transaction(sale);
                } catch (...) {
                    error = std::current_exception();
                }
                done = true;
            };
            auto task = run();
            // Resuming the transaction may need the event loop. If it has finished already, done
            // is true and no event is waited for.
            while (!done)
                app.processEvents(QEventLoop::WaitForMoreEvents);
            // Rethrown here, outside the coroutine, so the handler of main prints it and returns
            // 1.
            if (error)
                std::rethrow_exception(error);
            const std::string line = "committed " + std::to_string(n) + "\n";
            if (::write(STDOUT_FILENO, line.data(), line.size()) < 0)
                return 3;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "crash child failed: %s\n", e.what());
        return 1;
    }
    return 2; // never killed
}
