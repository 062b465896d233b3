/*
 * Reads and writes the receipt printer settings as JSON and gives printer kinds and health states
 * their names. Reading is lenient: a missing or wrongly typed field takes its default, and an
 * unknown kind, paper or mode falls back too. A baud number out of range is the exception and
 * throws. toJson writes the keys fromJson reads, with the kind stored by name, so a round trip
 * depends on the name table below.
 */
#include "print/printer_config.h"

#include "core/errors.h"
#include "core/json_read.h"

#include <array>

namespace pos {

namespace {

// Indexed by the enum's value, so the order must match PrinterKind: printerKindName looks a name
// up by index and parsePrinterKind casts the index back. A new kind needs its name at the same
// position, and the array size raised with it.
constexpr std::array<const char*, 10> kKindNames = {"none", "network", "bluetooth", "usb",     "sunmi",
                                                    "imin", "browser", "windows",   "serial", "system"};

// Only a real JSON boolean counts; 1 or the text "true" gives the fallback.
bool flag(const Json& json, const char* key, bool fallback)
{
    auto it = json.find(key);
    if (it == json.end() || !it->is_boolean())
        return fallback;
    return it->get<bool>();
}

// Numbers are not converted: a paper stored as the number 58 yields nothing here, and fromJson
// then picks "80".
std::optional<QString> text(const Json& json, const char* key)
{
    auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    return qstr(it->get<std::string>());
}

} // namespace

QString printerKindName(PrinterKind kind)
{
    return QString::fromLatin1(kKindNames[static_cast<size_t>(kind)]);
}

QString printerKindLabel(PrinterKind kind, bool arabic)
{
    // There is no default case, so a compiler can warn when a new kind has no label; the return
    // after the switch serves values outside the enum.
    switch (kind) {
    case PrinterKind::none: return arabic ? QStringLiteral("غير مستخدم") : QStringLiteral("Not used");
    case PrinterKind::network: return arabic ? QStringLiteral("الشبكة") : QStringLiteral("Network");
    case PrinterKind::bluetooth: return arabic ? QStringLiteral("بلوتوث") : QStringLiteral("Bluetooth");
    case PrinterKind::usb: return QStringLiteral("USB");
    case PrinterKind::sunmi: return arabic ? QStringLiteral("Sunmi المدمجة") : QStringLiteral("Sunmi built-in");
    case PrinterKind::imin: return arabic ? QStringLiteral("iMin المدمجة") : QStringLiteral("iMin built-in");
    case PrinterKind::browser: return arabic ? QStringLiteral("نافذة طباعة المتصفح") : QStringLiteral("Browser print dialog");
    case PrinterKind::windows: return arabic ? QStringLiteral("طابعات ويندوز") : QStringLiteral("Windows printers");
    case PrinterKind::serial: return arabic ? QStringLiteral("منفذ COM / بلوتوث") : QStringLiteral("COM port / Bluetooth");
    case PrinterKind::system: return arabic ? QStringLiteral("طابعة النظام") : QStringLiteral("System printer");
    }
    return {};
}

PrinterKind parsePrinterKind(const std::optional<QString>& name)
{
    if (!name)
        return PrinterKind::none;
    for (size_t i = 0; i < kKindNames.size(); ++i) {
        // The match is exact and case-sensitive: "usb" is found, "USB" gives none.
        if (*name == QLatin1String(kKindNames[i]))
            return static_cast<PrinterKind>(i);
    }
    return PrinterKind::none;
}

QString printerHealthName(PrinterHealth health)
{
    switch (health) {
    case PrinterHealth::ready: return QStringLiteral("ready");
    case PrinterHealth::paperOut: return QStringLiteral("paperOut");
    case PrinterHealth::offline: return QStringLiteral("offline");
    case PrinterHealth::unknown: return QStringLiteral("unknown");
    case PrinterHealth::notConfigured: return QStringLiteral("notConfigured");
    }
    return QStringLiteral("unknown");
}

PrinterConfig PrinterConfig::fromJson(const Json& json)
{
    PrinterConfig out;
    if (!json.is_object())
        return out;
    out.kind = parsePrinterKind(text(json, "kind"));
    out.address = text(json, "address").value_or(QString());
    // An empty optional equals no text, so a missing paper takes the "80" branch just as an
    // unknown one does. The mode below works the same way.
    out.paper = text(json, "paper") == QStringLiteral("58") ? QStringLiteral("58") : QStringLiteral("80");
    out.openDrawer = flag(json, "openDrawer", true);
    out.autoPrint = flag(json, "autoPrint", true);
    out.logo = flag(json, "logo", false);
    out.mode = text(json, "mode") == QStringLiteral("driver") ? QStringLiteral("driver") : QStringLiteral("escpos");
    auto baud = json.find("baud");
    // A speed stored as text, such as "19200", is passed over and leaves the default 9600.
    if (baud != json.end() && baud->is_number()) {
        // A fraction is cut toward zero (19200.7 is 19200); a speed no port
        // runs at is an error, not a cast.
        out.baud = int(*wholeNumber(*baud, 1, kMaxBaud, QStringLiteral("printer settings: \"baud\""), Fraction::truncate));
    }
    return out;
}

Json PrinterConfig::toJson() const
{
    Json out = Json::object();
    // Stored by name rather than by number, so saved settings do not depend on the enum's order.
    out["kind"] = utf8(printerKindName(kind));
    out["address"] = utf8(address);
    out["paper"] = utf8(paper);
    out["openDrawer"] = openDrawer;
    out["autoPrint"] = autoPrint;
    out["logo"] = logo;
    out["mode"] = utf8(mode);
    out["baud"] = baud;
    return out;
}

// An absent change keeps the present value, so clearing the address takes an empty text, not a
// missing one. Values are copied as given; the fallbacks and the speed range are applied in
// fromJson.
PrinterConfig PrinterConfig::copyWith(const Changes& c) const
{
    PrinterConfig out = *this;
    if (c.kind) out.kind = *c.kind;
    if (c.address) out.address = *c.address;
    if (c.mode) out.mode = *c.mode;
    if (c.baud) out.baud = *c.baud;
    if (c.paper) out.paper = *c.paper;
    if (c.openDrawer) out.openDrawer = *c.openDrawer;
    if (c.autoPrint) out.autoPrint = *c.autoPrint;
    if (c.logo) out.logo = *c.logo;
    return out;
}

} // namespace pos
