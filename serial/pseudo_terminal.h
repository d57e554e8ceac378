#pragma once

#include <termios.h>

#include <optional>
#include <string>

namespace skerrow {

// A pseudo-terminal pair standing in for a serial adapter: a program opens the
// slave like a device, and what is written on the master is what the line
// delivers. The settings a program gives the slave are read and changed
// through the master. Closing the master hangs the slave up, as unplugging an
// adapter does. The simulated bus, the recording player, the tests and the
// benchmarks all make their lines with it.
class PseudoTerminal {
public:
    PseudoTerminal() = default;
    ~PseudoTerminal();
    PseudoTerminal(PseudoTerminal&& other) noexcept;
    PseudoTerminal& operator=(PseudoTerminal&& other) noexcept;
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    // Opens a pair; `masterFlags` (O_NONBLOCK) are added to the master's. On
    // failure, says which step failed in `error` and leaves errno with why.
    static std::optional<PseudoTerminal> Open(int masterFlags, std::string& error);

    bool IsOpen() const { return master_ >= 0; }
    int Master() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }

    std::optional<termios> SlaveSettings() const;
    bool SetSlaveSettings(const termios& settings);
    // Lets the slave read a marked stream verbatim: with PARMRK set, the line
    // discipline would itself escape every FF written on the master.
    bool ClearSlaveParmrk();
    // True once the program has set the slave to mark or space parity, as it
    // does for the bus.
    bool SlaveHasStickParity() const;

    void CloseMaster();

private:
    int master_ = -1;
    std::string slavePath_;
};

}  // namespace skerrow
