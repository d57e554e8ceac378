#pragma once

#include <cstdint>
#include <string>

#include "serial/message_boxes.h"
#include "serial/serial_control.h"

namespace skerrow {

inline constexpr const char* kBusSettings = "4800,S,8,1";

// Lives for the whole run: the warning about other software is shown once.
struct PortConfigState {
    bool PortWarningShown = false;
};

// Configures the control for SeaTalk reception and opens port `portNumber`.
// The first call of a run shows a warning first. A failure is shown in an error
// box whose second line names the port as `portLabel` (for "COM" and a number
// pass "COM" + number) and is reported only as false.
bool OpenSeaTalkPort(std::int16_t portNumber, SerialControl& comm, PortConfigState& state,
                     MessageBoxes& boxes);
bool OpenSeaTalkPort(std::int16_t portNumber, const std::string& portLabel, SerialControl& comm,
                     PortConfigState& state, MessageBoxes& boxes);

}  // namespace skerrow
