#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace skerrow {

// A process that has a device open.
struct DeviceHolder {
    pid_t pid = 0;
    std::string command;  // its comm, as ps shows it
};

// The other processes holding the character device at `path` open, found
// through /proc/*/fd: programs that take no lock (cat, ModemManager, a getty)
// and would read the bus's bytes before this one does. Only the processes
// whose descriptors this user may see are found; empty when `path` is no
// character device.
std::vector<DeviceHolder> OtherHoldersOf(const std::string& path);

// "cat (pid 1234), getty (pid 99)".
std::string HoldersText(const std::vector<DeviceHolder>& holders);

}  // namespace skerrow
