/*
 * Finds a GPIO line by name or by chip and offset, takes it from the kernel as an input, and reads
 * its level and waiting edge records. Open resolves the id to a chip descriptor and the line's
 * info, then trades these for a descriptor of the line itself. ReadLevel and ReadWaiting use that
 * descriptor, so they need a successful Open before them. The chip's descriptor is closed when
 * Open returns; the line's lives until Close.
 */
#include "gpio/gpio_line.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <utility>

namespace skerrow {
namespace {

// The kernel keeps at most this many events of a request (16 per line, for
// the most lines one request may hold).
constexpr std::uint32_t kEventBufferSize = 16 * GPIO_V2_LINES_MAX;

struct Chip {
    std::string name;  // "gpiochip0"
    std::string label;
    std::uint32_t lines = 0;
};

// Owns one descriptor, or none at -1, so that each early return in Open closes the chip it had
// opened. Copying is deleted because two owners would close the same number twice, the second time
// perhaps hitting a descriptor opened since.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// The order is that of text, so gpiochip10 comes before gpiochip2. Open searches in this order and
// takes the first line whose name matches. The result is empty too when /dev cannot be opened.
std::vector<std::string> ChipNames() {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir("/dev")) {
        while (const dirent* entry = ::readdir(dir)) {
            if (std::string_view(entry->d_name).starts_with("gpiochip")) {
                names.emplace_back(entry->d_name);
            }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string PermissionFix(const std::string& chip) {
    return "permission denied on /dev/" + chip +
           ": add yourself to the group gpio (sudo adduser $USER gpio), then log in again";
}

// Opens a chip; on failure the message for the user.
int OpenChip(const std::string& chip, std::string& error) {
    const int fd = ::open(("/dev/" + chip).c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno == EACCES || errno == EPERM) {
        error = PermissionFix(chip);
    } else if (errno == ENOENT) {
        error = "no GPIO chip /dev/" + chip;
    } else {
        error = "cannot open /dev/" + chip + ": " + std::strerror(errno);
    }
    return -1;
}

// On failure the chip keeps what the caller put in, such as the label "?" and 0 lines that Open
// uses for a chip it could not query.
bool ChipInfo(int fd, Chip& chip) {
    gpiochip_info info{};
    if (::ioctl(fd, GPIO_GET_CHIPINFO_IOCTL, &info) != 0) return false;
    chip.label = std::string(info.label, strnlen(info.label, sizeof info.label));
    chip.lines = info.lines;
    return true;
}

// Clearing first matters because Open's search reuses one struct and the kernel refuses requests
// whose padding is not zero. After a failure the name and consumer are empty.
bool LineInfo(int fd, std::uint32_t offset, gpio_v2_line_info& info) {
    info = {};
    info.offset = offset;
    return ::ioctl(fd, GPIO_V2_GET_LINEINFO_IOCTL, &info) == 0;
}

std::string Text(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

std::string ChipList(const std::vector<Chip>& chips) {
    std::string list;
    for (const Chip& chip : chips) {
        if (!list.empty()) list += ", ";
        list += chip.name + " \"" + chip.label + "\" (" + std::to_string(chip.lines) + " lines)";
    }
    return list.empty() ? "none readable" : list;
}

// The processes holding a requested GPIO line, as far as /proc shows them:
// "812 pigpiod".
std::vector<std::string> LineHolders() {
    std::vector<std::string> holders;
    DIR* proc = ::opendir("/proc");
    if (!proc) return holders;
    while (const dirent* entry = ::readdir(proc)) {
        const std::string_view pid(entry->d_name);
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string_view::npos) continue;
        const std::string fdDir = "/proc/" + std::string(pid) + "/fd";
        DIR* fds = ::opendir(fdDir.c_str());
        // Another user's process usually does not let its descriptors be listed, so the result can
        // fall short without being an error.
        if (!fds) continue;
        bool holds = false;
        while (const dirent* fd = ::readdir(fds)) {
            char target[64];
            const std::string link = fdDir + "/" + fd->d_name;
            // readlink writes no terminator, hence the view bounded by the returned length. A
            // target cut at 63 bytes does no harm, as only its start is compared; "." and ".." are
            // not links and give -1.
            const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
            if (length > 0 && std::string_view(target, static_cast<std::size_t>(length))
                                  .starts_with("anon_inode:gpio-line")) {
                holds = true;
                break;
            }
        }
        ::closedir(fds);
        if (!holds) continue;
        std::string command;
        std::ifstream comm("/proc/" + std::string(pid) + "/comm");
        std::getline(comm, command);
        holders.push_back(std::string(pid) + " " + command);
    }
    ::closedir(proc);
    return holders;
}

// The consumer is the label on this very line, while the processes hold some GPIO line, not
// necessarily this one; the message therefore names them separately.
std::string BusyMessage(const std::string& line, const std::string& consumer) {
    std::string message = line + " is busy: another program holds it";
    if (!consumer.empty()) message += " (it calls itself \"" + consumer + "\")";
    const auto holders = LineHolders();
    if (!holders.empty()) {
        message += "; processes holding GPIO lines: ";
        for (std::size_t i = 0; i < holders.size(); ++i) {
            if (i > 0) message += ", ";
            message += holders[i];
        }
    }
    return message + "; stop it first";
}

// None switches the pull off explicitly; the 0 after the switch would instead leave the pin's bias
// as it is.
std::uint64_t BiasFlag(GpioBias bias) {
    switch (bias) {
        case GpioBias::PullUp:
            return GPIO_V2_LINE_FLAG_BIAS_PULL_UP;
        case GpioBias::PullDown:
            return GPIO_V2_LINE_FLAG_BIAS_PULL_DOWN;
        case GpioBias::None:
            return GPIO_V2_LINE_FLAG_BIAS_DISABLED;
    }
    return 0;
}

}  // namespace

std::optional<GpioBias> ParseGpioBias(std::string_view text) {
    if (text == "pull-up") return GpioBias::PullUp;
    if (text == "pull-down") return GpioBias::PullDown;
    if (text == "none") return GpioBias::None;
    return std::nullopt;
}

// "/dev/gpiochip0:4" becomes chip gpiochip0 and offset 4, "GPIO4" a name. Without a colon,
// "gpiochip0" also counts as a line's name.
std::optional<GpioLineId> ParseGpioLineId(std::string_view text) {
    if (text.starts_with("/dev/")) text.remove_prefix(5);
    if (text.empty() || text.size() > GPIO_MAX_NAME_SIZE + 16) return std::nullopt;
    const std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos && text.starts_with("gpiochip")) {
        const std::string_view chip = text.substr(0, colon);
        // The colon lies at index 8 or later, since the first eight characters are "gpiochip", so
        // this cannot run past the end.
        const std::string_view number = chip.substr(8);
        const std::string_view offsetText = text.substr(colon + 1);
        std::uint32_t offset = 0;
        const auto [end, failure] =
            std::from_chars(offsetText.data(), offsetText.data() + offsetText.size(), offset);
        // from_chars stops at the first character that is no digit, so "4x" parses as 4 and only
        // the check of the end rejects it; a number beyond 32 bits comes back as a failure.
        if (number.empty() || number.find_first_not_of("0123456789") != std::string_view::npos ||
            offsetText.empty() || failure != std::errc() ||
            end != offsetText.data() + offsetText.size()) {
            return std::nullopt;
        }
        return GpioLineId{"", std::string(chip), offset};
    }
    // A line's name: what the kernel reports, printable and without a path.
    for (const char c : text) {
        if (c <= ' ' || c > '~' || c == '/') return std::nullopt;
    }
    return GpioLineId{std::string(text), "", 0};
}

bool MachineHasGpioChip() {
    return !ChipNames().empty();
}

GpioLine::~GpioLine() {
    Close();
}

void GpioLine::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// The old line is released first, so after a failure the object holds none. fd_ is set only once
// the kernel has granted the line.
bool GpioLine::Open(const GpioLineId& id, GpioBias bias, std::string& error) {
    Close();
    const auto names = ChipNames();
    if (names.empty()) {
        error =
            "no GPIO support: this kernel offers no /dev/gpiochip* (GPIO character device "
            "missing)";
        return false;
    }
    std::string chipName = id.chip;
    std::uint32_t offset = id.offset;
    gpio_v2_line_info info{};
    Descriptor chip(-1);
    if (id.name.empty()) {
        if (std::find(names.begin(), names.end(), chipName) == names.end()) {
            std::vector<Chip> chips;
            for (const auto& name : names) {
                std::string ignored;
                Descriptor fd(OpenChip(name, ignored));
                Chip found{name, "?", 0};
                if (fd.Get() >= 0) ChipInfo(fd.Get(), found);
                chips.push_back(found);
            }
            error = "no GPIO chip " + chipName + "; chips: " + ChipList(chips);
            return false;
        }
        Descriptor fd(OpenChip(chipName, error));
        if (fd.Get() < 0) return false;
        Chip found{chipName, "", 0};
        if (!ChipInfo(fd.Get(), found) || offset >= found.lines) {
            error = chipName + " has no line " + std::to_string(offset) + " (it has " +
                    std::to_string(found.lines) + ", from 0)";
            return false;
        }
        LineInfo(fd.Get(), offset, info);
        // Moves ownership out of this block; otherwise the chip would be closed here, before the
        // line is requested from it.
        chip.Reset(fd.Release());
    } else {
        std::vector<Chip> chips;
        std::string denied;
        for (const auto& name : names) {
            std::string openError;
            Descriptor fd(OpenChip(name, openError));
            if (fd.Get() < 0) {
                if (denied.empty()) denied = openError;
                continue;
            }
            Chip found{name, "", 0};
            if (!ChipInfo(fd.Get(), found)) continue;
            chips.push_back(found);
            // A match fills the outer descriptor, which ends the loop before the released one is
            // queried again. The info then still describes the matching line, as the description
            // and the busy message need.
            for (std::uint32_t line = 0; line < found.lines && chip.Get() < 0; ++line) {
                if (LineInfo(fd.Get(), line, info) &&
                    Text(info.name, sizeof info.name) == id.name) {
                    chipName = name;
                    offset = line;
                    chip.Reset(fd.Release());
                }
            }
            if (chip.Get() >= 0) break;
        }
        if (chip.Get() < 0) {
            // A chip we may not open may hold the line: that is the fix then.
            error = !denied.empty()
                        ? denied
                        : "no GPIO line named " + id.name + "; chips: " + ChipList(chips) +
                              " (or give chip and offset, as gpio:gpiochip0:4)";
            return false;
        }
    }
    const std::string lineName = Text(info.name, sizeof info.name);
    description_ = (lineName.empty() ? "line" : lineName) + " (" + chipName + " line " +
                   std::to_string(offset) + ")";

    gpio_v2_line_request request{};
    request.offsets[0] = offset;
    std::strncpy(request.consumer, "skerrow", sizeof request.consumer - 1);
    // Input, both edges, the pull chosen; the event clock is CLOCK_MONOTONIC
    // unless asked otherwise.
    request.config.flags = GPIO_V2_LINE_FLAG_INPUT | GPIO_V2_LINE_FLAG_EDGE_RISING |
                           GPIO_V2_LINE_FLAG_EDGE_FALLING | BiasFlag(bias);
    request.num_lines = 1;
    request.event_buffer_size = kEventBufferSize;
    if (::ioctl(chip.Get(), GPIO_V2_GET_LINE_IOCTL, &request) != 0) {
        // Kept at once, because building the busy message makes system calls that overwrite errno.
        const int failure = errno;
        if (failure == EBUSY) {
            error = BusyMessage(description_, Text(info.consumer, sizeof info.consumer));
        } else if (failure == EACCES || failure == EPERM) {
            error = PermissionFix(chipName);
        } else {
            error = "cannot request " + description_ + " for input: " + std::strerror(failure);
        }
        return false;
    }
    fd_ = request.fd;
    // Reads return what waits at once: the caller polls.
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    return true;
}

// The clock is read before the level, so the time is never later than the level it goes with. Both
// results are set only on success.
bool GpioLine::ReadLevel(std::uint8_t& level, std::int64_t& timeNs, std::string& error) const {
    gpio_v2_line_values values{};
    // Bits follow the lines of the request, not the chip's offsets: with one line requested it is
    // bit 0, even for offset 17.
    values.mask = 1;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    if (::ioctl(fd_, GPIO_V2_LINE_GET_VALUES_IOCTL, &values) != 0) {
        error = "cannot read the level of " + description_ + ": " + std::strerror(errno);
        return false;
    }
    level = (values.bits & 1) != 0 ? 1 : 0;
    timeNs = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    return true;
}

bool GpioLine::ReadWaiting(std::vector<std::uint8_t>& bytes, std::string& error) const {
    // The whole kernel buffer in one read, and again while it came full.
    constexpr std::size_t kBatch = kEventBufferSize * sizeof(gpio_v2_line_event);
    for (;;) {
        // Records are read straight into the vector's new tail, which is then cut to what came.
        // What the caller had before stays in place.
        const std::size_t start = bytes.size();
        bytes.resize(start + kBatch);
        const ssize_t got = ::read(fd_, bytes.data() + start, kBatch);
        if (got < 0) {
            bytes.resize(start);
            // An empty buffer and an interrupting signal both count as success; what still waits
            // keeps the descriptor readable for the next poll.
            if (errno == EAGAIN || errno == EINTR) return true;
            error = "reading " + description_ + ": " + std::strerror(errno);
            return false;
        }
        bytes.resize(start + static_cast<std::size_t>(got));
        // Three events of 48 bytes give 144, far below the batch of 1024 events, so the buffer is
        // drained. A full batch may have left more behind, hence another round.
        if (static_cast<std::size_t>(got) < kBatch) return true;
    }
}

}  // namespace skerrow
