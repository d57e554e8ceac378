#include "serial/system_serial_port.h"

#include "serial/simulated_bus.h"

namespace skerrow {

std::unique_ptr<SerialPort> MakeSystemSerialPort(std::shared_ptr<const PortTable> ports) {
    auto bus = std::make_shared<SimulatedBus>(kSimulatedBusSeed);
    return std::make_unique<LinuxSerialPort>(
        [ports](std::int16_t portNumber) { return ports->PathOf(portNumber); },
        [ports, bus](std::int16_t portNumber) -> BuiltInLine* {
            return ports->IsSimulatedBus(portNumber) ? bus.get() : nullptr;
        });
}

}  // namespace skerrow
