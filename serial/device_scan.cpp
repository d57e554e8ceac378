/*
 * Lists the pluggable serial devices present and looks up their kernel drivers. ScanSerialDevices
 * filters the names in the device directory, sorts them by prefix and number, then joins each with
 * its by-id link and driver; DriverOfDevice does the driver lookup for a single path. Filesystem
 * errors come back as error codes, so a missing directory or link gives an empty result instead of
 * an exception.
 */
#include "serial/device_scan.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>

namespace skerrow {
namespace {

namespace fs = std::filesystem;

// Keep the count in step with the list: a count too high leaves an empty prefix, which would match
// any name that starts with a digit.
constexpr std::array<std::string_view, 14> kPluggablePrefixes{
    "ttyUSB", "ttyACM", "ttyAMA", "ttyXRUSB", "ttyCH343USB", "ttyMXUSB", "ttySAC",
    "ttymxc", "ttyTHS", "ttyMSM", "ttyHS",    "ttyLP",       "ttySC",    "rfcomm",
};

// Splits "ttyUSB10" into "ttyUSB" and 10, for ordering by number.
std::pair<std::string, long> NameKey(const std::string& name) {
    // For ttyUSB10 this walks back from 8 to 6, giving "ttyUSB" and 10; a name without trailing
    // digits gets -1 and sorts before number 0.
    std::size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
    const std::string number = name.substr(digits);
    return {name.substr(0, digits), number.empty() ? -1 : std::stol(number)};
}

// Kernel name -> by-id link name, for the tooltips.
std::map<std::string, std::string> ByIdNames(const std::string& byIdDir) {
    std::map<std::string, std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(byIdDir, error), end; !error && it != end; it.increment(error)) {
        const fs::path target = fs::canonical(it->path(), error);
        if (error) {
            // A dangling link must not end the loop, whose condition tests this same error.
            error.clear();
            continue;
        }
        names[target.filename().string()] = it->path().string();
    }
    return names;
}

std::string DriverOfName(const std::string& name, const std::string& sysClassTty) {
    std::error_code error;
    const fs::path link =
        fs::read_symlink(fs::path(sysClassTty) / name / "device" / "driver", error);
    return error ? std::string() : link.filename().string();
}

}  // namespace

bool IsPluggableSerialName(const std::string& name) {
    for (const std::string_view prefix : kPluggablePrefixes) {
        // The strict size test ensures a character follows the prefix, so a bare "ttyUSB" is
        // refused.
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
            std::isdigit(static_cast<unsigned char>(name[prefix.size()]))) {
            return true;
        }
    }
    return false;
}

std::vector<PortEntry> ScanSerialDevices(const DeviceDirectories& dirs) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(dirs.dev, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (IsPluggableSerialName(name)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return NameKey(a) < NameKey(b); });

    const auto byId = ByIdNames(dirs.serialById);
    std::vector<PortEntry> entries;
    for (const std::string& name : names) {
        const std::string path = (fs::path(dirs.dev) / name).string();
        const auto link = byId.find(name);
        std::string description = link != byId.end() ? link->second : path;
        const std::string driver = DriverOfName(name, dirs.sysClassTty);
        if (!driver.empty()) description += " (driver " + driver + ")";
        entries.push_back({name, path, description});
    }
    return entries;
}

std::string DriverOfDevice(const std::string& path, const DeviceDirectories& dirs) {
    std::error_code error;
    // Resolves a by-id link to its node, because sysfs lists devices by kernel name, such as
    // ttyUSB0.
    const fs::path device = fs::canonical(path, error);
    if (error) return {};
    return DriverOfName(device.filename().string(), dirs.sysClassTty);
}

}  // namespace skerrow
