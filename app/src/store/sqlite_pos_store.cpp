#include "store/sqlite_pos_store.h"

#include "core/errors.h"
#include "core/json_read.h"
#include "store/schema_migrator.h"
#include "store/sqlite_statement.h"
#include "store/store_error.h"
#include "store/store_transaction.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <sqlite3.h>

#include <algorithm>

namespace pos {
namespace {

constexpr const char* kPragmas = "pragma journal_mode = wal; pragma synchronous = full; pragma foreign_keys = on;";
// SQLite's own default: a commit that leaves the log longer than this many
// pages folds it into the file.
constexpr int kAutoCheckpointPages = 1000;

// The schema of version 1. Every statement is "if not exists", so the script
// changes nothing on a file that has the tables already.
constexpr const char* kSchemaV1 =
    "create table if not exists kv (key text primary key, value text not null);"
    "create table if not exists catalog (scope text not null, id text not null, json text not null, "
    "primary key (scope, id));"
    "create table if not exists outbox (seq integer primary key autoincrement, idem text not null unique, "
    "kind text not null, occurred_at text not null, payload text not null, user_id text not null, "
    "status text not null default 'pending', attempts integer not null default 0, error text, "
    "entity_id text, label text, "
    "created_at text not null default (strftime('%Y-%m-%dT%H:%M:%fZ','now')), updated_at text);"
    "create index if not exists outbox_status on outbox(status, seq);"
    "create table if not exists docs (local_number text primary key, kind text not null, "
    "shift_local_id text not null, created_at text not null, document_id text, json text not null);"
    "create index if not exists docs_shift on docs(shift_local_id);"
    "create table if not exists shifts (local_id text primary key, status text not null, "
    "opened_at text not null, json text not null);"
    "create table if not exists held (id text primary key, "
    "created_at text not null default (strftime('%Y-%m-%dT%H:%M:%fZ','now')), json text not null);";

// Version 2: each outbox item keeps the shift its payload names, so a
// shift's items are found by the shift however long the queue has grown.
// Items queued before are given theirs from the payload (a damaged payload
// none, rather than a file that no longer opens).
constexpr const char* kSchemaV2 =
    "alter table outbox add column shift_local_id text;"
    "update outbox set shift_local_id = case when json_valid(payload) then "
    "case when json_type(payload, '$.shiftLocalId') = 'text' then json_extract(payload, '$.shiftLocalId') end end;"
    "create index outbox_shift on outbox(kind, shift_local_id, seq);";

// Version 3: the refunds of a sale are found by the sale's number (the
// "original" of their JSON) without reading every refund. A damaged
// document is left out of the index rather than stopping the step.
constexpr const char* kSchemaV3 =
    "create index docs_refund_original on docs(json_extract(json, '$.original')) "
    "where kind = 'refund' and json_valid(json);";

// The schema's steps: step v takes a file from version v to v + 1. A later
// version adds its step at the end; earlier steps stay as they are.
const SchemaMigrator& migrator()
{
    static const SchemaMigrator steps({kSchemaV1, kSchemaV2, kSchemaV3});
    return steps;
}

QString seqKey(const QString& name)
{
    return QStringLiteral("seq.") + name;
}

// The row's "id" when it is text, else its JSON text form (12 -> "12",
// missing -> "null").

std::vector<CatalogRowText> catalogTexts(const std::vector<Json>& rows)
{
    std::vector<CatalogRowText> texts;
    texts.reserve(rows.size());
    for (const Json& row : rows)
        texts.push_back(catalogRowText(row));
    return texts;
}

std::string_view view(const std::string& s)
{
    return std::string_view(s);
}

Json objectColumn(const SqliteStatement& row, int column, const QString& what)
{
    return parseJsonObject(row.utf8(column), what);
}

LocalDoc readDoc(const SqliteStatement& row)
{
    LocalDoc doc;
    doc.localNumber = row.text(row.columnIndex("local_number"));
    doc.kind = row.text(row.columnIndex("kind"));
    doc.shiftLocalId = row.text(row.columnIndex("shift_local_id"));
    doc.createdAt = row.text(row.columnIndex("created_at"));
    doc.documentId = row.optText(row.columnIndex("document_id"));
    doc.json = objectColumn(row, row.columnIndex("json"),
                              QStringLiteral("the stored document %1").arg(doc.localNumber));
    return doc;
}

// A JSON object column of an outbox row; what names it in the error, and is
// only worded when the text does not read.
template <typename What>
Json parseOutboxObject(std::string_view text, const What& what)
{
    if (std::optional<Json> value = tryParseJson(text); value && value->is_object())
        return std::move(*value);
    return parseJsonObject(text, what());
}

// Where an outbox row's columns are in a statement's result, looked up once
// per statement rather than by name for every column of every row.
struct OutboxColumns {
    explicit OutboxColumns(const SqliteStatement& row)
        : seq(row.columnIndex("seq"))
        , idem(row.columnIndex("idem"))
        , kind(row.columnIndex("kind"))
        , occurredAt(row.columnIndex("occurred_at"))
        , userId(row.columnIndex("user_id"))
        , payload(row.columnIndex("payload"))
        , status(row.columnIndex("status"))
        , attempts(row.columnIndex("attempts"))
        , error(row.columnIndex("error"))
        , entityId(row.columnIndex("entity_id"))
        , label(row.columnIndex("label"))
    {
    }
    int seq, idem, kind, occurredAt, userId, payload, status, attempts, error, entityId, label;
};

// known: the payload as it was just written, with its text; a row that
// holds that very text takes it instead of parsing it again.
OutboxItem readItem(const SqliteStatement& row, const OutboxColumns& at, const Json* known = nullptr,
                    std::string_view knownText = {})
{
    OutboxItem item;
    item.seq = row.integer(at.seq);
    item.idem = row.text(at.idem);
    item.kind = row.text(at.kind);
    item.occurredAt = row.text(at.occurredAt);
    item.userId = row.text(at.userId);
    // Named only when a column does not read: the name costs more than most
    // rows' reading.
    const auto what = [&item](const char* part) {
        return QStringLiteral("outbox item %1 (%2)").arg(item.idem, QLatin1String(part));
    };
    if (known && row.utf8(at.payload) == knownText)
        item.payload = *known;
    else
        item.payload = parseOutboxObject(row.utf8(at.payload), [&] { return what("payload"); });
    item.status = parseOutboxStatus(row.text(at.status));
    item.attempts = int(row.integer(at.attempts));
    if (!row.isNull(at.error))
        item.error = parseOutboxObject(row.utf8(at.error), [&] { return what("error"); });
    item.entityId = row.optText(at.entityId);
    item.label = row.optText(at.label);
    return item;
}

OutboxItem readItem(const SqliteStatement& row)
{
    return readItem(row, OutboxColumns(row));
}

LocalShift readShift(const SqliteStatement& row)
{
    return LocalShift::fromJson(objectColumn(row, 0, QStringLiteral("stored shift")));
}

} // namespace

std::unique_ptr<SqlitePosStore> SqlitePosStore::open(const QString& path, std::chrono::milliseconds busyTimeout)
{
    std::unique_ptr<SqlitePosStore> store(new SqlitePosStore(path, busyTimeout));
    store->migrate();
    return store;
}

SqlitePosStore::SqlitePosStore(const QString& path, std::chrono::milliseconds busyTimeout)
    : m_db(path, busyTimeout)
{
    m_db.setBeforeStatement([this] { beforeStatement(); });
}

void SqlitePosStore::beforeStatement() noexcept
{
    if (m_open && !m_open->inOperation())
        m_open->takeOff();
}

SqliteDatabase& SqlitePosStore::database()
{
    beforeStatement();
    return m_db;
}

SqlitePosStore::~SqlitePosStore() = default;

void SqlitePosStore::migrate()
{
    // A file of a newer program is refused before anything touches it: the
    // pragmas would rewrite its header, and closing would fold its log in.
    try {
        migrator().refuseUnknownVersion(m_db);
    } catch (...) {
        m_db.keepLogOnClose();
        throw;
    }
    m_db.exec(kPragmas);
    migrator().migrate(m_db);
}

void SqlitePosStore::inTx(const std::function<void()>& batch)
{
    if (m_db.inTransaction()) {
        batch();
        return;
    }
    m_db.exec("begin immediate");
    try {
        batch();
        m_db.exec("commit");
    } catch (...) {
        m_db.rollbackQuietly();
        throw;
    }
}

// --- key-value ---------------------------------------------------------------

bool SqlitePosStore::stageHeld() const
{
    return m_open && m_open->applied() && !m_open->inOperation() && m_db.inTransaction();
}

void SqlitePosStore::syncKvCache()
{
    const unsigned version = m_db.dataVersion();
    if (version != m_kvVersion) {
        m_kvCache.clear();
        m_kvVersion = version;
    }
}

std::optional<QString> SqlitePosStore::kv(const QString& key)
{
    // The stage came on with a statement, which saw any commit made
    // elsewhere since the records were read.
    if (stageHeld()) {
        syncKvCache();
        if (const auto it = m_kvCache.constFind(key); it != m_kvCache.constEnd())
            return *it;
    }
    std::optional<QString> value;
    {
        SqliteStatement select(m_db, "select value from kv where key = ?");
        select.bindAll(key);
        if (select.step())
            value = select.text(0);
    }
    // Read outside any transaction: the committed value, as of the version
    // the read saw.
    if (!m_db.inTransaction()) {
        syncKvCache();
        m_kvCache.insert(key, value);
    }
    return value;
}

void SqlitePosStore::setKv(const QString& key, const std::optional<QString>& value)
{
    if (value) {
        SqliteStatement upsert(m_db, "insert into kv(key, value) values (?, ?) "
                                     "on conflict(key) do update set value = excluded.value");
        upsert.bindAll(key, *value).run();
    } else {
        SqliteStatement remove(m_db, "delete from kv where key = ?");
        remove.bindAll(key).run();
    }
}

std::vector<std::pair<QString, QString>> SqlitePosStore::kvWithPrefix(const QString& prefix)
{
    std::vector<std::pair<QString, QString>> out;
    if (prefix.isEmpty()) {
        SqliteStatement select(m_db, "select key, value from kv order by key");
        while (select.step())
            out.emplace_back(select.text(0), select.text(1));
        return out;
    }
    // The keys from prefix up to, not including, the prefix with its last
    // character raised by one: UTF-8 keeps the order of the characters, so
    // that is every key that begins with it, read through the key's index.
    const char16_t last = prefix.back().unicode();
    if (last >= 0xD7FF) {
        SqliteStatement select(m_db, "select key, value from kv where substr(key, 1, length(?)) = ? order by key");
        select.bindAll(prefix, prefix);
        while (select.step())
            out.emplace_back(select.text(0), select.text(1));
        return out;
    }
    QString past = prefix;
    past.back() = QChar(char16_t(last + 1));
    SqliteStatement select(m_db, "select key, value from kv where key >= ? and key < ? order by key");
    select.bindAll(prefix, past);
    while (select.step())
        out.emplace_back(select.text(0), select.text(1));
    return out;
}

void SqlitePosStore::setKvs(const KvWrites& writes)
{
    if (writes.empty())
        return;
    inTx([&] {
        for (const auto& [key, value] : writes)
            setKv(key, value);
    });
}

qint64 SqlitePosStore::nextSeq(const QString& name)
{
    qint64 current = currentSeq(name);
    if (m_open)
        current = std::max(current, m_open->heldSeq(name));
    const qint64 next = current + 1;
    setKv(seqKey(name), QString::number(next));
    return next;
}

void SqlitePosStore::raiseSeq(const QString& name, qint64 value)
{
    if (currentSeq(name) < value)
        setKv(seqKey(name), QString::number(value));
}

// --- shifts ----------------------------------------------------------------------

void SqlitePosStore::putShift(const LocalShift& shift)
{
    SqliteStatement upsert(m_db, "insert into shifts(local_id, status, opened_at, json) values (?, ?, ?, ?) "
                                 "on conflict(local_id) do update set status = excluded.status, json = excluded.json");
    upsert.bindAll(shift.localId, shift.status, shift.openedAt, view(shift.toJson().dump())).run();
}

std::optional<LocalShift> SqlitePosStore::shift(const QString& localId)
{
    SqliteStatement select(m_db, "select json from shifts where local_id = ?");
    select.bindAll(localId);
    if (!select.step())
        return std::nullopt;
    return readShift(select);
}

std::optional<LocalShift> SqlitePosStore::openShift()
{
    SqliteStatement select(m_db, "select json from shifts where status <> 'closed' order by opened_at desc limit 1");
    if (!select.step())
        return std::nullopt;
    return readShift(select);
}

// --- documents -------------------------------------------------------------------

SqlitePosStore::DocRow SqlitePosStore::DocRow::of(const LocalDoc& doc)
{
    if (!doc.json.is_object())
        throw ArgumentError(QStringLiteral("document %1: json must be a JSON object").arg(doc.localNumber));
    DocRow row;
    row.header.localNumber = doc.localNumber;
    row.header.kind = doc.kind;
    row.header.shiftLocalId = doc.shiftLocalId;
    row.header.createdAt = doc.createdAt;
    row.header.documentId = doc.documentId;
    row.header.json = Json();
    row.json = doc.json.dump();
    return row;
}

SqlitePosStore::DocRow SqlitePosStore::DocRow::of(const LocalDoc& doc, const std::string& payloadText)
{
    if (!doc.json.is_object())
        throw ArgumentError(QStringLiteral("document %1: json must be a JSON object").arg(doc.localNumber));
    DocRow row;
    row.header.localNumber = doc.localNumber;
    row.header.kind = doc.kind;
    row.header.shiftLocalId = doc.shiftLocalId;
    row.header.createdAt = doc.createdAt;
    row.header.documentId = doc.documentId;
    row.header.json = Json();
    // Member by member, exactly as dump() writes an object; the payload,
    // most of the document, is not written out a second time.
    std::string& out = row.json;
    out.reserve(payloadText.size() + 4096);
    out += '{';
    bool first = true;
    for (auto it = doc.json.begin(); it != doc.json.end(); ++it) {
        if (!first)
            out += ',';
        first = false;
        out += Json(it.key()).dump();
        out += ':';
        if (it.key() == "payload")
            out += payloadText;
        else
            out += it.value().dump();
    }
    out += '}';
    return row;
}

const Json& SqlitePosStore::queuedPayloadOf(const LocalDoc& doc)
{
    if (doc.json.is_object()) {
        if (const auto it = doc.json.find("payload"); it != doc.json.end())
            return *it;
    }
    throw ArgumentError(QStringLiteral("document %1: no payload to queue").arg(doc.localNumber));
}

void SqlitePosStore::putDoc(const LocalDoc& doc)
{
    insertDoc(DocRow::of(doc));
}

void SqlitePosStore::insertDoc(const DocRow& row)
{
    const LocalDoc& doc = row.header;
    // A number is a document's identity (its invoice, its counter, its
    // refunds): a second document under it would silently erase the first.
    if (const std::optional<LocalDoc> stored = this->doc(doc.localNumber)) {
        throw StoreError(QStringLiteral("Refused to store %1 %2 of %3: %4 %5 of %6 is stored under that number already")
                             .arg(doc.kind, doc.localNumber, doc.createdAt, stored->kind, stored->localNumber,
                                  stored->createdAt),
                         SQLITE_CONSTRAINT_PRIMARYKEY);
    }
    SqliteStatement insert(m_db, "insert into docs(local_number, kind, shift_local_id, created_at, document_id, json) "
                                 "values (?, ?, ?, ?, ?, ?)");
    insert.bindAll(doc.localNumber, doc.kind, doc.shiftLocalId, doc.createdAt, doc.documentId, view(row.json)).run();
}

void SqlitePosStore::updateDoc(const LocalDoc& doc)
{
    if (!doc.json.is_object())
        throw ArgumentError(QStringLiteral("document %1: json must be a JSON object").arg(doc.localNumber));
    if (!this->doc(doc.localNumber))
        throw StoreError(QStringLiteral("Cannot update document %1: it is not stored").arg(doc.localNumber),
                         SQLITE_NOTFOUND);
    SqliteStatement update(m_db, "update docs set json = ?, document_id = coalesce(?, document_id) where local_number = ?");
    update.bindAll(view(doc.json.dump()), doc.documentId, doc.localNumber).run();
}

std::optional<LocalDoc> SqlitePosStore::doc(const QString& localNumber)
{
    SqliteStatement select(m_db, "select * from docs where local_number = ?");
    select.bindAll(localNumber);
    if (!select.step())
        return std::nullopt;
    return readDoc(select);
}

std::vector<LocalDoc> SqlitePosStore::docs(int limit, const DocQuery& query)
{
    SqliteStatement select(m_db, "select * from docs where (? is null or shift_local_id = ?) and (? is null or kind = ?) "
                                 "order by created_at desc, local_number desc limit ?");
    select.bindAll(query.shiftLocalId, query.shiftLocalId, query.kind, query.kind, limit);
    std::vector<LocalDoc> out;
    while (select.step())
        out.push_back(readDoc(select));
    return out;
}

std::vector<LocalDoc> SqlitePosStore::refundsOf(const QString& originalNumber)
{
    // Written as the index is, so the look-up goes through it.
    SqliteStatement select(m_db, "select * from docs where kind = 'refund' and json_valid(json) "
                                 "and json_extract(json, '$.original') = ? order by created_at, local_number");
    select.bindAll(originalNumber);
    std::vector<LocalDoc> out;
    while (select.step())
        out.push_back(readDoc(select));
    return out;
}

void SqlitePosStore::setDocumentId(const QString& localNumber, const std::optional<QString>& documentId)
{
    SqliteStatement update(m_db, "update docs set document_id = ? where local_number = ?");
    update.bindAll(documentId, localNumber).run();
}

// --- held carts ---------------------------------------------------------------------

void SqlitePosStore::putHeld(const QString& id, const Json& cart)
{
    if (!cart.is_object())
        throw ArgumentError(QStringLiteral("held cart %1 must be a JSON object").arg(id));
    SqliteStatement upsert(m_db, "insert into held(id, json) values (?, ?) on conflict(id) do update set json = excluded.json");
    upsert.bindAll(id, view(cart.dump())).run();
}

std::vector<HeldCart> SqlitePosStore::held()
{
    SqliteStatement select(m_db, "select id, json from held order by created_at");
    std::vector<HeldCart> out;
    while (select.step()) {
        HeldCart cart;
        cart.id = select.text(0);
        cart.cart = parseJsonObject(select.utf8(1), QStringLiteral("held cart %1").arg(cart.id));
        out.push_back(std::move(cart));
    }
    return out;
}

void SqlitePosStore::deleteHeld(const QString& id)
{
    SqliteStatement remove(m_db, "delete from held where id = ?");
    remove.bindAll(id).run();
}

// --- catalog ----------------------------------------------------------------------------

std::vector<Json> SqlitePosStore::catalog(const QString& scope)
{
    SqliteStatement select(m_db, "select json from catalog where scope = ?");
    select.bindAll(scope);
    std::vector<Json> out;
    const QString what = QStringLiteral("a catalog row of %1").arg(scope);
    while (select.step())
        out.push_back(parseJsonObject(select.utf8(0), what));
    return out;
}

void SqlitePosStore::upsertCatalog(const QString& scope, const std::vector<Json>& rows)
{
    if (rows.empty())
        return;
    writeCatalogRows(scope, catalogTexts(rows), false);
}

void SqlitePosStore::replaceCatalog(const QString& scope, const std::vector<Json>& rows)
{
    writeCatalogRows(scope, catalogTexts(rows), true);
}

void SqlitePosStore::writeCatalogRows(const QString& scope, const std::vector<CatalogRowText>& rows, bool replace)
{
    if (rows.empty() && !replace)
        return;
    const QByteArray scopeUtf8 = scope.toUtf8();
    const std::string_view scopeText(scopeUtf8.constData(), size_t(scopeUtf8.size()));
    // A listing that names an id twice keeps its last row, as a later page
    // would replace an earlier one.
    SqliteStatement upsert(m_db, "insert into catalog(scope, id, json) values (?, ?, ?) "
                                 "on conflict(scope, id) do update set json = excluded.json");
    inTx([&] {
        if (replace) {
            SqliteStatement remove(m_db, "delete from catalog where scope = ?");
            remove.bindAll(scopeText).run();
        }
        for (const CatalogRowText& row : rows) {
            upsert.bindAll(scopeText, view(row.id), view(row.json)).run();
            upsert.reset();
        }
    });
}

void SqlitePosStore::writeCatalogSlice(const QString& scope, const std::vector<CatalogRowText>& rows, bool replace,
                                       const KvWrites& writes)
{
    // A transaction body's stage comes off the connection first.
    m_db.beforeStatement();
    if (m_db.inTransaction()) {
        // Part of a batch already open: it commits as that batch does.
        writeCatalogRows(scope, rows, replace);
        setKvs(writes);
        return;
    }
    sqlite3* const handle = m_db.handle();
    m_db.exec("pragma synchronous = normal");
    sqlite3_wal_autocheckpoint(handle, 0);
    const int afterwards = m_foldingAside > 0 ? 0 : kAutoCheckpointPages;
    try {
        inTx([&] {
            writeCatalogRows(scope, rows, replace);
            for (const auto& [key, value] : writes)
                setKv(key, value);
        });
    } catch (...) {
        sqlite3_wal_autocheckpoint(handle, afterwards);
        m_db.exec("pragma synchronous = full");
        throw;
    }
    sqlite3_wal_autocheckpoint(handle, afterwards);
    m_db.exec("pragma synchronous = full");
}

void SqlitePosStore::foldLogAside(bool aside)
{
    m_foldingAside += aside ? 1 : -1;
    sqlite3_wal_autocheckpoint(m_db.handle(), m_foldingAside > 0 ? 0 : kAutoCheckpointPages);
}

QCoro::Task<void> SqlitePosStore::checkpointAside(QString path)
{
    QFuture<void> folding = QtConcurrent::run([path = std::move(path)] {
        try {
            SqliteDatabase db(path, kBusyTimeout);
            // A fresh connection reads the file's header, and so finds its
            // log, at its first statement.
            db.exec("pragma journal_mode");
            sqlite3_wal_checkpoint_v2(db.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        } catch (const std::exception&) {
            // A checkpoint that cannot run now is taken by a later one; the
            // log keeps every commit meanwhile.
        }
    });
    co_await folding;
}

int SqlitePosStore::removeCatalogRows(const QString& scope, int limit)
{
    SqliteStatement remove(m_db, "delete from catalog where rowid in "
                                 "(select rowid from catalog where scope = ? order by rowid limit ?)");
    int removed = 0;
    inTx([&] {
        remove.bindAll(scope, limit).run();
        removed = sqlite3_changes(m_db.handle());
    });
    return removed;
}

void SqlitePosStore::clearCatalog()
{
    m_db.exec("delete from catalog");
}

// --- outbox -------------------------------------------------------------------------------

SqlitePosStore::OutboxRow SqlitePosStore::OutboxRow::of(const NewOutboxItem& item)
{
    return of(item, item.payload);
}

SqlitePosStore::OutboxRow SqlitePosStore::OutboxRow::of(const NewOutboxItem& item, const Json& payload)
{
    if (!payload.is_object())
        throw ArgumentError(QStringLiteral("outbox item %1: the payload must be a JSON object").arg(item.idem));
    OutboxRow row;
    row.header.idem = item.idem;
    row.header.kind = item.kind;
    row.header.label = item.label;
    row.header.occurredAt = item.occurredAt;
    row.header.userId = item.userId;
    row.header.payload = Json();
    if (const auto it = payload.find("shiftLocalId"); it != payload.end() && it->is_string())
        row.shiftLocalId = qstr(it->get<std::string>());
    row.payload = payload.dump();
    return row;
}

OutboxItem SqlitePosStore::enqueue(const NewOutboxItem& item)
{
    return enqueueRow(OutboxRow::of(item), item.payload);
}

OutboxItem SqlitePosStore::enqueueRow(const OutboxRow& row, const Json& payload)
{
    const NewOutboxItem& head = row.header;
    if (insertOutbox(row)) {
        // Just inserted: the row holds exactly this, with the defaults of a
        // new item.
        OutboxItem item;
        item.seq = sqlite3_last_insert_rowid(m_db.handle());
        item.idem = head.idem;
        item.kind = head.kind;
        item.occurredAt = head.occurredAt;
        item.payload = payload;
        item.userId = head.userId;
        item.label = head.label;
        return item;
    }
    // An item queued under the key before keeps its own payload, which is
    // then read from the row.
    SqliteStatement select(m_db, "select * from outbox where idem = ?");
    select.bindAll(head.idem);
    if (!select.step())
        throw StateError(QStringLiteral("outbox item %1 could not be read back").arg(head.idem));
    return readItem(select, OutboxColumns(select), &payload, row.payload);
}

void SqlitePosStore::putDocQueued(const LocalDoc& doc, const NewOutboxItem& item)
{
    const OutboxRow queued = OutboxRow::of(item, queuedPayloadOf(doc));
    const DocRow row = DocRow::of(doc, queued.payload);
    inTx([&] {
        insertOutbox(queued);
        insertDoc(row);
    });
}

bool SqlitePosStore::insertOutbox(const OutboxRow& row)
{
    const NewOutboxItem& head = row.header;
    SqliteStatement insert(m_db, "insert into outbox(idem, kind, occurred_at, payload, user_id, label, shift_local_id) "
                                 "values (?, ?, ?, ?, ?, ?, ?) on conflict(idem) do nothing");
    insert.bindAll(head.idem, head.kind, head.occurredAt, view(row.payload), head.userId, head.label, row.shiftLocalId)
        .run();
    return sqlite3_changes(m_db.handle()) > 0;
}

std::optional<OutboxItem> SqlitePosStore::outboxItem(const QString& idem)
{
    SqliteStatement select(m_db, "select * from outbox where idem = ?");
    select.bindAll(idem);
    if (!select.step())
        return std::nullopt;
    return readItem(select);
}

std::vector<OutboxItem> SqlitePosStore::outbox(std::optional<OutboxStatus> status, int limit)
{
    std::vector<OutboxItem> out;
    auto collect = [&out](SqliteStatement& select) {
        std::optional<OutboxColumns> at;
        while (select.step()) {
            if (!at)
                at.emplace(select);
            out.push_back(readItem(select, *at));
        }
    };
    if (status) {
        SqliteStatement select(m_db, "select * from outbox where status = ? order by seq limit ?");
        select.bindAll(outboxStatusName(*status), limit);
        collect(select);
    } else {
        SqliteStatement select(m_db, "select * from outbox order by seq limit ?");
        select.bindAll(limit);
        collect(select);
    }
    return out;
}

std::vector<OutboxItem> SqlitePosStore::outboxOfShift(const QString& kind, const QString& shiftLocalId)
{
    SqliteStatement select(m_db, "select * from outbox where kind = ? and shift_local_id = ? order by seq");
    select.bindAll(kind, shiftLocalId);
    std::vector<OutboxItem> out;
    std::optional<OutboxColumns> at;
    while (select.step()) {
        if (!at)
            at.emplace(select);
        out.push_back(readItem(select, *at));
    }
    return out;
}

void SqlitePosStore::updateOutbox(const OutboxItem& item)
{
    if (!item.payload.is_object())
        throw ArgumentError(QStringLiteral("outbox item %1: the payload must be a JSON object").arg(item.idem));
    std::optional<std::string> error;
    if (item.error && !item.error->is_null())
        error = item.error->dump();
    SqliteStatement update(m_db, "update outbox set status = ?, attempts = ?, error = ?, entity_id = ?, payload = ?, "
                                 "updated_at = strftime('%Y-%m-%dT%H:%M:%fZ','now') where idem = ?");
    update.bindAll(outboxStatusName(item.status), item.attempts, error, item.entityId, view(item.payload.dump()),
                   item.idem)
        .run();
}

void SqlitePosStore::storeVerdict(const OutboxItem& item)
{
    std::optional<std::string> error;
    if (item.error && !item.error->is_null())
        error = item.error->dump();
    SqliteStatement update(m_db, "update outbox set status = ?, attempts = ?, error = ?, entity_id = ?, "
                                 "updated_at = strftime('%Y-%m-%dT%H:%M:%fZ','now') where idem = ?");
    update.bindAll(outboxStatusName(item.status), item.attempts, error, item.entityId, item.idem).run();
}

std::map<OutboxStatus, int> SqlitePosStore::outboxCounts()
{
    std::map<OutboxStatus, int> counts = {{OutboxStatus::pending, 0},
                                          {OutboxStatus::applied, 0},
                                          {OutboxStatus::duplicate, 0},
                                          {OutboxStatus::rejected, 0}};
    SqliteStatement select(m_db, "select status, count(*) n from outbox group by status");
    while (select.step()) {
        // An unknown status reads as pending: add it there rather than let it
        // overwrite the real pending count.
        counts[parseOutboxStatus(select.text(0))] += int(select.integer(1));
    }
    return counts;
}

// --- transactions ---------------------------------------------------------------------------

QCoro::Task<void> SqlitePosStore::runTransaction(TransactionBody body)
{
    // The body itself asks: it would wait for itself forever. (Asked after
    // the body's first await, this cannot be told from another caller's
    // request, which must wait its turn.)
    if (m_bodyStarting)
        throw StateError(QStringLiteral("a transaction body cannot start another transaction; pass tx down to "
                                        "what the body calls"));
    auto held = co_await m_mutex.lock();
    StoreTransaction tx(*this);
    struct OpenBody {
        SqlitePosStore& store;
        OpenBody(SqlitePosStore& s, StoreTransaction& t) : store(s) { store.m_open = &t; }
        ~OpenBody() { store.m_open = nullptr; }
    } open(*this, tx);
    QCoro::Task<void> running = [&] {
        // Tasks start at once: the body runs here up to its first await.
        struct Starting {
            bool& flag;
            explicit Starting(bool& f) : flag(f) { flag = true; }
            ~Starting() { flag = false; }
        } starting(m_bodyStarting);
        return body(tx);
    }();
    co_await std::move(running);
    tx.commit();
}

} // namespace pos
