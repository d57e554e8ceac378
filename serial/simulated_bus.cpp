#include "serial/simulated_bus.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "serial/pseudo_terminal.h"
#include "serial/serial_error.h"

namespace skerrow {
namespace {

using Clock = std::chrono::steady_clock;

// A reader that fell this far behind (the window was busy) resumes at the bus's
// present instead of receiving the missed seconds in one burst.
constexpr auto kMostLag = std::chrono::seconds(2);
// Upper bound of one wait for a full line to drain, between looks at the stop
// request.
constexpr int kDrainWaitMs = 200;
// A control that has not read everything this long after a write gets the
// next character anyway, so that a count gone wrong cannot stop the bus: it
// may then share a read with the one before. The count stays, so a control
// that was only slow gets a read per character again once it caught up.
constexpr auto kMostReadWait = std::chrono::seconds(5);

[[noreturn]] void ThrowStartError(const std::string& what) {
    throw SerialError("Cannot start the simulated bus: " + what + ": " + std::strerror(errno) +
                      ".");
}

Clock::duration BusTime(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

SimulatedBus::SimulatedBus(std::uint64_t seed) : generator_(seed) {}

SimulatedBus::~SimulatedBus() {
    Stop();
}

std::string SimulatedBus::Start() {
    Stop();
    std::string error;
    std::optional<PseudoTerminal> pty = PseudoTerminal::Open(O_NONBLOCK, error);
    if (!pty) ThrowStartError(error);
    pty_ = std::move(*pty);
    const std::string name = pty_.SlavePath();
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_ < 0) {
        const int error = errno;
        Stop();
        errno = error;
        ThrowStartError("no event descriptor");
    }
    return name;
}

void SimulatedBus::DeviceConfigured() {
    if (!pty_.IsOpen()) throw SerialError("The simulated bus is not started.");
    if (!pty_.ClearSlaveParmrk()) ThrowStartError("cannot set the line");
    if (writer_.joinable()) return;
    stopRequested_ = false;
    unread_ = 0;
    writer_ = std::thread([this] { Run(); });
}

void SimulatedBus::Stop() {
    if (writer_.joinable()) {
        stopRequested_ = true;
        const std::uint64_t one = 1;
        // The counter cannot overflow from one write; a failure leaves the
        // writer to notice the request at its next look, within a wait.
        [[maybe_unused]] const auto ignored = ::write(wake_, &one, sizeof one);
        writer_.join();
    }
    pty_.CloseMaster();
    if (wake_ >= 0) ::close(wake_);
    wake_ = -1;
}

void SimulatedBus::Run() {
    Clock::time_point epoch = Clock::now();
    std::vector<std::uint8_t> marked;
    for (std::uint64_t second = 0;; ++second) {
        const Clock::time_point secondStart = epoch + std::chrono::seconds(second);
        std::size_t characters = 0;
        for (const BusDatagram& datagram : generator_.NextSecond()) {
            // Character by character, each when its stop bit would end, as a
            // UART hands them over.
            for (std::size_t i = 0; i < datagram.bytes.size(); ++i) {
                ++characters;
                const double onWire = static_cast<double>(characters) * kBusSecondsPerCharacter;
                if (!WaitUntilRead()) return;
                if (!SleepUntil(secondStart + BusTime(onWire))) return;
                marked.clear();
                const std::uint8_t value = datagram.bytes[i];
                if (i == 0) {
                    marked = {0xFF, 0x00, value};  // the command bit: a parity error
                } else if (value == 0xFF) {
                    marked = {0xFF, 0xFF};
                } else {
                    marked = {value};
                }
                unread_ += static_cast<std::int64_t>(marked.size());
                if (!WriteAll(marked)) return;
            }
        }
        const Clock::time_point nextSecond = secondStart + std::chrono::seconds(1);
        const Clock::time_point now = Clock::now();
        if (now - nextSecond > kMostLag) epoch += now - nextSecond;
    }
}

void SimulatedBus::ReadTaken(std::size_t bytes) {
    unread_ -= static_cast<std::int64_t>(bytes);
    if (wake_ < 0) return;
    const std::uint64_t one = 1;
    // A failed write (the counter full of earlier wake-ups) wakes the writer
    // just as well.
    [[maybe_unused]] const auto ignored = ::write(wake_, &one, sizeof one);
}

bool SimulatedBus::WaitUntilRead() {
    const Clock::time_point giveUp = Clock::now() + kMostReadWait;
    for (;;) {
        if (StopRequested()) return false;
        if (unread_.load() <= 0) return true;
        if (Clock::now() >= giveUp) return true;
        Doze(giveUp);
    }
}

bool SimulatedBus::SleepUntil(Clock::time_point due) {
    for (;;) {
        if (StopRequested()) return false;
        if (due <= Clock::now()) return true;
        Doze(due);
    }
}

void SimulatedBus::Doze(Clock::time_point until) {
    const auto left = until - Clock::now();
    if (left <= Clock::duration::zero()) return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    const timespec timeout{static_cast<time_t>(ns / 1'000'000'000),
                           static_cast<long>(ns % 1'000'000'000)};
    pollfd wake{wake_, POLLIN, 0};
    if (::ppoll(&wake, 1, &timeout, nullptr) > 0) {
        // Taken, so that the next doze sleeps again; a stop request stays in
        // its flag.
        std::uint64_t count = 0;
        [[maybe_unused]] const auto ignored = ::read(wake_, &count, sizeof count);
    }
}

bool SimulatedBus::WriteAll(const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        if (StopRequested()) return false;
        const ssize_t count = ::write(pty_.Master(), bytes.data() + done, bytes.size() - done);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        // The slave's input is full: the reader is busy. Wait for room, but
        // never without end.
        pollfd fds[2] = {{pty_.Master(), POLLOUT, 0}, {wake_, POLLIN, 0}};
        if (::poll(fds, 2, kDrainWaitMs) > 0 && (fds[1].revents & POLLIN)) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto ignored = ::read(wake_, &count, sizeof count);
        }
    }
    return true;
}

}  // namespace skerrow
