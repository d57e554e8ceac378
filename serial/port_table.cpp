/*
 * Keeps the numbered port list and answers lookups by number or name. Every change after
 * construction goes through SetPresentDevices, which keeps the three fixed entries and rebuilds
 * the rest in a set order. A port number is the list position plus one, so numbers after the fixed
 * ports can shift when devices come or go; NumberOf finds an entry again by its name.
 */
#include "serial/port_table.h"

namespace skerrow {

PortTable::PortTable() {
    for (std::int16_t n = 1; n <= kFixedPortCount; ++n) {
        const std::string path = "/dev/ttyS" + std::to_string(n - 1);
        entries_.push_back({"COM" + std::to_string(n), path, path});
    }
}

PortTable PortTable::WithSimulatedBus() {
    PortTable table;
    table.offersSimulatedBus_ = true;
    // The flag has to be set first: this call, with no devices, is what appends the entry.
    table.SetPresentDevices({});
    return table;
}

PortTable PortTable::WithBuiltInLines() {
    PortTable table;
    table.offersSimulatedBus_ = true;
    table.offersRecording_ = true;
    table.SetPresentDevices({});
    return table;
}

void PortTable::SetSourceEntries(std::vector<PortEntry> entries) {
    sourceEntries_ = std::move(entries);
    // Rebuilds from the devices last given, so that the new entries land before the built-in
    // lines.
    SetPresentDevices(devices_);
}

bool PortTable::SetPresentDevices(std::vector<PortEntry> devices) {
    // Copied because the strings of `devices` are moved out below, while later rebuilds and
    // IsSerialPort still need them.
    devices_ = devices;
    std::vector<PortEntry> next(entries_.begin(), entries_.begin() + kFixedPortCount);
    next.insert(next.end(), std::make_move_iterator(devices.begin()),
                std::make_move_iterator(devices.end()));
    next.insert(next.end(), sourceEntries_.begin(), sourceEntries_.end());
    // The recording player just before the simulated bus, which stays last.
    if (offersRecording_) next.push_back({kRecordingName, "", kRecordingDescription, false, true});
    if (offersSimulatedBus_) {
        next.push_back({kSimulatedBusName, "", kSimulatedBusDescription, true});
    }
    // Compares all fields, so a changed path or description under the same name also counts as a
    // change.
    if (next == entries_) return false;
    entries_ = std::move(next);
    return true;
}

const PortEntry* PortTable::EntryOf(std::int16_t portNumber) const {
    if (portNumber < 1 || static_cast<std::size_t>(portNumber) > entries_.size()) return nullptr;
    return &entries_[static_cast<std::size_t>(portNumber - 1)];
}

std::optional<std::string> PortTable::PathOf(std::int16_t portNumber) const {
    const PortEntry* entry = EntryOf(portNumber);
    if (!entry || entry->simulatedBus || entry->recording) return std::nullopt;
    return entry->path;
}

bool PortTable::IsSimulatedBus(std::int16_t portNumber) const {
    const PortEntry* entry = EntryOf(portNumber);
    return entry && entry->simulatedBus;
}

bool PortTable::IsRecording(std::int16_t portNumber) const {
    const PortEntry* entry = EntryOf(portNumber);
    return entry && entry->recording;
}

bool PortTable::IsSerialPort(std::int16_t portNumber) const {
    // With two devices present, ports 1 to 5 are serial ports and 6 is the first entry after them.
    return portNumber >= 1 &&
           static_cast<std::size_t>(portNumber) <= kFixedPortCount + devices_.size();
}

std::optional<std::int16_t> PortTable::NumberOf(const std::string& name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].name == name) return static_cast<std::int16_t>(i + 1);
    }
    return std::nullopt;
}

std::string PortLabel(const PortTable& table, std::int16_t portNumber) {
    if (portNumber > PortTable::kFixedPortCount &&
        static_cast<std::size_t>(portNumber) <= table.Entries().size()) {
        return table.Entries()[static_cast<std::size_t>(portNumber - 1)].name;
    }
    return "COM" + std::to_string(portNumber);
}

}  // namespace skerrow
