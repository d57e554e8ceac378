#pragma once

#include <cstdint>
#include <vector>

#include "seatalk/simulate/boat_model.h"

namespace skerrow {

// One datagram as the instruments put it on the wire during a simulated second.
struct BusDatagram {
    std::vector<std::uint8_t> bytes;  // as sent; shorter than announced when cut short
    bool cutShort = false;            // a collision ended it early
};

// A simulated SeaTalk bus: the boat's instruments talking at realistic rates,
// the datagrams beyond the log's readings that real buses carry (compass and
// autopilot heading, variation, satellites, equipment id, lamp, keys, a wind
// alarm), and now and then a collision that cuts a datagram short.
// Deterministic for a seed.
class BusGenerator {
public:
    explicit BusGenerator(std::uint64_t seed);

    // The datagrams of the next second of bus time, in the order sent.
    std::vector<BusDatagram> NextSecond();
    // The same as the marked stream a port configured for the bus delivers.
    std::vector<std::uint8_t> NextSecondMarked();

    const BoatModel& Boat() const { return boat_; }
    std::uint64_t Seconds() const { return second_; }

private:
    double Uniform();  // in [-1, 1]
    std::uint64_t Next();

    std::uint64_t state_;
    std::uint64_t second_ = 0;
    BoatModel boat_;
};

// Time one character takes on the bus: 4800 baud, 11 bits (start, 8 data,
// command bit, stop).
inline constexpr double kBusSecondsPerCharacter = 11.0 / 4800.0;

}  // namespace skerrow
