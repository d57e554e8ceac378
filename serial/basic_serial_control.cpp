/*
 * Checks the properties that can be refused, throwing SerialError before anything is stored, so a
 * failed call leaves the previous value in place.
 */
#include "serial/basic_serial_control.h"

namespace skerrow {

void BasicSerialControl::SetCommPort(std::int16_t port) {
    if (PortOpen()) throw SerialError("The port number cannot change while the port is open.");
    if (port < 1) throw SerialError("Invalid port number " + std::to_string(port) + ".");
    commPort_ = port;
}

void BasicSerialControl::SetSettings(const std::string& settings) {
    const auto parsed = ParseSerialSettings(settings);
    // Parsing finishes before settings_ is assigned, so malformed text cannot leave it half
    // changed.
    if (!parsed) throw SerialError("Invalid port settings \"" + settings + "\".");
    settings_ = *parsed;
}

void BasicSerialControl::SetOutput(const std::string& text) {
    // The monitor only listens; sending anything would disturb the bus.
    if (!text.empty()) throw SerialError("This monitor never transmits on the bus.");
}

}  // namespace skerrow
