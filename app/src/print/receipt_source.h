#pragma once

#include "core/device_info.h"
#include "core/json.h"
#include "print/printer_config.h"

#include <QDateTime>
#include <QImage>
#include <QString>

#include <optional>

namespace pos {

// What the receipt builders read of the till at the time of one print job:
// the back office's settings map ("tenant", "branch"), the paired device, the
// decoded receipt logo, the printer settings (for the logo flag) and the
// signed-in cashier. Taken afresh for every job; nothing is cached.
struct ReceiptSource {
    Json posSettings = Json::object();
    std::optional<DeviceInfo> device;
    std::optional<QImage> receiptLogo;
    PrinterConfig printer;
    std::optional<QString> cashierName;
};

} // namespace pos
