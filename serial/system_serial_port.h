#pragma once

#include <memory>

#include "serial/linux_serial_port.h"
#include "serial/port_table.h"
#include "serial/recording_line.h"

namespace skerrow {

// The port the program runs with: port n is the n-th entry of `ports`, and the
// simulated bus entry opens a SimulatedBus that the port keeps for its whole
// life.
std::unique_ptr<SerialPort> MakeSystemSerialPort(std::shared_ptr<const PortTable> ports);
// The same, with the recording entry playing `recording`, and the entries of
// other source kinds opened through `otherSources`.
std::unique_ptr<SerialPort> MakeSystemSerialPort(std::shared_ptr<const PortTable> ports,
                                                 std::shared_ptr<RecordingLine> recording,
                                                 LinuxSerialPort::SourceResolver otherSources = {});

}  // namespace skerrow
