#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "serial/built_in_line.h"
#include "serial/device_source.h"
#include "serial/serial_port.h"

class QSocketNotifier;
class QTimer;

namespace skerrow {

// A serial port on a Linux tty device: the device source (DeviceSource, the
// read loop skerrow-log runs too) driven from the owner's Qt event loop. It
// waits as the source says, with a QSocketNotifier while the source wants the
// device readable and a single-shot timer while it rests after a read, and
// hands each chunk read to the data handler. It only listens: it never
// writes to the device.
class LinuxSerialPort : public SerialPort {
public:
    // The device that port number n opens; nullopt when there is no such port.
    using PathResolver = std::function<std::optional<std::string>(std::int16_t)>;
    // The line that port n is, when the program drives it itself (the
    // simulated bus); nullptr for a port on a device. The line must outlive
    // the port.
    using LineResolver = std::function<BuiltInLine*(std::int16_t)>;

    // The source that port n opens when it is not a device (a kind from the
    // table of source kinds); nullptr for a device or a built-in line.
    using SourceResolver = std::function<std::unique_ptr<BusSource>(std::int16_t)>;

    explicit LinuxSerialPort(PathResolver resolvePath, LineResolver builtInLines = {},
                             SourceResolver otherSources = {});
    ~LinuxSerialPort() override;

    std::optional<PortError> Open(const PortRequest& request) override;
    void Close() override;
    bool IsOpen() const override { return open_; }
    std::string DriverName() const override {
        return open_ && device_ ? device_->Driver() : std::string();
    }

    std::string SourceHealth() const override {
        return open_ && source_ && !device_ ? source_->Health() : std::string();
    }

    // The device of the open port; empty while closed or not a device.
    std::string DevicePath() const { return open_ && device_ ? device_->Path() : std::string(); }
    // The least time between two reads; 0 reads at every wake-up. Five reads
    // a second keep the log live and cost a fraction of the wake-ups a read
    // per character would; a fully loaded bus brings about 90 characters an
    // interval (some 260 bytes with the parity marks), far less than the
    // kernel holds for a tty.
    static constexpr int kDefaultReadIntervalMs = 200;
    // A read this big did not come from a 4800 baud bus within one interval:
    // it is a backlog or a faster line, so the next read follows at once
    // instead of after a rest, and nothing piles up in the kernel's buffer.
    static constexpr std::size_t kBacklogReadBytes = DeviceSource::kBacklogReadBytes;
    // Whether a read that brought `bytesRead` bytes is followed by a rest.
    static bool RestsAfter(std::size_t bytesRead) { return DeviceSource::RestsAfter(bytesRead); }
    void SetReadIntervalMs(int milliseconds) {
        readIntervalMs_ = milliseconds;
        if (device_) device_->SetReadIntervalMs(milliseconds);
    }

    // How often the device woke the port up since it was created.
    std::size_t WakeUpCount() const { return wakeUps_; }

private:
    void OpenOrThrow(const PortRequest& request);
    std::unique_ptr<DeviceSource> MakeDevice(const PortRequest& request) const;
    void OnReadable();
    // Waits as the source says until its next read.
    void WaitForNextRead();

    PathResolver resolvePath_;
    LineResolver builtInLines_;
    SourceResolver otherSources_;
    std::unique_ptr<BusSource> source_;
    // The source when it is a device, else null.
    DeviceSource* device_ = nullptr;
    std::unique_ptr<BusSource> retiredSource_;
    bool open_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    // A notifier whose port closed while it was signalling; deleted later.
    std::unique_ptr<QSocketNotifier> retiredNotifier_;
    std::unique_ptr<QTimer> rest_;
    int readIntervalMs_ = kDefaultReadIntervalMs;
    std::size_t wakeUps_ = 0;
    // Counts the openings, so that a read can tell the port was reopened
    // while its data was handled.
    std::size_t openings_ = 0;
};

}  // namespace skerrow
