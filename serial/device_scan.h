#pragma once

#include <string>
#include <vector>

#include "serial/port_table.h"

namespace skerrow {

// Where the kernel shows serial devices; tests point these at a made-up tree.
struct DeviceDirectories {
    std::string dev = "/dev";
    std::string sysClassTty = "/sys/class/tty";
    std::string serialById = "/dev/serial/by-id";
};

// True for kernel names of serial devices that exist only when their hardware
// does (USB adapters, SoC UARTs, Bluetooth serial links); not for the on-board
// ttyS ports, whose nodes exist whether or not a UART is behind them.
bool IsPluggableSerialName(const std::string& name);

// One entry per such device present, in natural order (ttyUSB2 before
// ttyUSB10); the description names its /dev/serial/by-id link and driver.
std::vector<PortEntry> ScanSerialDevices(const DeviceDirectories& dirs = {});

// The kernel driver behind a tty device path ("ftdi_sio", "cdc_acm", ...);
// empty when it has none (a pseudo-terminal) or it cannot be found.
std::string DriverOfDevice(const std::string& path, const DeviceDirectories& dirs = {});

}  // namespace skerrow
