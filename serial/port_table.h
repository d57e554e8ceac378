#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace skerrow {

// One entry of the port list: the name shown, the device it opens, and a
// longer description for a tooltip.
struct PortEntry {
    std::string name;
    std::string path;
    std::string description;
    bool operator==(const PortEntry&) const = default;
};

// The ports the window offers, numbered from 1 in list order. COM1 to COM3
// always come first and open the on-board ports /dev/ttyS0 to /dev/ttyS2;
// after them comes each serial device found present (USB adapters and the
// like), by its kernel name.
class PortTable {
public:
    static constexpr std::int16_t kFixedPortCount = 3;

    PortTable();

    // Replaces the entries after COM1 to COM3; true when the list changed.
    bool SetPresentDevices(std::vector<PortEntry> devices);

    const std::vector<PortEntry>& Entries() const { return entries_; }
    // The device that port `portNumber` (1 for the first entry) opens.
    std::optional<std::string> PathOf(std::int16_t portNumber) const;
    // The port number of the entry with this name; nullopt when absent.
    std::optional<std::int16_t> NumberOf(const std::string& name) const;

private:
    std::vector<PortEntry> entries_;
};

// The name used for port `portNumber` in the error box: "COM" and the number
// for the fixed ports, the entry's name for the others.
std::string PortLabel(const PortTable& table, std::int16_t portNumber);

}  // namespace skerrow
