#include "sources/source_kinds.h"

#include <sys/stat.h>

#include <cerrno>

#include "serial/device_source.h"
#include "serial/open_port.h"
#include "sources/recording_source.h"
#include "sources/simulated_source.h"

namespace skerrow {
namespace {

// A character device, or a path under /dev that is missing (an adapter not
// plugged in): both are answered as a port would be.
bool IsDevicePath(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return S_ISCHR(info.st_mode);
    return errno == ENOENT && path.starts_with("/dev/");
}

// A device is opened and set up as the window opens a port; the other
// programs holding it open are named.
class CommandLineDevice final : public BusSource {
public:
    explicit CommandLineDevice(const SourceRequest& request) : request_(request) {
        DeviceRequest device;
        device.path = request.name;
        device.settings = BusSettings();
        device.nameOtherHolders = true;
        device_.emplace(std::move(device));
    }
    bool Open() override {
        if (request_.pace > 0 || request_.from || request_.to) {
            Fail("--pace, --from and --to go with a recording as SOURCE, not a device", true);
            return false;
        }
        if (device_->Open()) return true;
        Fail(device_->Message());
        return false;
    }
    SourceTraits Traits() const override { return device_->Traits(); }
    SourceWait NextWait() const override { return device_->NextWait(); }
    Status Read(const Deliver& deliver) override {
        const Status status = device_->Read(deliver);
        if (status == Status::Failed) Fail(device_->Message());
        return status;
    }
    std::string Health() const override { return device_->Health(); }
    std::string Warning() const override { return device_->Warning(); }
    void Close() override { device_->Close(); }

private:
    SourceRequest request_;
    std::optional<DeviceSource> device_;
};

}  // namespace

SourceKinds SourceKinds::Standard() {
    SourceKinds kinds;
    kinds.Add(
        {kRecordingKind,
         "FILE",
         "a recording: timed, or a bare marked stream (from cat or an older version)",
         [](const std::string&) { return true; },
         {},
         [](const SourceRequest& request) { return std::make_unique<RecordingSource>(request); }});
    kinds.Add({kSerialDeviceKind,
               "/dev/ttyUSB0",
               "a serial device, opened and set up for the bus",
               IsDevicePath,
               {},
               [](const SourceRequest& request) {
                   return std::make_unique<CommandLineDevice>(request);
               }});
    kinds.Add(
        {kSimulatedBusKind,
         "--simulate",
         "the built-in simulated bus",
         {},
         {},
         [](const SourceRequest& request) { return std::make_unique<SimulatedSource>(request); }});
    kinds.Add(
        {kStandardInputKind,
         "-",
         "standard input: a recording or a marked stream",
         [](const std::string& source) { return source == "-"; },
         {},
         [](const SourceRequest& request) { return std::make_unique<RecordingSource>(request); }});
    return kinds;
}

void SourceKinds::Add(SourceKind kind) {
    kinds_.insert(kinds_.begin(), std::move(kind));
}

const SourceKind* SourceKinds::Resolve(const std::string& source) const {
    for (const SourceKind& kind : kinds_) {
        if (kind.names && kind.names(source)) return &kind;
    }
    return nullptr;
}

const SourceKind* SourceKinds::Find(const std::string& name) const {
    for (const SourceKind& kind : kinds_) {
        if (kind.name == name) return &kind;
    }
    return nullptr;
}

const SourceKind* SourceKinds::OfPortEntry(const std::string& entryName) const {
    for (const SourceKind& kind : kinds_) {
        for (const PortEntry& entry : kind.portEntries) {
            if (entry.name == entryName) return &kind;
        }
    }
    return nullptr;
}

std::vector<PortEntry> SourceKinds::PortEntries() const {
    std::vector<PortEntry> entries;
    for (const SourceKind& kind : kinds_) {
        entries.insert(entries.end(), kind.portEntries.begin(), kind.portEntries.end());
    }
    return entries;
}

std::string SourceKinds::Help() const {
    std::string text;
    for (const SourceKind& kind : kinds_) {
        std::string form = kind.form;
        if (form.size() < 14) form.resize(14, ' ');
        text += "  " + form + " " + kind.help + "\n";
    }
    return text;
}

}  // namespace skerrow
