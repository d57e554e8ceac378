#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace skerrow {

// Writes bytes as a Linux port configured for the bus delivers them: a byte
// whose command (ninth) bit was set arrives with a parity error, marked
// FF 00 X; a data byte FF is escaped as FF FF; any other byte is itself.
void AppendMarkedDatagram(std::vector<std::uint8_t>& stream,
                          std::span<const std::uint8_t> datagram);

}  // namespace skerrow
