#include "serial/system_serial_control.h"

#include "serial/port_table.h"

namespace skerrow {

std::unique_ptr<SerialControl> MakeSystemSerialControl(
    LinuxSerialControl::PathResolver resolvePath) {
    return std::make_unique<LinuxSerialControl>(std::move(resolvePath));
}

std::unique_ptr<SerialControl> MakeSystemSerialControl() {
    return MakeSystemSerialControl(
        [table = PortTable()](std::int16_t portNumber) { return table.PathOf(portNumber); });
}

}  // namespace skerrow
