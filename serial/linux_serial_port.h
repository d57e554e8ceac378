#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "serial/built_in_line.h"
#include "serial/serial_port.h"
#include "serial/tty_device.h"

class QSocketNotifier;
class QTimer;

namespace skerrow {

// A serial port on a Linux tty device. Whenever the device is readable (a
// QSocketNotifier on the owner's thread) it drains it and hands what it read
// to the data handler. It only listens: it never writes to the device.
// After each read on a device that found bytes (short of a backlog) it sleeps
// for the read interval (the notifier off, a single-shot timer that reads
// again), so a busy bus costs one wake-up and a few system calls per interval
// instead of per byte; what arrived meanwhile comes in one read, as the log's
// rules allow. A built-in line paces itself: the port reads it at every
// wake-up and tells it after each read, so that each piece the line writes is
// one read.
class LinuxSerialPort : public SerialPort {
public:
    // The device that port number n opens; nullopt when there is no such port.
    using PathResolver = std::function<std::optional<std::string>(std::int16_t)>;
    // The line that port n is, when the program drives it itself (the
    // simulated bus); nullptr for a port on a device. The line must outlive
    // the port.
    using LineResolver = std::function<BuiltInLine*(std::int16_t)>;

    explicit LinuxSerialPort(PathResolver resolvePath, LineResolver builtInLines = {});
    ~LinuxSerialPort() override;

    std::optional<PortError> Open(const PortRequest& request) override;
    void Close() override;
    bool IsOpen() const override { return device_.IsOpen(); }
    std::string DriverName() const override { return driver_; }

    // The device of the open port; empty while closed.
    std::string DevicePath() const { return device_.IsOpen() ? device_.Path() : std::string(); }
    // The least time between two reads; 0 reads at every wake-up. Five reads
    // a second keep the log live and cost a fraction of the wake-ups a read
    // per character would; a fully loaded bus brings about 90 characters an
    // interval (some 260 bytes with the parity marks), far less than the
    // kernel holds for a tty.
    static constexpr int kDefaultReadIntervalMs = 200;
    // A read this big did not come from a 4800 baud bus within one interval:
    // it is a backlog or a faster line, so the next read follows at once
    // instead of after a rest, and nothing piles up in the kernel's buffer.
    static constexpr std::size_t kBacklogReadBytes = 2048;
    // Whether a read that brought `bytesRead` bytes is followed by a rest.
    static bool RestsAfter(std::size_t bytesRead) {
        return bytesRead > 0 && bytesRead < kBacklogReadBytes;
    }
    void SetReadIntervalMs(int milliseconds) { readIntervalMs_ = milliseconds; }

    // How often the device woke the port up since it was created.
    std::size_t WakeUpCount() const { return wakeUps_; }

private:
    void OpenOrThrow(const PortRequest& request);
    void OnReadable();

    PathResolver resolvePath_;
    LineResolver builtInLines_;
    TtyDevice device_;
    // The built-in line behind the open port, if any; stopped with the port.
    BuiltInLine* line_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    // A notifier whose port closed while it was signalling; deleted later.
    std::unique_ptr<QSocketNotifier> retiredNotifier_;
    std::unique_ptr<QTimer> rest_;
    int readIntervalMs_ = kDefaultReadIntervalMs;
    std::string driver_;
    std::size_t wakeUps_ = 0;
    // Counts the openings, so that a read can tell the port was reopened
    // while its data was handled.
    std::size_t openings_ = 0;
};

}  // namespace skerrow
