/*
 * Owns the master end of a pseudo-terminal pair, with -1 meaning none. Open makes the pair and
 * keeps the slave's path, a move hands the descriptor on so that one object closes it, and the
 * settings calls reach the slave's termios through the master.
 */
#include "serial/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace skerrow {

PseudoTerminal::~PseudoTerminal() {
    CloseMaster();
}

PseudoTerminal::PseudoTerminal(PseudoTerminal&& other) noexcept
    : master_(std::exchange(other.master_, -1)), slavePath_(std::move(other.slavePath_)) {}

PseudoTerminal& PseudoTerminal::operator=(PseudoTerminal&& other) noexcept {
    if (this != &other) {
        // The master held so far is closed first, or its descriptor would leak when overwritten.
        CloseMaster();
        master_ = std::exchange(other.master_, -1);
        slavePath_ = std::move(other.slavePath_);
    }
    return *this;
}

std::optional<PseudoTerminal> PseudoTerminal::Open(int masterFlags, std::string& error) {
    PseudoTerminal pty;
    pty.master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | masterFlags);
    if (pty.master_ < 0) {
        error = "no pseudo-terminal";
        return std::nullopt;
    }
    char name[128] = {};
    // The slave can be opened only once it is granted and unlocked.
    if (::grantpt(pty.master_) != 0 || ::unlockpt(pty.master_) != 0 ||
        ::ptsname_r(pty.master_, name, sizeof name) != 0) {
        // Closing the master may overwrite errno, so the cause is saved and put back for the
        // caller.
        const int cause = errno;
        error = "pseudo-terminal refused";
        pty.CloseMaster();
        errno = cause;
        return std::nullopt;
    }
    pty.slavePath_ = name;
    return pty;
}

std::optional<termios> PseudoTerminal::SlaveSettings() const {
    termios settings{};
    if (::tcgetattr(master_, &settings) != 0) return std::nullopt;
    return settings;
}

bool PseudoTerminal::SetSlaveSettings(const termios& settings) {
    return ::tcsetattr(master_, TCSANOW, &settings) == 0;
}

bool PseudoTerminal::ClearSlaveParmrk() {
    std::optional<termios> settings = SlaveSettings();
    if (!settings) return false;
    settings->c_iflag &= ~static_cast<tcflag_t>(PARMRK);
    return SetSlaveSettings(*settings);
}

bool PseudoTerminal::SlaveHasStickParity() const {
    const std::optional<termios> settings = SlaveSettings();
    // CMSPAR is set for mark and space parity alike; PARODD, which tells them apart, is not looked
    // at.
    return settings && (settings->c_cflag & CMSPAR) != 0;
}

void PseudoTerminal::CloseMaster() {
    if (master_ >= 0) ::close(master_);
    // Makes a second call, or the destructor after it, do nothing.
    master_ = -1;
}

}  // namespace skerrow
