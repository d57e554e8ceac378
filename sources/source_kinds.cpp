/*
 * A table maps what the user names, a SOURCE argument or a port list entry, to a factory for the
 * matching bus source. Standard() fills it from the most general kind to the most specific,
 * because Add() puts each new kind in front and the lookups return the first match from the front.
 * Making a source is separate from opening it, so the factories only build the object and the
 * caller then calls Open(). Serial devices go through a small adapter that turns a request into a
 * device's settings and passes its failures on.
 */
#include "sources/source_kinds.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "gpio/gpio_line.h"
#include "serial/device_source.h"
#include "serial/open_port.h"
#include "sources/edge_file_source.h"
#include "sources/gpio_source.h"
#include "sources/recording_source.h"
#include "sources/sentence_sources.h"
#include "sources/simulated_source.h"

namespace skerrow {
namespace {

// A character device, or a path under /dev that is missing (an adapter not
// plugged in): both are answered as a port would be.
bool IsDevicePath(const std::string& path) {
    // stat() follows symbolic links, so a link to a serial device counts as the device. Anything
    // else that exists, such as a regular file, is left to the recording kind.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return S_ISCHR(info.st_mode);
    // Only a missing path qualifies: an absent "/dev/ttyUSB7" is a device, an absent "run.log" is
    // not. Other failures of stat(), such as a denied directory, answer false.
    return errno == ENOENT && path.starts_with("/dev/");
}

// A device is opened and set up as the window opens a port; the other
// programs holding it open are named.
class CommandLineDevice final : public BusSource {
public:
    // The device is held in an optional because its request must be filled in before it can be
    // constructed. It is set from here on, so the other methods use it without a check.
    explicit CommandLineDevice(const SourceRequest& request) : request_(request) {
        DeviceRequest device;
        device.path = request.name;
        device.settings = BusSettings();
        device.nameOtherHolders = true;
        device_.emplace(std::move(device));
    }
    bool Open() override {
        // Checked before the device is opened, so a refused request leaves the port untouched. A
        // pace of 0 counts as not given.
        if (request_.pace > 0 || request_.from || request_.to) {
            Fail("--pace, --from and --to go with a recording as SOURCE, not a device", true);
            return false;
        }
        if (device_->Open()) return true;
        // The caller sees only this wrapper, so the device's message has to be copied into it,
        // here and when a read fails.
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
    // Must be added first, and so asked last: its test accepts any name and would hide every kind
    // behind it. Because of it, Resolve() on this table does not return null.
    kinds.Add(
        {kRecordingKind,
         "FILE",
         "a recording: timed, or a bare marked stream (from cat or an older version), or a "
         "converter's sentences (the first line begins with $, ! or \\)",
         [](const std::string&) { return true; },
         {},
         [](const SourceRequest& request) { return std::make_unique<RecordingSource>(request); }});
    // Asked before the recording kind, which would otherwise take "/dev/ttyUSB0" as a file to
    // play.
    kinds.Add({kSerialDeviceKind,
               "/dev/ttyUSB0",
               "a serial device, opened and set up for the bus",
               IsDevicePath,
               {},
               [](const SourceRequest& request) {
                   return std::make_unique<CommandLineDevice>(request);
               }});
    // Has no test for a name, so Resolve() passes over it; it is reached through
    // Find(kSimulatedBusKind).
    kinds.Add(
        {kSimulatedBusKind,
         "--simulate",
         "the built-in simulated bus",
         {},
         {},
         [](const SourceRequest& request) { return std::make_unique<SimulatedSource>(request); }});
    // Matches the whole argument, not a prefix. It makes the same class as a file does, which
    // tells the two apart by the request's name.
    kinds.Add(
        {kStandardInputKind,
         "-",
         "standard input: a recording, a marked stream or a converter's sentences",
         [](const std::string& source) { return source == "-"; },
         {},
         [](const SourceRequest& request) { return std::make_unique<RecordingSource>(request); }});
    // A prefix wins over a file of that name: a recording called "edges:run" has to be given as
    // "./edges:run".
    kinds.Add(
        {kEdgeFileKind,
         "edges:FILE",
         "an edge file: what a GPIO pin gave, as text (--record-edges)",
         [](const std::string& source) { return source.starts_with("edges:"); },
         {{kEdgeFileEntryName, "", kEdgeFileEntryDescription}},
         [](const SourceRequest& request) { return std::make_unique<EdgeFileSource>(request); }});
    // Offered in the port list only where the machine has a GPIO chip.
    std::vector<PortEntry> gpioEntries;
    // Looked up once, when the table is built. Only the port list entry depends on it: the kind is
    // added either way, so "gpio:GPIO4" resolves on a machine without a chip too.
    if (MachineHasGpioChip()) gpioEntries.push_back({kGpioEntryName, "", kGpioEntryDescription});
    kinds.Add({kGpioKind, "gpio:LINE", "a bus wired to a GPIO pin: gpio:GPIO4, or gpio:gpiochip0:4",
               [](const std::string& source) { return source.starts_with("gpio:"); }, gpioEntries,
               [](const SourceRequest& request) { return std::make_unique<GpioSource>(request); }});
    // A converter's sentences ($STALK, $PSMDST). The window offers all three
    // through one entry, which asks which (see kConverterEntryName).
    kinds.Add({kUdpSentencesKind,
               "udp:[ADDR:]PORT",
               "a converter's sentences in UDP datagrams to this port (or group)",
               [](const std::string& source) { return source.starts_with("udp:"); },
               {},
               [](const SourceRequest& request) {
                   return std::make_unique<UdpSentenceSource>(request);
               }});
    // The shared converter entry hangs on this kind alone, so the port list shows it once.
    // OfPortEntry() therefore gives the TCP kind for it, whichever form the user goes on to
    // choose; the answer itself must go through Resolve().
    kinds.Add({kTcpSentencesKind,
               "tcp:HOST:PORT",
               "a converter's or multiplexer's sentences from its TCP server, reconnecting",
               [](const std::string& source) { return source.starts_with("tcp:"); },
               {{kConverterEntryName, "", kConverterEntryDescription}},
               [](const SourceRequest& request) {
                   return std::make_unique<TcpSentenceSource>(request);
               }});
    // Added last and so asked first, though the order among the prefixed kinds does not matter, as
    // no name can begin with two of the prefixes.
    kinds.Add({kStalkSerialKind,
               "stalk:DEVICE",
               "a converter's sentences on a serial port, 8N1 at --baud (4800 by default)",
               [](const std::string& source) { return source.starts_with("stalk:"); },
               {},
               [](const SourceRequest& request) {
                   return std::make_unique<StalkSerialSource>(request);
               }});
    return kinds;
}

void SourceKinds::Add(SourceKind kind) {
    // Inserting moves the kinds already there, so pointers from earlier lookups must not be used
    // after an Add().
    kinds_.insert(kinds_.begin(), std::move(kind));
}

const SourceKind* SourceKinds::Resolve(const std::string& source) const {
    for (const SourceKind& kind : kinds_) {
        // The first check is needed because calling an empty std::function throws. The pointer
        // leads into the table and is good only while the table lives unchanged.
        if (kind.names && kind.names(source)) return &kind;
    }
    return nullptr;
}

const SourceKind* SourceKinds::Find(const std::string& name) const {
    for (const SourceKind& kind : kinds_) {
        // The name must match exactly. Of two kinds with one name, the one added later is found.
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
        // For the standard table this gives the converter, then GPIO where there is a chip, then
        // the edge file.
        entries.insert(entries.end(), kind.portEntries.begin(), kind.portEntries.end());
    }
    return entries;
}

std::string SourceKinds::Help() const {
    // The forms in one column as wide as the longest.
    std::size_t width = 14;
    // The longest standard form, "udp:[ADDR:]PORT", has 15 characters and widens the column from
    // 14 to 15.
    for (const SourceKind& kind : kinds_) width = std::max(width, kind.form.size());
    std::string text;
    for (const SourceKind& kind : kinds_) {
        std::string form = kind.form;
        // Pads a copy with blanks; as width is at least each form's length, nothing is cut off.
        form.resize(width, ' ');
        text += "  " + form + " " + kind.help + "\n";
    }
    return text;
}

}  // namespace skerrow
