#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skerrow {

// One entry of the port list: the name shown, the device it opens, and a
// longer description for a tooltip. The simulated bus has no device path: its
// device exists only while it is open.
struct PortEntry {
    std::string name;
    std::string path;
    std::string description;
    bool simulatedBus = false;
    bool recording = false;  // plays a recording the user chooses
    bool operator==(const PortEntry&) const = default;
};

inline constexpr const char* kSimulatedBusName = "SIM";
inline constexpr const char* kSimulatedBusDescription =
    "A built-in simulated SeaTalk bus: a boat's instruments talking, to try the monitor without "
    "an adapter";

inline constexpr const char* kRecordingName = "Recording\u2026";
inline constexpr const char* kRecordingDescription =
    "Plays a recording at the pace it was recorded, as if from its port: choose the file on Open";

// The ports the window offers, numbered from 1 in list order. COM1 to COM3
// always come first and open the on-board ports /dev/ttyS0 to /dev/ttyS2;
// after them comes each serial device found present (USB adapters and the
// like), by its kernel name. The table the program runs with ends with the
// simulated bus "SIM", which stays last as devices come and go.
class PortTable {
public:
    static constexpr std::int16_t kFixedPortCount = 3;

    // COM1 to COM3 alone.
    PortTable();
    // COM1 to COM3, then the simulated bus.
    static PortTable WithSimulatedBus();
    // COM1 to COM3, then the recording player and the simulated bus.
    static PortTable WithBuiltInLines();

    // Replaces the entries after COM1 to COM3; true when the list changed.
    bool SetPresentDevices(std::vector<PortEntry> devices);
    // Entries of the source kinds that offer one (see sources/source_kinds.h),
    // after the devices found and before the recording player and SIM.
    void SetSourceEntries(std::vector<PortEntry> entries);

    const std::vector<PortEntry>& Entries() const { return entries_; }
    // The device that port `portNumber` (1 for the first entry) opens; nullopt
    // for the simulated bus.
    std::optional<std::string> PathOf(std::int16_t portNumber) const;
    bool IsSimulatedBus(std::int16_t portNumber) const;
    bool IsRecording(std::int16_t portNumber) const;
    // Whether port `portNumber` is a serial port: COM1 to COM3 or a device
    // found, not an entry of another source kind nor a built-in line.
    bool IsSerialPort(std::int16_t portNumber) const;
    // The port number of the entry with this name; nullopt when absent.
    std::optional<std::int16_t> NumberOf(const std::string& name) const;

private:
    const PortEntry* EntryOf(std::int16_t portNumber) const;

    std::vector<PortEntry> entries_;
    std::vector<PortEntry> devices_;
    std::vector<PortEntry> sourceEntries_;
    bool offersSimulatedBus_ = false;
    bool offersRecording_ = false;
};

// The name used for port `portNumber` in the error box: "COM" and the number
// for the fixed ports, the entry's name for the others.
std::string PortLabel(const PortTable& table, std::int16_t portNumber);

}  // namespace skerrow
