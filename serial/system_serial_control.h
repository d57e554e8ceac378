#pragma once

#include <memory>

#include "serial/serial_control.h"

namespace skerrow {

// The serial control for this machine's ports.
std::unique_ptr<SerialControl> MakeSystemSerialControl();

}  // namespace skerrow
