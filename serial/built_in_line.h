#pragma once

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
};

}  // namespace skerrow
