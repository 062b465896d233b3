#pragma once

#include <memory>

namespace pos {

class NativeHardware;
class WinPrint;

// Where the printer settings find the printers and ports of this machine:
// the system printers and serial ports, and the Bluetooth and USB devices.
// A missing client lists nothing (the system lists count as failed).
struct PrinterLists {
    std::shared_ptr<const WinPrint> windows;
    std::shared_ptr<const NativeHardware> native;
};

} // namespace pos
