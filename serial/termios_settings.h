#pragma once

#include <termios.h>

#include <optional>
#include <string>

#include "serial/serial_settings.h"

namespace skerrow {

// Turns the line settings into termios flags for receiving only, on top of
// what `tio` holds (the device's current settings):
//
//   raw input, CREAD|CLOCAL, no flow control, no echo, never XON/XOFF
//   parity  N: none   E: PARENB   O: PARENB|PARODD
//           S: PARENB|CMSPAR (space)   M: PARENB|CMSPAR|PARODD (mark)
//   INPCK|PARMRK: a byte with a parity or framing error arrives as FF 00 X and
//     a data byte FF as FF FF (see marked_stream.h); no IGNPAR, which would
//     drop the byte, and no ISTRIP, which would break the FF escape
//   IGNBRK: a line break must not read as a marked 00 (a false depth datagram)
//   VMIN=1, VTIME=0: a non-blocking read of an empty port fails with EAGAIN,
//     so a read of 0 bytes always means the device is gone
//
// Returns a description when the settings ask for what a port cannot do (a
// speed without a termios constant, 1.5 stop bits with more than 5 data bits).
std::optional<std::string> ApplySettingsToTermios(const SerialSettings& settings, termios& tio);

// Compares what the driver kept (read back after tcsetattr) with what was asked
// for; returns a description of the first setting the device cannot do.
// A pseudo-terminal has no wire: it forces CS8 and drops PARENB but keeps the
// speed and CMSPAR, and is accepted. A driver that drops CMSPAR cannot do
// space (or mark) parity.
std::optional<std::string> CheckAppliedTermios(const termios& requested, const termios& applied,
                                               bool pseudoTerminal);

}  // namespace skerrow
