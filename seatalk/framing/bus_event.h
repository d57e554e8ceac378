#pragma once

#include <cstdint>
#include <span>

namespace skerrow {

// One event of the port as the assembler sees it: a byte arrived with a parity
// error (its receive event follows, opened by that byte), or bytes were
// received. The bytes are only borrowed for the call that hands the event on.
enum class BusEventKind : std::uint8_t { ParityError, Received };

struct BusEvent {
    BusEventKind kind = BusEventKind::Received;
    std::span<const std::uint8_t> bytes;
};

}  // namespace skerrow
