/*
 * Builds the serial port by wiring the port table, the simulated bus and the optional other
 * sources into lookups by port number.
 */
#include "serial/system_serial_port.h"

#include "serial/simulated_bus.h"

namespace skerrow {

std::unique_ptr<SerialPort> MakeSystemSerialPort(std::shared_ptr<const PortTable> ports) {
    // Without a recording, the recording entry finds no built-in line, just as an ordinary device
    // does.
    return MakeSystemSerialPort(std::move(ports), nullptr);
}

std::unique_ptr<SerialPort> MakeSystemSerialPort(std::shared_ptr<const PortTable> ports,
                                                 std::shared_ptr<RecordingLine> recording,
                                                 LinuxSerialPort::SourceResolver otherSources) {
    auto bus = std::make_shared<SimulatedBus>(kSimulatedBusSeed);
    // The lookups share ownership of the table, bus and recording, so the raw pointers they return
    // stay valid as long as the port keeps them.
    return std::make_unique<LinuxSerialPort>(
        [ports](std::int16_t portNumber) { return ports->PathOf(portNumber); },
        [ports, bus, recording](std::int16_t portNumber) -> BuiltInLine* {
            if (ports->IsSimulatedBus(portNumber)) return bus.get();
            if (ports->IsRecording(portNumber)) return recording.get();
            return nullptr;
        },
        std::move(otherSources));
}

}  // namespace skerrow
