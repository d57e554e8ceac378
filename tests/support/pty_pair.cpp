/*
 * Tests write and inspect the line through the master, while the code under test opens the slave
 * by its path. The waits poll against a deadline and return false once it passes. A background
 * write switches the shared master to non-blocking mode, and FinishBackgroundWrite joins the
 * thread before making it blocking again.
 */
#include "tests/support/pty_pair.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace skerrow::testing {

PtyPair::PtyPair(Probe probe) {
    std::string error;
    std::optional<PseudoTerminal> pty = PseudoTerminal::Open(0, error);
    if (!pty) throw std::runtime_error(error + ": " + std::strerror(errno));
    pty_ = std::move(*pty);
    slavePath_ = pty_.SlavePath();
    if (probe == Probe::None) return;
    // O_NOCTTY keeps the slave from becoming the test process's controlling terminal.
    probe_ = ::open(slavePath_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (probe_ < 0) throw std::runtime_error("cannot open the slave");
}

PtyPair::~PtyPair() {
    CloseMaster();
    if (probe_ >= 0) ::close(probe_);
}

termios PtyPair::SlaveSettings() const {
    const std::optional<termios> settings = pty_.SlaveSettings();
    // A failed query marks the test failed but does not stop it; the caller then gets zeroed
    // settings.
    EXPECT_TRUE(settings);
    return settings.value_or(termios{});
}

void PtyPair::ClearSlaveParmrk() {
    ASSERT_TRUE(pty_.ClearSlaveParmrk());
}

void PtyPair::SetSlaveSettings(const termios& settings) {
    ASSERT_TRUE(pty_.SetSlaveSettings(settings));
}

bool PtyPair::WaitUntilConfiguredForTheBus() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::optional<termios> settings = pty_.SlaveSettings();
        // CMSPAR is the flag for mark or space parity; settings that cannot be read just mean
        // another try.
        if (settings && cfgetispeed(&*settings) == B4800 && (settings->c_cflag & CMSPAR)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void PtyPair::Write(const std::vector<std::uint8_t>& bytes) {
    // A short write fails the test too, not only an error.
    ASSERT_EQ(::write(pty_.Master(), bytes.data(), bytes.size()),
              static_cast<ssize_t>(bytes.size()));
}

void PtyPair::WriteInBackground(std::vector<std::uint8_t> bytes) {
    // Joins an earlier writer first, as assigning to a joinable std::thread ends the program.
    FinishBackgroundWrite();
    writerSucceeded_ = false;
    stopWriter_ = false;
    // Non-blocking while the writer runs, so that it can give up when the test
    // stops reading instead of blocking for ever.
    ::fcntl(pty_.Master(), F_SETFL, ::fcntl(pty_.Master(), F_GETFL) | O_NONBLOCK);
    writer_ = std::thread([this, bytes = std::move(bytes)] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::size_t offset = 0;
        while (offset < bytes.size()) {
            if (stopWriter_ || std::chrono::steady_clock::now() > deadline) return;
            pollfd room{pty_.Master(), POLLOUT, 0};
            // Waits at most 20 ms for room, so a stop or the deadline is soon noticed.
            if (::poll(&room, 1, 20) <= 0) continue;
            const ssize_t n = ::write(pty_.Master(), bytes.data() + offset, bytes.size() - offset);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) return;
            // A write may take only part: 300 of 1000 bytes leaves 700 for the next turn.
            offset += static_cast<std::size_t>(n);
        }
        writerSucceeded_ = true;
    });
}

bool PtyPair::FinishBackgroundWrite() {
    // With no thread to join, this repeats the last result, false if nothing was ever written in
    // the background.
    if (!writer_.joinable()) return writerSucceeded_;
    writer_.join();
    ::fcntl(pty_.Master(), F_SETFL, ::fcntl(pty_.Master(), F_GETFL) & ~O_NONBLOCK);
    return writerSucceeded_;
}

bool PtyPair::WaitUntilSlaveHolds(int count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int waiting = -1;
    if (probe_ < 0) ADD_FAILURE() << "WaitUntilSlaveHolds needs the probe";
    while (probe_ >= 0 && std::chrono::steady_clock::now() < deadline) {
        if (::ioctl(probe_, FIONREAD, &waiting) == 0 && waiting >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

bool PtyPair::MasterReadsNothing() const {
    int waiting = -1;
    return ::ioctl(pty_.Master(), FIONREAD, &waiting) == 0 && waiting == 0;
}

void PtyPair::CloseMaster() {
    // The flag is set before the join, which could otherwise last until the writer's deadline; the
    // join precedes the close, so the writer never uses a closed master.
    stopWriter_ = true;
    FinishBackgroundWrite();
    pty_.CloseMaster();
}

}  // namespace skerrow::testing
