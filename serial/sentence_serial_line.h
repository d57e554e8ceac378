#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "seatalk/framing/marked_stream.h"
#include "serial/tty_device.h"

namespace skerrow {

// A serial port carrying a converter's text sentences ($STALK, $PSMDST and
// other NMEA 0183) rather than the bus itself: 8 data bits, no parity, one
// stop bit, at one of the speeds converters use. Opened for receiving only
// and held exclusively, as the bus's own port (see TtyDevice).
class SentenceSerialLine {
public:
    static constexpr std::array<int, 5> kBauds = {4800, 9600, 38400, 57600, 115200};
    static constexpr int kDefaultBaud = 4800;
    static bool IsConverterBaud(int baud);

    // Opens and sets up the device; a message a user can act on when it
    // cannot (no such device, in use, no permission, a speed it cannot do).
    std::optional<std::string> Open(const std::string& path, int baud = kDefaultBaud);
    void Close() { device_.Close(); }
    bool IsOpen() const { return device_.IsOpen(); }
    // Readable when there is text to read.
    int Fd() const { return device_.Fd(); }

    // Reads what waits, as the text the converter sent: the port's marks
    // (kept so that the device is set up as the bus's port is) are undone, a
    // character with a framing error kept as it came (it spoils its line's
    // checksum). lostReason is set when the device is gone.
    ReadOutcome Read();

private:
    TtyDevice device_;
    MarkedStreamDecoder marks_;
    std::vector<ReceivedByte> received_;
};

}  // namespace skerrow
