#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace skerrow::testing {

PtyPair::PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        throw std::runtime_error(std::string("no pseudo-terminal: ") + std::strerror(errno));
    }
    char name[128] = {};
    if (::ptsname_r(master_, name, sizeof name) != 0) throw std::runtime_error("no ptsname");
    slavePath_ = name;
    probe_ = ::open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (probe_ < 0) throw std::runtime_error("cannot open the slave");
}

PtyPair::~PtyPair() {
    CloseMaster();
    ::close(probe_);
}

termios PtyPair::SlaveSettings() const {
    termios tio{};
    EXPECT_EQ(::tcgetattr(master_, &tio), 0);
    return tio;
}

void PtyPair::ClearSlaveParmrk() {
    termios tio = SlaveSettings();
    tio.c_iflag &= ~static_cast<tcflag_t>(PARMRK);
    ASSERT_EQ(::tcsetattr(master_, TCSANOW, &tio), 0);
}

void PtyPair::Write(const std::vector<std::uint8_t>& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

bool PtyPair::WaitUntilSlaveHolds(int count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int waiting = -1;
    while (std::chrono::steady_clock::now() < deadline) {
        if (::ioctl(probe_, FIONREAD, &waiting) == 0 && waiting >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool PtyPair::MasterReadsNothing() const {
    int waiting = -1;
    return ::ioctl(master_, FIONREAD, &waiting) == 0 && waiting == 0;
}

void PtyPair::CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

}  // namespace skerrow::testing
