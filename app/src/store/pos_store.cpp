#include "store/pos_store.h"

#include "core/errors.h"
#include "core/json_read.h"

namespace pos {

std::optional<Json> PosStore::kvJson(const QString& key)
{
    const std::optional<QString> text = kv(key);
    if (!text)
        return std::nullopt;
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

qint64 PosStore::currentSeq(const QString& name)
{
    const std::optional<QString> text = kv(QStringLiteral("seq.") + name);
    if (!text)
        return 0;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace pos
