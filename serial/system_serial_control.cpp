/*
 * Builds the serial control from functions that turn a port number into a device path or a
 * built-in line.
 */
#include "serial/system_serial_control.h"

#include "serial/port_table.h"
#include "serial/simulated_bus.h"

namespace skerrow {

std::unique_ptr<SerialControl> MakeSystemSerialControl(
    LinuxSerialControl::PathResolver resolvePath) {
    return std::make_unique<LinuxSerialControl>(std::move(resolvePath));
}

std::unique_ptr<SerialControl> MakeSystemSerialControl(std::shared_ptr<const PortTable> ports) {
    auto bus = std::make_shared<SimulatedBus>(kSimulatedBusSeed);
    // Both functions hold shared ownership, so the table and the bus outlive this call and the raw
    // pointer returned below stays valid while the control keeps them.
    return std::make_unique<LinuxSerialControl>(
        [ports](std::int16_t portNumber) { return ports->PathOf(portNumber); },
        [ports, bus](std::int16_t portNumber) -> BuiltInLine* {
            return ports->IsSimulatedBus(portNumber) ? bus.get() : nullptr;
        });
}

std::unique_ptr<SerialControl> MakeSystemSerialControl() {
    // The table moves into the function itself, so no shared owner is needed.
    return MakeSystemSerialControl(
        [table = PortTable()](std::int16_t portNumber) { return table.PathOf(portNumber); });
}

}  // namespace skerrow
