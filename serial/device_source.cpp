#include "serial/device_source.h"

#include "serial/adapter_notes.h"
#include "serial/device_holders.h"
#include "serial/device_scan.h"
#include "serial/serial_error.h"

namespace skerrow {
namespace {

BusTime SteadyNow() {
    return std::chrono::duration_cast<BusTime>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

bool DeviceSource::Open() {
    Close();
    openError_.clear();
    lostReason_.clear();
    BuiltInLine* line = request_.line;
    try {
        path_ = line ? line->Start() : request_.path;
        // Programs that take no lock can hold the port open and read the bus
        // before this one does; the user needs to know which.
        holders_ = request_.nameOtherHolders ? HoldersText(OtherHoldersOf(path_)) : std::string();
        try {
            device_.Open(path_);
            device_.Configure(request_.settings);
            if (line) line->DeviceConfigured();
        } catch (...) {
            device_.Close();
            if (line) line->Stop();
            throw;
        }
    } catch (const SerialError& error) {
        openError_ = error.what();
        std::string message = "cannot open " + path_ + ": " + openError_;
        if (!holders_.empty()) message += " It is also open in: " + holders_ + ".";
        Fail(message);
        return false;
    }
    line_ = line;
    driver_ = DriverOfDevice(path_);
    if (WantsLowLatency(driver_)) device_.RequestLowLatency();
    restUntil_.reset();
    origin_ = SteadyNow();
    startMicros_ = std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
    return true;
}

SourceTraits DeviceSource::Traits() const {
    SourceTraits traits;
    traits.grouping = EventGrouping::PerRead;
    traits.live = true;
    traits.endsStream = false;
    traits.steadyClock = true;
    traits.header = {startMicros_, path_, driver_};
    traits.origin = origin_;
    return traits;
}

SourceWait DeviceSource::NextWait() const {
    if (!device_.IsOpen()) return {};
    if (restUntil_) return {-1, restUntil_};
    return {device_.Fd(), std::nullopt};
}

BusSource::Status DeviceSource::Read(const Deliver& deliver) {
    restUntil_.reset();
    if (!device_.IsOpen()) return Status::Ended;
    const ReadOutcome outcome = device_.ReadAvailable();
    // The line may write its next piece while this one goes down the
    // pipeline: the next wake-up reads it on its own.
    if (line_ && !outcome.bytes.empty()) line_->ReadTaken(outcome.bytes.size());
    if (!line_ && request_.readIntervalMs > 0 && RestsAfter(outcome.bytes.size())) {
        restUntil_ =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(request_.readIntervalMs);
    }
    // What was read before the device went away still counts. The receiver
    // may close the source while it takes the chunk.
    if (!outcome.bytes.empty() &&
        !deliver({outcome.bytes, SteadyNow(), std::chrono::system_clock::now(), {}})) {
        return Status::Reading;
    }
    if (outcome.lostReason) {
        lostReason_ = *outcome.lostReason;
        return Fail("lost " + path_ + ": " + lostReason_);
    }
    return Status::Reading;
}

std::string DeviceSource::Health() const {
    return device_.IsOpen() ? AdapterParityNote(driver_) : std::string();
}

std::string DeviceSource::Warning() const {
    if (holders_.empty()) return {};
    return path_ + " is also open in: " + holders_ +
           "; bytes that program reads never reach this log";
}

void DeviceSource::Close() {
    restUntil_.reset();
    device_.Close();
    if (line_) line_->Stop();
    line_ = nullptr;
    driver_.clear();
}

}  // namespace skerrow
