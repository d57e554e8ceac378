#include "serial/linux_serial_port.h"

#include <QSocketNotifier>
#include <QTimer>

#include "serial/serial_error.h"
#include "serial/termios_settings.h"

namespace skerrow {

LinuxSerialPort::LinuxSerialPort(PathResolver resolvePath, LineResolver builtInLines,
                                 SourceResolver otherSources)
    : resolvePath_(std::move(resolvePath)),
      builtInLines_(std::move(builtInLines)),
      otherSources_(std::move(otherSources)) {}

LinuxSerialPort::~LinuxSerialPort() {
    Close();
}

std::optional<PortError> LinuxSerialPort::Open(const PortRequest& request) {
    Close();
    try {
        OpenOrThrow(request);
    } catch (const SerialError& error) {
        return PortError{error.what()};
    }
    return std::nullopt;
}

void LinuxSerialPort::OpenOrThrow(const PortRequest& request) {
    if (request.number < 1) {
        throw SerialError("Invalid port number " + std::to_string(request.number) + ".");
    }
    termios scratch{};
    if (const auto problem = ApplySettingsToTermios(request.settings, scratch)) {
        throw SerialError(*problem);
    }
    std::unique_ptr<BusSource> source = otherSources_ ? otherSources_(request.number) : nullptr;
    DeviceSource* device = nullptr;
    if (!source) {
        auto made = MakeDevice(request);
        device = made.get();
        source = std::move(made);
    }
    if (!source->Open()) throw SerialError(device ? device->OpenError() : source->Message());
    // The source before may still be reading (a chunk's handler reopened the
    // port): it is let go at the next opening or with the port.
    retiredSource_ = std::move(source_);
    source_ = std::move(source);
    device_ = device;
    open_ = true;
    ++openings_;
    retiredNotifier_.reset();
    if (!rest_) {
        rest_ = std::make_unique<QTimer>();
        rest_->setSingleShot(true);
        rest_->setTimerType(Qt::CoarseTimer);
        // At the end of a rest, what came meanwhile is read at once: only a
        // line that has gone quiet waits on the notifier again. A busy bus so
        // costs one wake-up a read interval instead of two.
        QObject::connect(rest_.get(), &QTimer::timeout, rest_.get(), [this] {
            if (open_) OnReadable();
        });
    }
    const int fd = source_->NextWait().fd;
    if (fd >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                         [this] { OnReadable(); });
    } else {
        WaitForNextRead();
    }
}

std::unique_ptr<DeviceSource> LinuxSerialPort::MakeDevice(const PortRequest& request) const {
    DeviceRequest device;
    device.line = builtInLines_ ? builtInLines_(request.number) : nullptr;
    if (!device.line) {
        const std::optional<std::string> path =
            resolvePath_ ? resolvePath_(request.number) : std::nullopt;
        if (!path) {
            throw SerialError("No such device: there is no port number " +
                              std::to_string(request.number) + ".");
        }
        device.path = *path;
    }
    device.settings = request.settings;
    device.readIntervalMs = readIntervalMs_;
    return std::make_unique<DeviceSource>(std::move(device));
}

void LinuxSerialPort::Close() {
    if (rest_) rest_->stop();
    if (notifier_) {
        // Stop watching before the fd goes: a hung-up fd still watched would
        // wake the loop without end. The object may be signalling right now,
        // so it is deleted at the next opening or with the port.
        notifier_->setEnabled(false);
        retiredNotifier_ = std::move(notifier_);
    }
    // The source may be reading right now (its chunk's handler closed the
    // port): it is closed here and let go at the next opening or with the port.
    if (source_) source_->Close();
    open_ = false;
}

void LinuxSerialPort::OnReadable() {
    ++wakeUps_;
    const std::size_t opening = openings_;
    BusSource& source = *source_;
    DeviceSource* device = device_;
    const auto status = source.Read([this](const ReadChunk& chunk) {
        DeliverData(chunk.bytes);
        return true;
    });
    // The handler may have closed the port, or reopened it.
    if (openings_ != opening || !open_) return;
    if (status != BusSource::Status::Reading) {
        const std::string reason = status == BusSource::Status::Ended
                                       ? "the source ended"
                                       : (device ? device->LostReason() : source.Message());
        Close();
        ReportDeviceLost(reason);
        return;
    }
    WaitForNextRead();
}

void LinuxSerialPort::WaitForNextRead() {
    const SourceWait wait = source_->NextWait();
    // A source may wait on another descriptor than before (a TCP source that
    // reconnected): the notifier follows it. The one signalling now is let
    // go at the next change, the next opening or with the port.
    if (wait.fd >= 0 && (!notifier_ || notifier_->socket() != wait.fd)) {
        if (notifier_) {
            notifier_->setEnabled(false);
            retiredNotifier_ = std::move(notifier_);
        }
        notifier_ = std::make_unique<QSocketNotifier>(wait.fd, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                         [this] { OnReadable(); });
    }
    if (wait.until || wait.fd < 0 || !notifier_) {
        if (notifier_) notifier_->setEnabled(false);
        const auto left = wait.until ? std::chrono::ceil<std::chrono::milliseconds>(
                                           *wait.until - std::chrono::steady_clock::now())
                                     : std::chrono::milliseconds(0);
        rest_->start(static_cast<int>(std::max<std::int64_t>(0, left.count())));
    } else if (!notifier_->isEnabled()) {
        notifier_->setEnabled(true);
    }
}

}  // namespace skerrow
