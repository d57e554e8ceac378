#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gpio/gpio_event_parser.h"
#include "gpio/gpio_line.h"
#include "monitor/bus_source.h"
#include "monitor/source_request.h"
#include "seatalk/edges/edge_decoder.h"

namespace skerrow {

// A bus wired to a GPIO pin ("gpio:GPIO4", "gpio:gpiochip0:4") as a bus
// source: the line's edge events through the edge decoder, each character
// delivered with the time of its start edge, as a port that reads each
// character as it arrives. Read every 100 ms: the kernel keeps at most 1,024
// events, about 0.4 s of a fully loaded bus. With --record-edges, what the
// pin gave is also written as an edge file. The ioctl layer below it runs on
// a Raspberry Pi only; the build machines' kernels have no GPIO.
class GpioSource final : public BusSource {
public:
    static constexpr int kReadIntervalMs = 100;

    explicit GpioSource(SourceRequest request);
    ~GpioSource() override;

    bool Open() override;
    SourceTraits Traits() const override;
    SourceWait NextWait() const override;
    Status Read(const Deliver& deliver) override;
    std::string Health() const override;
    void Close() override;

    const WireStatistics& Wire() const { return decoder_.Statistics(); }

private:
    Status Take(std::int64_t nowNs, const Deliver& deliver);
    bool RecordEdges(std::string& error);

    SourceRequest request_;
    GpioLine line_;
    GpioEventParser parser_;
    EdgeDecoder decoder_;
    BusTime origin_{};
    std::chrono::steady_clock::time_point nextRead_;
    std::int64_t startMicros_ = 0;
    std::vector<std::uint8_t> bytes_;
    std::vector<EdgeRecord> records_;
    std::vector<std::uint8_t> marked_;
    std::vector<std::int64_t> starts_;
    std::vector<std::size_t> firstBytes_;
    int recordFd_ = -1;
    std::string recordText_;
};

}  // namespace skerrow
