#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <vector>

namespace skerrow::testing {

// A pseudo-terminal pair standing in for a serial adapter: the control opens
// the slave like a device, the test writes what the line delivers on the
// master, and closing the master hangs the slave up like an unplugged adapter.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& SlavePath() const { return slavePath_; }
    // The slave's settings, read through the master.
    termios SlaveSettings() const;
    // Lets the slave read a marked stream verbatim: with PARMRK set the line
    // discipline would itself escape every FF written here.
    void ClearSlaveParmrk();
    void Write(const std::vector<std::uint8_t>& bytes);
    void CloseMaster();

private:
    int master_ = -1;
    std::string slavePath_;
};

}  // namespace skerrow::testing
