#include "serial/open_port.h"

namespace skerrow {

bool OpenSeaTalkPort(std::int16_t portNumber, SerialControl& comm, PortConfigState& state,
                     MessageBoxes& boxes) {
    return OpenSeaTalkPort(portNumber, "COM" + std::to_string(portNumber), comm, state, boxes);
}

bool OpenSeaTalkPort(std::int16_t portNumber, const std::string& portLabel, SerialControl& comm,
                     PortConfigState& state, MessageBoxes& boxes) {
    try {
        if (!state.PortWarningShown) {
            boxes.Show(
                "SeaTalk option may not work well if other software, "
                "esp. hyperterminal, has used COM port before; "
                "you may want to restart your computer before running in this mode",
                "Skerrow");
            state.PortWarningShown = true;
        }
        if (comm.PortOpen()) comm.SetPortOpen(false);
        comm.SetCommPort(portNumber);
        comm.SetSettings(kBusSettings);
        comm.SetParityReplace("");
        comm.SetInputMode(1);
        comm.SetHandshaking(0);
        comm.SetInputLen(1);
        comm.SetRThreshold(1);
        comm.SetPortOpen(true);
        comm.SetOutput("");
        return true;
    } catch (const SerialError& error) {
        const std::string settings = comm.Settings();
        boxes.Show(std::string(error.what()) + "\r\n" + portLabel + " : " + settings,
                   "error opening port ");
        return false;
    }
}

}  // namespace skerrow
