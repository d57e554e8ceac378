#pragma once

#include <termios.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "serial/pseudo_terminal.h"

namespace skerrow::testing {

// A pseudo-terminal pair standing in for a serial adapter: the control opens
// the slave like a device, the test writes what the line delivers on the
// master, and closing the master hangs the slave up like an unplugged adapter.
class PtyPair {
public:
    // Without the probe, no other descriptor of the slave is held, as a
    // program scanning for the device's other users must find it.
    enum class Probe { Held, None };
    explicit PtyPair(Probe probe = Probe::Held);
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    // The slave's settings, read through the master.
    termios SlaveSettings() const;
    // Lets the slave read a marked stream verbatim: with PARMRK set the line
    // discipline would itself escape every FF written here.
    void ClearSlaveParmrk();
    // Sets the slave's settings through the master.
    void SetSlaveSettings(const termios& settings);
    // Waits (at most about 5 s) until a monitor has set the slave to the
    // bus's 4800 baud with mark or space parity.
    bool WaitUntilConfiguredForTheBus() const;
    void Write(const std::vector<std::uint8_t>& bytes);
    // Writes on a thread of its own, for more than the slave's input buffer
    // holds: the write then blocks until the control has read enough of it,
    // which needs the test's event loop running.
    void WriteInBackground(std::vector<std::uint8_t> bytes);
    // Waits for the background write (at most about 10 s); true when every
    // byte went out.
    bool FinishBackgroundWrite();
    // Waits (bounded) until the slave's input holds `count` bytes, so that the
    // control finds a whole write in one read. Needs the probe.
    bool WaitUntilSlaveHolds(int count) const;
    // True when nothing was written to the slave (the line stays silent).
    bool MasterReadsNothing() const;
    void CloseMaster();

private:
    PseudoTerminal pty_;
    // Opened before the control takes the slave exclusively; only asked how
    // many bytes wait.
    int probe_ = -1;
    std::string slavePath_;
    std::thread writer_;
    std::atomic<bool> stopWriter_ = false;
    std::atomic<bool> writerSucceeded_ = false;
};

}  // namespace skerrow::testing
