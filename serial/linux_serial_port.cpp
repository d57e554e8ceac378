#include "serial/linux_serial_port.h"

#include <QSocketNotifier>
#include <QTimer>

#include "serial/adapter_notes.h"
#include "serial/device_scan.h"
#include "serial/serial_error.h"
#include "serial/termios_settings.h"

namespace skerrow {

LinuxSerialPort::LinuxSerialPort(PathResolver resolvePath, LineResolver builtInLines)
    : resolvePath_(std::move(resolvePath)), builtInLines_(std::move(builtInLines)) {}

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
    BuiltInLine* line = builtInLines_ ? builtInLines_(request.number) : nullptr;
    std::optional<std::string> path;
    if (line) {
        path = line->Start();
    } else if (resolvePath_) {
        path = resolvePath_(request.number);
    }
    if (!path) {
        throw SerialError("No such device: there is no port number " +
                          std::to_string(request.number) + ".");
    }
    try {
        device_.Open(*path);
        device_.Configure(request.settings);
        if (line) line->DeviceConfigured();
    } catch (...) {
        device_.Close();
        if (line) line->Stop();
        throw;
    }
    line_ = line;
    ++openings_;
    driver_ = DriverOfDevice(*path);
    if (WantsLowLatency(driver_)) device_.RequestLowLatency();
    retiredNotifier_.reset();
    notifier_ = std::make_unique<QSocketNotifier>(device_.Fd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { OnReadable(); });
    if (!rest_) {
        rest_ = std::make_unique<QTimer>();
        rest_->setSingleShot(true);
        rest_->setTimerType(Qt::CoarseTimer);
        // At the end of a rest, what came meanwhile is read at once: only a
        // line that has gone quiet waits on the notifier again. A busy bus so
        // costs one wake-up a read interval instead of two.
        QObject::connect(rest_.get(), &QTimer::timeout, rest_.get(), [this] {
            if (notifier_) OnReadable();
        });
    }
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
    device_.Close();
    if (line_) line_->Stop();
    line_ = nullptr;
    driver_.clear();
}

void LinuxSerialPort::OnReadable() {
    ++wakeUps_;
    const std::size_t opening = openings_;
    const ReadOutcome outcome = device_.ReadAvailable();
    // The line may write its next piece while this one goes down the pipeline:
    // the next wake-up reads it on its own.
    if (line_ && !outcome.bytes.empty()) line_->ReadTaken(outcome.bytes.size());
    // What was read before the device went away still counts.
    if (!outcome.bytes.empty()) DeliverData(outcome.bytes);
    if (outcome.lostReason && IsOpen()) {
        Close();
        ReportDeviceLost(*outcome.lostReason);
        return;
    }
    // The handler may have closed the port, or reopened it.
    if (!notifier_ || openings_ != opening) return;
    if (!line_ && readIntervalMs_ > 0 && RestsAfter(outcome.bytes.size())) {
        notifier_->setEnabled(false);
        rest_->start(readIntervalMs_);
    } else if (!notifier_->isEnabled()) {
        notifier_->setEnabled(true);
    }
}

}  // namespace skerrow
