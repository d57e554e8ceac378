#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "monitor/bus_source.h"
#include "monitor/source_request.h"
#include "serial/port_table.h"

namespace skerrow {

// One kind of source: how skerrow-log's SOURCE and the window's port list
// name it, and how to make one.
struct SourceKind {
    // The kind, in words ("serial device").
    std::string name;
    // How SOURCE names it ("/dev/ttyUSB0", "gpio:PIN") and one line of help;
    // both for --help and the README.
    std::string form;
    std::string help;
    // Whether a SOURCE argument names this kind. Empty: only chosen by name
    // (the simulated bus, by --simulate).
    std::function<bool(const std::string& source)> names;
    // Entries the window's port list offers for this kind, after the serial
    // devices found; opening one makes the source with the entry's name.
    std::vector<PortEntry> portEntries;
    std::function<std::unique_ptr<BusSource>(const SourceRequest& request)> make;
};

// The one table of source kinds, through which skerrow-log's SOURCE and the
// window's port list resolve. Adding a way of hearing the bus is one class
// implementing BusSource and one entry here:
//
//     kinds.Add({"GPIO pin", "gpio:PIN", "a bus wired to a GPIO pin",
//                [](const std::string& s) { return s.starts_with("gpio:"); },
//                {{"GPIO", "gpio:17", "The bus on GPIO pin 17"}},
//                [](const SourceRequest& r) { return std::make_unique<GpioSource>(r); }});
//
// (in Standard() below for everyone, or on a table of one's own in a test).
class SourceKinds {
public:
    // Today's kinds, asked in this order: a GPIO pin ("gpio:"), an edge file
    // ("edges:"), standard input ("-"), the simulated bus (by --simulate), a
    // serial device (a character device, or a missing path under /dev), and
    // a recording file (anything else).
    static SourceKinds Standard();

    // A kind added later is asked before those added earlier: a specific
    // prefix ("tcp:") before the catch-all of a file.
    void Add(SourceKind kind);

    // The kind a SOURCE argument names; null when none does.
    const SourceKind* Resolve(const std::string& source) const;
    // The kind with this name; null when there is none.
    const SourceKind* Find(const std::string& name) const;
    // The kind whose port list entry has this name; null when none.
    const SourceKind* OfPortEntry(const std::string& entryName) const;
    // Every kind's port list entries, in the order the kinds are asked.
    std::vector<PortEntry> PortEntries() const;
    // One line per kind, for --help: "  FORM  help".
    std::string Help() const;

    const std::vector<SourceKind>& Kinds() const { return kinds_; }

private:
    std::vector<SourceKind> kinds_;
};

// The names of today's kinds, for Find().
inline constexpr const char* kStandardInputKind = "standard input";
inline constexpr const char* kSimulatedBusKind = "simulated bus";
inline constexpr const char* kSerialDeviceKind = "serial device";
inline constexpr const char* kRecordingKind = "recording";
inline constexpr const char* kEdgeFileKind = "edge file";
inline constexpr const char* kGpioKind = "GPIO pin";

// The port list's entries of the kinds that ask before they open: a GPIO pin
// (its line and inversion), an edge file (which file).
inline constexpr const char* kGpioEntryName = "GPIO\u2026";
inline constexpr const char* kGpioEntryDescription =
    "The bus wired to a GPIO pin of this computer (a Raspberry Pi's GPIO4, through an "
    "optocoupler); asks for the line";
inline constexpr const char* kEdgeFileEntryName = "Edge file\u2026";
inline constexpr const char* kEdgeFileEntryDescription =
    "Plays an edge file (what a GPIO pin gave, recorded with skerrow-log --record-edges); asks "
    "for the file";

inline constexpr const char* kStalkSerialKind = "converter on a serial port";
inline constexpr const char* kTcpSentencesKind = "converter over TCP";
inline constexpr const char* kUdpSentencesKind = "converter over UDP";

// The window's one entry for a converter: on Open it asks for stalk:DEVICE,
// tcp:HOST:PORT or udp:[ADDR:]PORT (and remembers the answer), which then
// resolves through the table as skerrow-log's SOURCE does.
inline constexpr const char* kConverterEntryName = "Converter\u2026";
inline constexpr const char* kConverterEntryDescription =
    "A converter that passes the bus's datagrams on as $STALK or $PSMDST sentences, on a serial "
    "port, as a TCP server or over UDP: asks which on Open";
// Whether a SOURCE names a converter's sentences (stalk:, tcp: or udp:).
inline bool NamesConverter(const std::string& source) {
    return source.starts_with("stalk:") || source.starts_with("tcp:") || source.starts_with("udp:");
}

}  // namespace skerrow
