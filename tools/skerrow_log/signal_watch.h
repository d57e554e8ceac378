#pragma once

#include <chrono>

namespace skerrow {

// SIGINT, SIGTERM, SIGHUP and SIGQUIT turned into a readable pipe and a flag,
// with SIGPIPE ignored (a vanished reader is a failed write), installed
// explicitly (also where the parent ignored SIGINT) and for the whole run, so
// that no signal arrives while the default action could still kill the
// program with a port half configured. Without SA_RESTART, so a write blocked
// on a stalled consumer returns and the run can end.
class SignalWatch {
public:
    SignalWatch();
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    bool Ok() const { return ok_; }
    // Readable once a signal arrived.
    int Fd() const;
    bool Received() const;
    // Sleeps until `until` or a signal; false when a signal arrived.
    bool SleepUntil(std::chrono::steady_clock::time_point until) const;

private:
    bool ok_ = false;
};

}  // namespace skerrow
