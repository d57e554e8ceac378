#pragma once

#include <cstddef>
#include <string>

namespace skerrow {

// A line that the program drives itself behind a device it creates, such as
// the simulated bus behind a pseudo-terminal. The serial control starts it when
// its port opens, opens and sets up the device it names like any other, tells
// it so, and stops it when the port closes for whatever reason.
class BuiltInLine {
public:
    virtual ~BuiltInLine() = default;

    // Creates the device and returns its path; throws SerialError.
    virtual std::string Start() = 0;
    // The control has (again) set the device up; the line may talk now.
    // Throws SerialError.
    virtual void DeviceConfigured() = 0;
    // Falls silent and removes the device; harmless when not started. Returns
    // promptly.
    virtual void Stop() = 0;

    // The control has just read `bytes` bytes of the device. A line that paces
    // its own writes uses it to hand over its next piece only once the one
    // before was read, so that each piece is a read of its own. Flow control
    // between the control and its own source: it carries no data.
    virtual void ReadTaken(std::size_t bytes) { static_cast<void>(bytes); }
};

}  // namespace skerrow
