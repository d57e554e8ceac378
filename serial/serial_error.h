#pragma once

#include <stdexcept>

namespace skerrow {

// A failure to open or set up a port inside the serial layer; what() is the
// description shown to the user. It never leaves the layer: SerialPort turns
// it into a PortError.
class SerialError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace skerrow
