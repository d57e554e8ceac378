#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "serial/basic_serial_control.h"
#include "serial/built_in_line.h"
#include "serial/comm_events.h"
#include "serial/marked_stream.h"
#include "serial/tty_device.h"

class QSocketNotifier;

namespace skerrow {

// The serial control on a Linux tty device. It reads on the window's thread
// whenever the device is readable (a QSocketNotifier), decodes the marked
// stream and raises the events the receive path expects: for a byte that
// arrived with a parity error a parity-error event, then a receive event that
// the byte opens. It only listens: it never writes to the device.
class LinuxSerialControl : public BasicSerialControl {
public:
    // The device that port number n opens; nullopt when there is no such port.
    using PathResolver = std::function<std::optional<std::string>(std::int16_t)>;
    // The line that port n is, when the program drives it itself (the
    // simulated bus); nullptr for a port on a device. The line must outlive
    // the control.
    using LineResolver = std::function<BuiltInLine*(std::int16_t)>;

    explicit LinuxSerialControl(PathResolver resolvePath, LineResolver builtInLines = {});
    ~LinuxSerialControl() override;

    bool PortOpen() const override { return device_.IsOpen(); }
    void SetPortOpen(bool open) override;
    // Rejects at once a text that a port cannot be set to; applied to an open
    // port straight away.
    void SetSettings(const std::string& settings) override;

    std::int16_t CommEvent() const override { return event_; }
    std::vector<std::uint8_t> Input() override;
    std::int16_t InBufferCount() const override;

    std::string DriverName() const override { return driver_; }
    // The device of the open port; empty while closed.
    std::string DevicePath() const { return device_.IsOpen() ? device_.Path() : std::string(); }
    // Sees every chunk exactly as read() returned it, before decoding: what a
    // recording of the line needs to be replayed later with the same result.
    using RawInputTap = std::function<void(std::span<const std::uint8_t>)>;
    void SetRawInputTap(RawInputTap tap) { rawTap_ = std::move(tap); }

    // How often the device woke the control up since it was created.
    std::size_t WakeUpCount() const { return wakeUps_; }

private:
    void Open();
    void Close();
    void OnReadable();
    void Deliver(const std::vector<CommEventRecord>& events);

    PathResolver resolvePath_;
    LineResolver builtInLines_;
    TtyDevice device_;
    // The built-in line behind the open port, if any; stopped with the port.
    BuiltInLine* line_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    // A notifier whose port closed while it was signalling; deleted later.
    std::unique_ptr<QSocketNotifier> retiredNotifier_;
    MarkedStreamDecoder decoder_;
    RawInputTap rawTap_;
    std::string driver_;

    std::int16_t event_ = 0;
    std::deque<std::uint8_t> waiting_;
    // Counts openings and closings, so a delivery stops when the port changes
    // under it.
    std::uint64_t generation_ = 0;
    std::size_t wakeUps_ = 0;
};

}  // namespace skerrow
