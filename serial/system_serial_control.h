#pragma once

#include <memory>

#include "serial/linux_serial_control.h"
#include "serial/port_table.h"
#include "serial/serial_control.h"

namespace skerrow {

// The serial control for this machine's ports; port n opens the device that
// `resolvePath` names for it.
std::unique_ptr<SerialControl> MakeSystemSerialControl(
    LinuxSerialControl::PathResolver resolvePath);
// The serial control the program runs with: port n is the n-th entry of
// `ports`, and the simulated bus entry opens a SimulatedBus that the control
// keeps for its whole life.
std::unique_ptr<SerialControl> MakeSystemSerialControl(std::shared_ptr<const PortTable> ports);
// The same for COM1 to COM3 alone (/dev/ttyS0 to /dev/ttyS2).
std::unique_ptr<SerialControl> MakeSystemSerialControl();

}  // namespace skerrow
