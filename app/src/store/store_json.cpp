#include "store/store_json.h"

#include "core/errors.h"

namespace pos::store_json {

Json parseObject(std::string_view text, const QString& what)
{
    Json value;
    try {
        value = Json::parse(text.begin(), text.end());
    } catch (const Json::parse_error& e) {
        throw FormatError(QStringLiteral("%1 is not valid JSON: %2").arg(what, QString::fromUtf8(e.what())),
                          QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
    if (!value.is_object())
        throw TypeError(QStringLiteral("%1 is not a JSON object").arg(what));
    return value;
}

QString requiredText(const Json& object, const char* key, const QString& what)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        throw TypeError(QStringLiteral("%1: \"%2\" must be a text").arg(what, QString::fromUtf8(key)));
    return qstr(it->get<std::string>());
}

std::optional<QString> optionalText(const Json& object, const char* key, const QString& what)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw TypeError(QStringLiteral("%1: \"%2\" must be a text").arg(what, QString::fromUtf8(key)));
    return qstr(it->get<std::string>());
}

} // namespace pos::store_json
