/*
 * Supplies the parts of the store that can be built on its virtual operations. JSON objects and
 * sequence numbers pass through kv and setKv as text, and the batch writes call the single writes
 * in turn. Nothing here opens a transaction, so a store that must write a batch together has to
 * override setKvs and writeCatalogSlice.
 */
#include "store/pos_store.h"

#include "core/errors.h"
#include "core/json_read.h"

namespace pos {

CatalogRowText catalogRowText(const Json& row)
{
    if (!row.is_object())
        throw TypeError(QStringLiteral("a catalog row must be a JSON object"));
    CatalogRowText text;
    // A text id is taken without its JSON quotes, so "12" and the number 12 give the same id text.
    const auto it = row.find("id");
    if (it == row.end())
        text.id = "null";
    else if (it->is_string())
        text.id = it->get<std::string>();
    else
        text.id = it->dump();
    text.json = row.dump();
    return text;
}

std::optional<Json> PosStore::kvJson(const QString& key)
{
    const std::optional<QString> text = kv(key);
    if (!text)
        return std::nullopt;
    // Must outlive the parse: the view below only points into these bytes.
    const QByteArray bytes = text->toUtf8();
    return parseJsonObject(std::string_view(bytes.constData(), size_t(bytes.size())),
                           QStringLiteral("the value of \"%1\"").arg(key));
}

void PosStore::setKvJson(const QString& key, const Json& value)
{
    if (!value.is_object())
        throw ArgumentError(QStringLiteral("the value of \"%1\" must be a JSON object").arg(key));
    setKv(key, qstr(value.dump()));
}

std::vector<std::pair<QString, QString>> PosStore::kvWithPrefix(const QString& prefix)
{
    throw StateError(QStringLiteral("this store cannot list the records under \"%1\"").arg(prefix));
}

void PosStore::setKvs(const KvWrites& writes)
{
    for (const auto& [key, value] : writes)
        setKv(key, value);
}

void PosStore::writeCatalogSlice(const QString& scope, const std::vector<CatalogRowText>& rows, bool replace,
                                 const KvWrites& writes)
{
    // The rows go first: if they fail, the cursor among the records has not moved past them.
    writeCatalogRows(scope, rows, replace);
    setKvs(writes);
}

qint64 PosStore::currentSeq(const QString& name)
{
    const std::optional<QString> text = kv(QStringLiteral("seq.") + name);
    if (!text)
        return 0;
    // Text such as "12a" or a number beyond 64 bits clears ok and counts as 0.
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace pos
