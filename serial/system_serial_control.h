#pragma once

#include <memory>

#include "serial/linux_serial_control.h"
#include "serial/serial_control.h"

namespace skerrow {

// The serial control for this machine's ports; port n opens the device that
// `resolvePath` names for it.
std::unique_ptr<SerialControl> MakeSystemSerialControl(
    LinuxSerialControl::PathResolver resolvePath);
// The same for COM1 to COM3 alone (/dev/ttyS0 to /dev/ttyS2).
std::unique_ptr<SerialControl> MakeSystemSerialControl();

}  // namespace skerrow
