/*
 * Holds one serial port for a single reader: opens and locks it, sets the line, drains what has
 * arrived, and puts the old settings back on closing. Open comes first, then Configure, then
 * ReadAvailable, all on the descriptor in fd_. Open and Configure report failure by throwing
 * SerialError, while ReadAvailable returns a reason in its outcome, so bytes read before the
 * device vanished still reach the caller.
 */
#include "serial/tty_device.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

#include "serial/serial_error.h"
#include "serial/termios_settings.h"

namespace skerrow {
namespace {

std::string ErrorText(int error) {
    return std::strerror(error);
}

std::string NotSerialDevice(const std::string& path) {
    return path + " is not a serial device.";
}

std::string InUse(const std::string& path) {
    return "The port " + path +
           " is in use by another program. Close that program, then try again.";
}

// Names the device's group, and suggests joining it only where that would
// give access: not for root, not to a user already in it, not when the
// group itself may not read and write the device.
std::string PermissionDenied(const std::string& path) {
    std::string text = "Permission denied for " + path + ".";
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return text;
    const group* entry = ::getgrgid(info.st_gid);
    const std::string name = entry ? entry->gr_name : std::to_string(info.st_gid);
    const bool groupMayUse = (info.st_mode & S_IRGRP) && (info.st_mode & S_IWGRP);
    // getgroups is called twice: with size 0 it only returns the count, then it fills the vector.
    // A failure gives -1, which max turns into 0, so the list ends up empty instead of being
    // resized to a huge number.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    const bool member = ::getegid() == info.st_gid ||
                        std::find(groups.begin(), groups.end(), info.st_gid) != groups.end();
    if (::geteuid() == 0) return text + " It belongs to the group " + name + ".";
    if (!groupMayUse) {
        return text + " It belongs to the group " + name +
               ", which may not read and write it; ask the system's administrator for access.";
    }
    if (member) return text + " It belongs to the group " + name + ", which you are in.";
    return text + " It belongs to the group " + name +
           ": add your user to it (sudo adduser $USER " + name +
           "), then log out and log in again.";
}

// Takes the error as a value because PermissionDenied makes system calls of its own that can
// overwrite errno.
[[noreturn]] void ThrowOpenError(int error, const std::string& path) {
    switch (error) {
        case ENOENT:
            throw SerialError("No such device: " + path +
                              " does not exist. Is the adapter plugged in?");
        case ENXIO:
        case ENODEV:
        case EIO:
            throw SerialError("No such device: no serial port hardware answers at " + path + ".");
        case EACCES:
        case EPERM:
            throw SerialError(PermissionDenied(path));
        case EBUSY:
            throw SerialError(InUse(path));
        case EISDIR:
        case ENOTTY:
            throw SerialError(NotSerialDevice(path));
        default:
            throw SerialError("Cannot open " + path + ": " + ErrorText(error) + ".");
    }
}

// An empty result means the error does not by itself say that the device is gone; ReadAvailable
// then words the reason as a read error.
std::optional<std::string> LostReasonOf(int error) {
    switch (error) {
        case EIO:
            return "the device was disconnected or hung up (input/output error)";
        case ENXIO:
        case ENODEV:
            return "the device was removed";
        default:
            return std::nullopt;
    }
}

}  // namespace

void TtyDevice::Open(const std::string& path) {
    Close();
    // O_NONBLOCK keeps open from waiting for a carrier signal and lets ReadAvailable see EAGAIN on
    // an empty port; O_NOCTTY keeps the port from becoming the controlling terminal; O_CLOEXEC
    // closes it in programs started by exec.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) ThrowOpenError(errno, path);
    // Stored before the checks, so the catch below can release the descriptor through Close
    // whichever check throws.
    fd_ = fd;
    path_ = path;
    try {
        if (IsPseudoTerminalMaster()) throw SerialError(NotSerialDevice(path));
        if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            // Copied at once, since the string work that follows may overwrite errno.
            const int error = errno;
            if (error == EWOULDBLOCK) throw SerialError(InUse(path));
            throw SerialError("Cannot lock " + path + ": " + ErrorText(error) + ".");
        }
        if (::ioctl(fd_, TIOCEXCL) != 0) {
            const int error = errno;
            if (error == ENOTTY || error == EINVAL) throw SerialError(NotSerialDevice(path));
            throw SerialError("Cannot take " + path + " for exclusive use: " + ErrorText(error) +
                              ".");
        }
    } catch (...) {
        Close();
        throw;
    }
}

