#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "monitor/bus_source.h"
#include "serial/built_in_line.h"
#include "serial/serial_settings.h"
#include "serial/tty_device.h"

namespace skerrow {

// Which device to read, and how.
struct DeviceRequest {
    // The device; ignored when `line` makes one.
    std::string path;
    // A line the program drives itself behind a device it creates (the
    // simulated bus, a recording played as a port); must outlive the source.
    BuiltInLine* line = nullptr;
    SerialSettings settings;
    // The least time between two reads; 0 reads at every wake-up.
    int readIntervalMs = 200;
    // Looks (through /proc) for programs holding the device open without a
    // lock before opening it, and names them in Message() and Warning().
    bool nameOtherHolders = false;
};

// A serial device as a bus source: the one read loop of the window's port and
// skerrow-log. Read drains what waits in one go; after a read that found
// bytes (short of a backlog) the source rests for the read interval, so a
// busy bus costs one wake-up and a few system calls per interval instead of
// per byte, and what arrived meanwhile comes in one read. A read of a
// backlog is followed by another at once, so nothing piles up in the
// kernel's buffer. A built-in line paces itself: it is read at every wake-up
// and told after each read, so that each piece it writes is one read. Only
// listens: never writes to the device.
class DeviceSource final : public BusSource {
public:
    // A read this big did not come from a 4800 baud bus within one interval:
    // it is a backlog or a faster line.
    static constexpr std::size_t kBacklogReadBytes = 2048;
    // Whether a read that brought `bytesRead` bytes is followed by a rest.
    static bool RestsAfter(std::size_t bytesRead) {
        return bytesRead > 0 && bytesRead < kBacklogReadBytes;
    }

    explicit DeviceSource(DeviceRequest request) : request_(std::move(request)) {}
    ~DeviceSource() override { Close(); }

    bool Open() override;
    SourceTraits Traits() const override;
    SourceWait NextWait() const override;
    Status Read(const Deliver& deliver) override;
    std::string Health() const override;
    std::string Warning() const override;
    void Close() override;

    bool IsOpen() const { return device_.IsOpen(); }
    int Fd() const { return device_.Fd(); }
    const std::string& Path() const { return path_; }
    // The kernel driver of the open device ("ftdi_sio", ...); empty when unknown.
    const std::string& Driver() const { return driver_; }
    // Why Open failed, in the device layer's words (Message() adds the path).
    const std::string& OpenError() const { return openError_; }
    // Other programs holding the device open, when looked for; empty if none.
    const std::string& OtherHolders() const { return holders_; }
    // Why the device went away, once Read failed.
    const std::string& LostReason() const { return lostReason_; }
    void SetReadIntervalMs(int milliseconds) { request_.readIntervalMs = milliseconds; }

private:
    DeviceRequest request_;
    TtyDevice device_;
    std::string path_;
    std::string driver_;
    std::string openError_;
    std::string holders_;
    std::string lostReason_;
    BuiltInLine* line_ = nullptr;
    BusTime origin_{};
    std::int64_t startMicros_ = 0;
    std::optional<std::chrono::steady_clock::time_point> restUntil_;
};

}  // namespace skerrow
