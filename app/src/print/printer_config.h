#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

namespace pos {

// The receipt printer's kind. None means no receipt printer.
enum class PrinterKind { none, network, bluetooth, usb, sunmi, imin, browser, windows, serial, system };

QString printerKindName(PrinterKind kind);
// The label the printer settings show for a kind ("الشبكة" / "Network").
QString printerKindLabel(PrinterKind kind, bool arabic);
// The member of that name; none for anything else (absent included).
PrinterKind parsePrinterKind(const std::optional<QString>& name);

enum class PrinterHealth { ready, paperOut, offline, unknown, notConfigured };

QString printerHealthName(PrinterHealth health);

// Immutable receipt-printer settings.
struct PrinterConfig {
    PrinterKind kind = PrinterKind::none;
    QString address;
    QString mode = QStringLiteral("escpos");  // "escpos" or "driver"
    int baud = 9600;
    QString paper = QStringLiteral("80");     // "58" or "80"
    bool openDrawer = true;
    bool autoPrint = true;
    bool logo = false;

    // The fastest serial speed a stored or pushed setting may name.
    static constexpr qint64 kMaxBaud = 4'000'000;

    // A null or absent map gives the defaults above; each field falls back to
    // its default when missing or of another kind. A "baud" number that is
    // not a speed from 1 to kMaxBaud (a fraction is cut off) is a
    // FormatError.
    static PrinterConfig fromJson(const Json& json);
    // {"kind", "address", "paper", "openDrawer", "autoPrint", "logo", "mode", "baud"}
    Json toJson() const;

    struct Changes {
        std::optional<PrinterKind> kind;
        std::optional<QString> address;
        std::optional<QString> mode;
        std::optional<int> baud;
        std::optional<QString> paper;
        std::optional<bool> openDrawer;
        std::optional<bool> autoPrint;
        std::optional<bool> logo;
    };
    PrinterConfig copyWith(const Changes& changes) const;

    bool operator==(const PrinterConfig&) const = default;
};

} // namespace pos