void TtyDevice::Configure(const SerialSettings& settings) {
    termios current{};
    if (::tcgetattr(fd_, &current) != 0) {
        const int error = errno;
        if (error == ENOTTY || error == EINVAL) throw SerialError(NotSerialDevice(path_));
        throw SerialError("Cannot read the settings of " + path_ + ": " + ErrorText(error) + ".");
    }
    // Kept before anything is changed, so Close can undo the settings even when a later step here
    // throws.
    original_ = current;
    termios requested = current;
    if (const auto problem = ApplySettingsToTermios(settings, requested)) {
        throw SerialError(*problem);
    }
    const bool set = ::tcsetattr(fd_, TCSANOW, &requested) == 0;
    // Read before the next tcgetattr can overwrite errno; it means something only when `set` is
    // false.
    const int setError = errno;
    termios applied{};
    if (::tcgetattr(fd_, &applied) != 0) {
        throw SerialError("Cannot read the settings of " + path_ + ": " + ErrorText(errno) + ".");
    }
    // glibc reports EINVAL for a pseudo-terminal that already holds these
    // settings; the read-back below decides.
    if (!set && !(setError == EINVAL && IsPseudoTerminal())) {
        throw SerialError("Cannot set " + path_ + " to " + settings.ToText() + ": " +
                          ErrorText(setError) + ".");
    }
    // tcsetattr succeeds when it could make any one of the changes, so success alone does not
    // prove that the whole request took effect; comparing the read-back does.
    if (const auto problem = CheckAppliedTermios(requested, applied, IsPseudoTerminal())) {
        throw SerialError(*problem);
    }
    ::tcflush(fd_, TCIFLUSH);
}

bool TtyDevice::RequestLowLatency() {
    serial_struct serial{};
    if (::ioctl(fd_, TIOCGSERIAL, &serial) != 0) return false;
    // TIOCSSERIAL takes the whole structure, so the flag is added to what the driver just reported
    // and the other fields go back as they were.
    serial.flags = static_cast<int>(static_cast<unsigned>(serial.flags) | ASYNC_LOW_LATENCY);
    return ::ioctl(fd_, TIOCSSERIAL, &serial) == 0;
}

// Bytes and a reason can come together. With 5,000 bytes waiting, the first read fills the
// 4,096-byte buffer, the second returns 904 and ends the drain; with exactly 4,096, the second
// fails with EAGAIN and the poll below decides whether the line still lives.
ReadOutcome TtyDevice::ReadAvailable() {
    ReadOutcome outcome;
    std::array<std::uint8_t, 4096> chunk{};
    for (;;) {
        const ssize_t count = ::read(fd_, chunk.data(), chunk.size());
        if (count > 0) {
            outcome.bytes.insert(outcome.bytes.end(), chunk.begin(), chunk.begin() + count);
            // Only a full buffer can have left more behind.
            if (static_cast<std::size_t>(count) == chunk.size()) continue;
            return outcome;
        }
        if (count == 0) {
            // With VMIN=1 an empty port fails with EAGAIN; 0 means end of device.
            outcome.lostReason = "the device was disconnected";
            return outcome;
        }
        const int error = errno;
        if (error == EINTR) continue;
        if (error == EAGAIN || error == EWOULDBLOCK) break;
        outcome.lostReason = LostReasonOf(error);
        if (!outcome.lostReason) outcome.lostReason = "read error: " + ErrorText(error);
        return outcome;
    }
    // Woken with nothing to read: a hung-up line that still reads EAGAIN
    // would wake the loop forever.
    pollfd state{fd_, POLLIN, 0};
    // The zero timeout asks for the state without waiting. POLLHUP, POLLERR and POLLNVAL are
    // reported although only POLLIN is requested.
    if (::poll(&state, 1, 0) > 0) {
        if (state.revents & POLLHUP) {
            outcome.lostReason = "the line was hung up";
        } else if (state.revents & (POLLERR | POLLNVAL)) {
            outcome.lostReason = "the device reported an error";
        }
    }
    return outcome;
}

void TtyDevice::Close() {
    if (fd_ < 0) return;
    // Left as found for the next program; a line already gone just fails.
    if (original_) ::tcsetattr(fd_, TCSANOW, &*original_);
    // Forgotten here so that a port opened later and not yet configured is not given this port's
    // settings.
    original_.reset();
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);  // also drops the flock
    fd_ = -1;
}

// A regular file yields false here and can pass the flock as well; Open turns it away when
// TIOCEXCL answers ENOTTY.
bool TtyDevice::IsPseudoTerminalMaster() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
    const unsigned int deviceMajor = major(info.st_rdev);
    // /dev/ptmx (5, 2) hands out a new master; legacy BSD masters use major 2,
    // Unix98 masters majors 128 to 135.
    return (deviceMajor == 5 && minor(info.st_rdev) == 2) || deviceMajor == 2 ||
           (deviceMajor >= 128 && deviceMajor <= 135);
}

// Configure uses this to excuse EINVAL and to tell CheckAppliedTermios what kind of device it
// compares. A failed fstat counts as a real line, for which EINVAL is an error.
bool TtyDevice::IsPseudoTerminal() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISCHR(info.st_mode)) return false;
    const unsigned int deviceMajor = major(info.st_rdev);
    // Unix98 pty slaves use majors 136 to 143; legacy BSD slaves major 3.
    return (deviceMajor >= 136 && deviceMajor <= 143) || deviceMajor == 3;
}

}  // namespace skerrow
