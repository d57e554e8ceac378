#include "serial/linux_serial_control.h"

#include <QSocketNotifier>
#include <limits>

#include "serial/adapter_notes.h"
#include "serial/device_scan.h"
#include "serial/termios_settings.h"

namespace skerrow {

LinuxSerialControl::LinuxSerialControl(PathResolver resolvePath, LineResolver builtInLines)
    : resolvePath_(std::move(resolvePath)), builtInLines_(std::move(builtInLines)) {}

LinuxSerialControl::~LinuxSerialControl() {
    Close();
}

void LinuxSerialControl::SetPortOpen(bool open) {
    if (open == PortOpen()) return;
    if (open) {
        Open();
    } else {
        Close();
    }
}

void LinuxSerialControl::SetSettings(const std::string& settings) {
    if (const auto parsed = ParseSerialSettings(settings)) {
        termios scratch{};
        if (const auto problem = ApplySettingsToTermios(*parsed, scratch)) {
            throw SerialError(*problem);
        }
    }
    BasicSerialControl::SetSettings(settings);  // rejects a malformed text
    if (!PortOpen()) return;
    device_.Configure(LineSettings());
    if (line_) line_->DeviceConfigured();
}

void LinuxSerialControl::Open() {
    BuiltInLine* line = builtInLines_ ? builtInLines_(CommPort()) : nullptr;
    std::optional<std::string> path;
    if (line) {
        path = line->Start();
    } else if (resolvePath_) {
        path = resolvePath_(CommPort());
    }
    if (!path) {
        throw SerialError("No such device: there is no port number " + std::to_string(CommPort()) +
                          ".");
    }
    try {
        device_.Open(*path);
        device_.Configure(LineSettings());
        if (line) line->DeviceConfigured();
    } catch (...) {
        device_.Close();
        if (line) line->Stop();
        throw;
    }
    line_ = line;
    driver_ = DriverOfDevice(*path);
    if (WantsLowLatency(driver_)) device_.RequestLowLatency();
    // The input was flushed: no mark from before can still be unfinished.
    decoder_.Reset();
    ++generation_;
    retiredNotifier_.reset();
    notifier_ = std::make_unique<QSocketNotifier>(device_.Fd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { OnReadable(); });
}

void LinuxSerialControl::Close() {
    if (notifier_) {
        // Stop watching before the fd goes: a hung-up fd still watched would
        // wake the loop without end. The object may be signalling right now,
        // so it is deleted at the next opening or with the control.
        notifier_->setEnabled(false);
        retiredNotifier_ = std::move(notifier_);
    }
    device_.Close();
    if (line_) line_->Stop();
    line_ = nullptr;
    driver_.clear();
    waiting_.clear();
    ++generation_;
}

void LinuxSerialControl::OnReadable() {
    ++wakeUps_;
    ReadOutcome outcome = device_.ReadAvailable();
    if (rawTap_ && !outcome.bytes.empty()) rawTap_(outcome.bytes);
    std::vector<ReceivedByte> received;
    decoder_.Feed(outcome.bytes, received);
    if (outcome.lostReason) Close();
    Deliver(GroupIntoEvents(received, EventGrouping::Burst));
    if (outcome.lostReason) RaiseDeviceLost(*outcome.lostReason);
}

void LinuxSerialControl::Deliver(const std::vector<CommEventRecord>& events) {
    const std::uint64_t generation = generation_;
    // A handler that runs a nested event loop must not read the device again
    // in the middle of these events.
    if (notifier_) notifier_->setEnabled(false);
    for (const CommEventRecord& record : events) {
        if (generation_ != generation) return;  // closed or reopened meanwhile
        event_ = record.kind;
        if (record.kind != kCommEventReceive) {
            RaiseOnComm();
            continue;
        }
        waiting_.assign(record.bytes.begin(), record.bytes.end());
        // Bytes the handler leaves come in a further receive event; a handler
        // that takes none of them declines them.
        while (!waiting_.empty() && generation_ == generation) {
            const std::size_t before = waiting_.size();
            RaiseOnComm();
            if (waiting_.size() == before) break;
        }
        waiting_.clear();
    }
    if (notifier_ && generation_ == generation) notifier_->setEnabled(true);
}

std::vector<std::uint8_t> LinuxSerialControl::Input() {
    if (waiting_.empty()) return {};
    const std::uint8_t value = waiting_.front();
    waiting_.pop_front();
    return {value};
}

std::int16_t LinuxSerialControl::InBufferCount() const {
    constexpr std::size_t kMax = std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(std::min(waiting_.size(), kMax));
}

}  // namespace skerrow
