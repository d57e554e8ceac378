#pragma once

#include <cstdint>
#include <string>

#include "serial/message_boxes.h"
#include "serial/serial_port.h"

namespace skerrow {

// The bus's line settings: 4800 baud, space parity, 8 data bits, 1 stop bit.
SerialSettings BusSettings();

// Lives for the whole run: the warning about other software is shown once.
struct PortConfigState {
    bool PortWarningShown = false;
};

// A serial port, or a line built into the program (the simulated bus, a
// recording played) that no other software can have used.
enum class LineKind { kSerialPort, kBuiltIn };

// Opens port `portNumber` for SeaTalk reception, closing it first when open.
// The first call of a run for a serial port shows a warning first. A failure
// is shown in an error box whose second line names the port as `portLabel`
// with the settings, and is reported only as false.
bool OpenSeaTalkPort(std::int16_t portNumber, const std::string& portLabel, SerialPort& port,
                     PortConfigState& state, MessageBoxes& boxes,
                     LineKind kind = LineKind::kSerialPort);

}  // namespace skerrow
