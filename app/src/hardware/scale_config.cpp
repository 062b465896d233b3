/*
 * Reads and writes the scale settings as JSON and converts protocol names. Reading is tolerant: a
 * field that is missing, of the wrong type or out of range keeps its default, and an unknown
 * protocol becomes continuous. Writing uses one fixed spelling per protocol, which the parser
 * accepts again.
 */
#include "hardware/scale_config.h"

#include <cmath>

namespace pos {

QString scaleProtocolWireName(ScaleProtocol protocol)
{
    switch (protocol) {
    case ScaleProtocol::continuous: return QStringLiteral("continuous");
    case ScaleProtocol::mtSics: return QStringLiteral("mt_sics");
    case ScaleProtocol::nci: return QStringLiteral("nci");
    case ScaleProtocol::dibal: return QStringLiteral("dibal");
    }
    return QStringLiteral("continuous");
}

ScaleProtocol parseScaleProtocol(const std::optional<QString>& text)
{
    if (!text)
        return ScaleProtocol::continuous;
    // Case, spaces, underscores and hyphens are dropped before comparing, so "MT-SICS", "mt_sics"
    // and "Mt Sics" all become "mtsics".
    QString key;
    for (QChar c : text->toLower()) {
        if (c.isSpace() || c == u'_' || c == u'-')
            continue;
        key.append(c);
    }
    if (key == u"mtsics" || key == u"sics" || key == u"mettler")
        return ScaleProtocol::mtSics;
    if (key == u"nci" || key == u"toledo8217" || key == u"8217" || key == u"casecr" || key == u"ecr")
        return ScaleProtocol::nci;
    if (key == u"dibal")
        return ScaleProtocol::dibal;
    return ScaleProtocol::continuous;
}

bool ScaleConfig::connected() const
{
    // "barcode" is a valid kind in fromJson but does not count as connected here.
    return kind == u"serial" || kind == u"usb" || kind == u"bluetooth";
}

ScaleConfig ScaleConfig::fromJson(const Json& json)
{
    ScaleConfig out;
    if (!json.is_object())
        return out;
    if (auto it = json.find("kind"); it != json.end() && it->is_string()) {
        const QString kind = qstr(it->get<std::string>());
        if (kind == u"serial" || kind == u"usb" || kind == u"bluetooth" || kind == u"barcode")
            out.kind = kind;
    }
    auto port = json.find("port");
    // "address" is read only when the "port" key is absent; a "port" that is present but null does
    // not fall back to it.
    if (port == json.end())
        port = json.find("address");
    if (port != json.end() && port->is_string())
        out.port = qstr(port->get<std::string>());
    if (auto it = json.find("baud"); it != json.end() && it->is_number()) {
        const double value = it->get<double>();
        // Checked before the cast, because converting a double that does not fit an int is
        // undefined. The fraction is cut off: 9600.7 gives 9600, while 0.5 is rejected.
        if (std::isfinite(value) && value >= 1 && value <= 4000000)
            out.baud = static_cast<int>(value);
    }
    std::optional<QString> protocol;
    if (auto it = json.find("protocol"); it != json.end() && it->is_string())
        protocol = qstr(it->get<std::string>());
    out.protocol = parseScaleProtocol(protocol);
    return out;
}

Json ScaleConfig::toJson() const
{
    Json out = Json::object();
    out["kind"] = utf8(kind);
    // An unset port is written as null, which fromJson skips as not being a string.
    out["port"] = port ? Json(utf8(*port)) : Json(nullptr);
    out["baud"] = baud;
    out["protocol"] = utf8(scaleProtocolWireName(protocol));
    return out;
}

} // namespace pos
