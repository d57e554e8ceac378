#pragma once

#include <cstdint>
#include <vector>

namespace skerrow {

// Kinds of serial-control events the receive path reacts to. Every other
// value is ignored.
inline constexpr std::int16_t kCommEventReceive = 2;
inline constexpr std::int16_t kCommEventParityError = 1009;

// The part of the serial control that the receive path reads. The window's
// control implements it; tests drive it with a scripted fake.
class CommInput {
public:
    virtual ~CommInput() = default;

    // Kind of the event being handled (kCommEventReceive, kCommEventParityError, ...).
    virtual std::int16_t CommEvent() const = 0;
    // The next waiting byte as a one-element array; empty when no byte waits.
    virtual std::vector<std::uint8_t> Input() = 0;
    // Bytes that may still be read within the current event.
    virtual std::int16_t InBufferCount() const = 0;
};

}  // namespace skerrow
