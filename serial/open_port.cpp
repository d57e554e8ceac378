/*
 * Opens a port with the fixed bus settings and turns a failure into an error box, so that the
 * caller has only true or false to handle.
 */
#include "serial/open_port.h"

namespace skerrow {

SerialSettings BusSettings() {
    return {.baud = 4800, .parity = 'S', .dataBits = 8, .stopBits = "1"};
}

bool OpenSeaTalkPort(std::int16_t portNumber, const std::string& portLabel, SerialPort& port,
                     PortConfigState& state, MessageBoxes& boxes, LineKind kind) {
    // The warning is about other software that used a serial port.
    if (!state.PortWarningShown && kind == LineKind::kSerialPort) {
        boxes.Show(
            "SeaTalk option may not work well if other software, "
            "esp. hyperterminal, has used COM port before; "
            "you may want to restart your computer before running in this mode",
            "Skerrow");
        // Set before the port is tried, so a retry after a failed open with the same state does
        // not warn again.
        state.PortWarningShown = true;
    }
    const PortRequest request{portNumber, BusSettings()};
    if (const auto error = port.Open(request)) {
        boxes.Show(error->description + "\r\n" + portLabel + " : " + request.settings.ToText(),
                   "error opening port ");
        return false;
    }
    return true;
}

}  // namespace skerrow
