#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skerrow {

// The pin's pull resistor, as the line is requested.
enum class GpioBias : std::uint8_t { PullUp, PullDown, None };
std::optional<GpioBias> ParseGpioBias(std::string_view text);  // pull-up|pull-down|none

// Which line: by its name, searched over all chips ("GPIO4"), or by chip and
// offset ("gpiochip0:4", "/dev/gpiochip0:4").
struct GpioLineId {
    std::string name;  // empty when given by chip and offset
    std::string chip;  // "gpiochip0"
    std::uint32_t offset = 0;
    bool operator==(const GpioLineId&) const = default;
};
std::optional<GpioLineId> ParseGpioLineId(std::string_view text);

// True where the machine has a GPIO chip at all (/dev/gpiochip*).
bool MachineHasGpioChip();

// One line of a GPIO chip, requested through the character device (uAPI v2)
// as an input reporting both edges with CLOCK_MONOTONIC timestamps, with the
// kernel's largest event buffer. A thin layer over the ioctl calls: the
// kernels of the build machines have no GPIO support, so it is exercised on
// a Raspberry Pi only; the records it reads are parsed by GpioEventParser.
class GpioLine {
public:
    GpioLine() = default;
    GpioLine(const GpioLine&) = delete;
    GpioLine& operator=(const GpioLine&) = delete;
    ~GpioLine();

    // Finds and requests the line; on failure false, and `error` holds one
    // line naming the fix.
    bool Open(const GpioLineId& id, GpioBias bias, std::string& error);
    void Close();

    // The descriptor to wait on (readable when events wait), -1 when closed.
    int Fd() const { return fd_; }
    // The line's level now (for the first event), and when (CLOCK_MONOTONIC).
    bool ReadLevel(std::uint8_t& level, std::int64_t& timeNs, std::string& error) const;
    // Appends every event record waiting, without blocking; false on an error.
    bool ReadWaiting(std::vector<std::uint8_t>& bytes, std::string& error) const;

    // "GPIO4 (gpiochip0 line 4)"
    const std::string& Description() const { return description_; }

private:
    int fd_ = -1;
    std::string description_;
};

}  // namespace skerrow
