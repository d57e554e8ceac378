/*
 * The handler only sets a flag, which the loops poll through StopRequested(); once set, it stays
 * set for the rest of the process.
 */
#include "tools/skerrow_log/stop_signals.h"

#include <csignal>

namespace skerrow {

namespace {

// Volatile, so a polling loop reads it afresh.
volatile std::sig_atomic_t stopRequested = 0;

void OnStopSignal(int) {
    stopRequested = 1;
}

}  // namespace

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked read returns EINTR
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() {
    return stopRequested != 0;
}

}  // namespace skerrow
