/*
 * Translates line settings into termios flags and checks what a device made of them. The caller
 * first has the flags built, sets them on the device, reads them back and then passes both
 * versions to the check. Both steps answer with nothing on success and otherwise with a sentence
 * for the user that names the first setting that failed.
 */
#include "serial/termios_settings.h"

#include <array>
#include <utility>

namespace skerrow {
namespace {

// Serves both directions of lookup. The zero entry is there for BaudOf alone, since SpeedOf turns
// zero away before it searches.
constexpr std::array<std::pair<int, speed_t>, 31> kSpeeds{{
    {50, B50},
    {75, B75},
    {110, B110},
    {134, B134},
    {150, B150},
    {200, B200},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {1800, B1800},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
    {460800, B460800},
    {500000, B500000},
    {576000, B576000},
    {921600, B921600},
    {1000000, B1000000},
    {1152000, B1152000},
    {1500000, B1500000},
    {2000000, B2000000},
    {2500000, B2500000},
    {3000000, B3000000},
    {3500000, B3500000},
    {4000000, B4000000},
    {0, B0},
}};

std::optional<speed_t> SpeedOf(int baud) {
    // Without this, a baud of 0 would match B0, which asks the line to hang up instead of setting
    // a speed.
    if (baud <= 0) return std::nullopt;
    for (const auto& [value, speed] : kSpeeds) {
        if (value == baud) return speed;
    }
    return std::nullopt;
}

int BaudOf(speed_t speed) {
    for (const auto& [value, constant] : kSpeeds) {
        if (constant == speed) return value;
    }
    return -1;
}

// Values outside 5 to 8 would quietly become 8 bits, so the range must be checked before the call.
tcflag_t DataBitsFlag(int dataBits) {
    switch (dataBits) {
        case 5:
            return CS5;
        case 6:
            return CS6;
        case 7:
            return CS7;
        default:
            return CS8;
    }
}

int DataBitsOf(tcflag_t cflag) {
    switch (cflag & CSIZE) {
        case CS5:
            return 5;
        case CS6:
            return 6;
        case CS7:
            return 7;
        default:
            return 8;
    }
}

std::string ParityName(tcflag_t cflag) {
    if (!(cflag & PARENB)) return "no";
    // With CMSPAR set the parity bit is constant and PARODD picks its value: set gives mark, clear
    // gives space. The same PARODD bit means odd or even otherwise, so CMSPAR has to be tested
    // first.
    if (cflag & CMSPAR) return (cflag & PARODD) ? "mark" : "space";
    return (cflag & PARODD) ? "odd" : "even";
}

}  // namespace

// Every check comes before the first write to tio, so a refused request leaves the caller's
// settings as they were.
std::optional<std::string> ApplySettingsToTermios(const SerialSettings& settings, termios& tio) {
    const auto speed = SpeedOf(settings.baud);
    if (!speed) {
        return "The speed of " + std::to_string(settings.baud) +
               " baud is not one a serial port can be set to.";
    }
    if (settings.dataBits < 5 || settings.dataBits > 8) {
        return "A serial port cannot use " + std::to_string(settings.dataBits) + " data bits.";
    }
    tcflag_t parity = 0;
    switch (settings.parity) {
        case 'N':
            break;
        case 'E':
            parity = PARENB;
            break;
        case 'O':
            parity = PARENB | PARODD;
            break;
        case 'S':
            parity = PARENB | CMSPAR;
            break;
        case 'M':
            parity = PARENB | CMSPAR | PARODD;
            break;
        default:
            return std::string("Unknown parity \"") + settings.parity + "\".";
    }
    bool twoStopBits = false;
    if (settings.stopBits == "2") {
        twoStopBits = true;
    } else if (settings.stopBits == "1.5") {
        // The UART's "two stop bits" means one and a half with 5 data bits.
        if (settings.dataBits != 5) return "1.5 stop bits are only possible with 5 data bits.";
        twoStopBits = true;
    } else if (settings.stopBits != "1") {
        return "A serial port cannot use " + settings.stopBits + " stop bits.";
    }

    // This must come before the flags below: it clears PARMRK and IGNBRK and forces 8 data bits
    // without parity, which would undo them if it ran later.
    cfmakeraw(&tio);
    // The character size is a field of several bits, so the old value is cleared before the new
    // one is added; CS7 added to the CS8 left by cfmakeraw would still read as CS8. For
    // "4800,S,8,1" the result holds CS8, PARENB and CMSPAR, with PARODD and CSTOPB clear.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= CREAD | CLOCAL | DataBitsFlag(settings.dataBits) | parity;
    if (twoStopBits) tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~static_cast<tcflag_t>(IGNPAR | ISTRIP | BRKINT | IXON | IXOFF | IXANY);
    tio.c_iflag |= INPCK | PARMRK | IGNBRK;
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, *speed);
    cfsetospeed(&tio, *speed);
    return std::nullopt;
}

// tcsetattr reports success when it could make even one of the changes, so only comparing the
// settings read back shows what was dropped.
std::optional<std::string> CheckAppliedTermios(const termios& requested, const termios& applied,
                                               bool pseudoTerminal) {
    if (cfgetispeed(&applied) != cfgetispeed(&requested) ||
        cfgetospeed(&applied) != cfgetospeed(&requested)) {
        return "The adapter cannot run at " + std::to_string(BaudOf(cfgetispeed(&requested))) +
               " baud.";
    }
    // Tested ahead of the general parity comparison to give the more helpful message. A driver
    // that drops only CMSPAR turns a request for space parity into even parity, and mark into odd.
    if ((requested.c_cflag & CMSPAR) && !(applied.c_cflag & CMSPAR)) {
        const std::string parity = (requested.c_cflag & PARODD) ? "mark" : "space";
        return "The adapter cannot do " + parity +
               " parity, which SeaTalk needs to find where each datagram starts. "
               "Use an adapter that supports " +
               parity + " parity.";
    }
    if (!pseudoTerminal) {
        const tcflag_t parityFlags = PARENB | PARODD | CMSPAR;
        if ((requested.c_cflag & parityFlags) != (applied.c_cflag & parityFlags)) {
            return "The adapter cannot do " + ParityName(requested.c_cflag) + " parity.";
        }
        if ((requested.c_cflag & CSIZE) != (applied.c_cflag & CSIZE)) {
            return "The adapter cannot do " + std::to_string(DataBitsOf(requested.c_cflag)) +
                   " data bits.";
        }
        if ((requested.c_cflag & CSTOPB) != (applied.c_cflag & CSTOPB)) {
            return "The adapter cannot do the requested number of stop bits.";
        }
    }
    // Pseudo-terminals are held to this too, because the decoding of the marked stream depends on
    // it. ISTRIP and IGNPAR are off in the request, so a device that keeps either of them on fails
    // here as well.
    const tcflag_t markFlags = INPCK | PARMRK | ISTRIP | IGNPAR;
    if ((requested.c_iflag & markFlags) != (applied.c_iflag & markFlags)) {
        return "The port cannot report parity errors byte by byte.";
    }
    return std::nullopt;
}

}  // namespace skerrow
