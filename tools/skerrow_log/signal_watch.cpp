#include "tools/skerrow_log/signal_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>

namespace skerrow {
namespace {

int signalPipe[2] = {-1, -1};
volatile std::sig_atomic_t received = 0;

void OnTerminatingSignal(int signal) {
    received = 1;
    const auto byte = static_cast<unsigned char>(signal);
    // Nothing else is safe here; the loop picks the byte up.
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

SignalWatch::SignalWatch() {
    if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ok_ = ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
}

SignalWatch::~SignalWatch() {
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    if (signalPipe[0] >= 0) ::close(signalPipe[0]);
    if (signalPipe[1] >= 0) ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

int SignalWatch::Fd() const {
    return signalPipe[0];
}

bool SignalWatch::Received() const {
    return received != 0;
}

bool SignalWatch::SleepUntil(std::chrono::steady_clock::time_point until) const {
    while (!Received()) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        pollfd p{signalPipe[0], POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
    }
    return false;
}

}  // namespace skerrow
