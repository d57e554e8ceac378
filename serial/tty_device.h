#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "serial/serial_settings.h"

namespace skerrow {

// What one drain of a readable port gave: the bytes read, and the reason the
// device is gone when it is (the caller must close it then).
struct ReadOutcome {
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> lostReason;
};

// A serial device opened for receiving only, held exclusively: flock keeps
// other well-behaved programs out, TIOCEXCL keeps out any later open() by an
// unprivileged program. Failures throw SerialError with a description a user
// can act on. Never writes to the device.
class TtyDevice {
public:
    TtyDevice() = default;
    TtyDevice(const TtyDevice&) = delete;
    TtyDevice& operator=(const TtyDevice&) = delete;
    ~TtyDevice() { Close(); }

    // Opens `path` non-blocking and takes the locks.
    void Open(const std::string& path);
    // Sets the line (see termios_settings.h), reads the settings back to make
    // sure the driver kept them, then drops whatever input waited from before.
    void Configure(const SerialSettings& settings);
    // Asks the driver for short USB transfers (ASYNC_LOW_LATENCY); no root
    // needed. False when the driver refused.
    bool RequestLowLatency();
    // Reads what waits: one read(2), more only while each fills the buffer.
    // Finds the device gone on read() of 0 bytes, EIO, ENXIO or ENODEV, or,
    // when a wake-up found nothing to read, a poll showing POLLHUP or POLLERR.
    ReadOutcome ReadAvailable();
    // Gives the line back the settings it had before Configure, releases the
    // exclusive use and closes; harmless when closed.
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }
    bool IsPseudoTerminal() const;

private:
    // The other end of a pseudo-terminal: no line at all, nothing to listen to.
    bool IsPseudoTerminalMaster() const;

    int fd_ = -1;
    std::string path_;
    std::optional<termios> original_;
};

}  // namespace skerrow
