#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "monitor/bus_source.h"
#include "monitor/source_request.h"
#include "seatalk/simulate/bus_generator.h"

namespace skerrow {

// The built-in simulated bus as a source, without a device: at bus pace, one
// datagram after the other from the start of each second (a datagram a
// read), or as fast as possible (a bus second a read). Its times are the
// simulated bus's own, fast or not; each datagram stands for a port reading
// each character as it arrives, and is recorded so.
class SimulatedSource final : public BusSource {
public:
    explicit SimulatedSource(SourceRequest request)
        : request_(std::move(request)), generator_(request_.seed) {}

    bool Open() override;
    SourceTraits Traits() const override;
    SourceWait NextWait() const override;
    Status Read(const Deliver& deliver) override;

private:
    // The bus time of the next datagram, in seconds.
    double SentSeconds() const;
    // Deals the next second's datagrams; false once the run's seconds are over.
    bool NextSecond();
    bool DeliverNext(const Deliver& deliver);

    SourceRequest request_;
    BusGenerator generator_;
    std::chrono::steady_clock::time_point start_;
    std::int64_t startMicros_ = 0;
    std::vector<BusDatagram> datagrams_;
    std::size_t next_ = 0;
    std::uint64_t second_ = 0;
    bool dealt_ = false;
    std::size_t characters_ = 0;
    std::vector<std::uint8_t> marked_;
};

}  // namespace skerrow
