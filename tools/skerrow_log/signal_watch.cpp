#include "tools/skerrow_log/signal_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <csignal>

namespace skerrow {
namespace {

// Each ends the run as Ctrl+C does: SIGINT, SIGTERM, the terminal closing
// (SIGHUP) and the quit key (SIGQUIT).
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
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
    ok_ = true;
    for (const int signal : kEndingSignals) {
        ok_ = ::sigaction(signal, &action, nullptr) == 0 && ok_;
    }
    // The reader of standard output gone is a write that fails (EPIPE), said
    // and ended with status 1, not a silent death with the port configured.
    ::signal(SIGPIPE, SIG_IGN);
}

SignalWatch::~SignalWatch() {
    for (const int signal : kEndingSignals) ::signal(signal, SIG_DFL);
    ::signal(SIGPIPE, SIG_DFL);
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
