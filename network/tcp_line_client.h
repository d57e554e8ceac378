#pragma once

// A TCP client for the lines a multiplexer or a Wi-Fi gateway serves (NMEA
// 0183 with $STALK or $PSMDST, usually on port 10110). It connects, reads what
// arrives, and on a refused or lost connection tries again after a back-off
// that doubles from 1 s to 30 s, starting over at 1 s once it is connected.
//
// It never blocks and has no thread: the owner's loop waits as NextWait()
// says (the socket, readable or, while connecting, writable; or a time) and
// then calls Service(), which does what is due and hands on what was read.
// States: "connecting" (the first attempt), "connected", and "lost at
// 10:02:03, retrying" (every failed attempt after that keeps this state, so
// a dead server is reported once, not once a retry). The reporter hears one
// message per change of state.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace skerrow {

// How long to wait before each new attempt: `first`, doubled after every
// failed attempt, never more than `longest`.
struct BackOff {
    std::chrono::milliseconds first{1000};
    std::chrono::milliseconds longest{30000};
    // An attempt that has not connected after this long has failed.
    std::chrono::milliseconds connectTimeout{10000};
};

class TcpLineClient {
public:
    using Clock = std::chrono::steady_clock;
    enum class State { Connecting, Connected, Lost };

    using Reporter = std::function<void(const std::string& message)>;
    // Takes what one read brought.
    using OnBytes = std::function<void(std::span<const std::uint8_t> bytes)>;

    struct Wait {
        int fd = -1;            // -1: nothing to watch
        bool writable = false;  // connecting: watch for writable, not readable
        std::optional<Clock::time_point> until;
    };

    // target is HOST:PORT, [IPv6]:PORT for a numeric IPv6 address. Nothing
    // happens before the first Service().
    TcpLineClient(std::string target, Reporter report, BackOff backOff = {});
    ~TcpLineClient();
    TcpLineClient(const TcpLineClient&) = delete;
    TcpLineClient& operator=(const TcpLineClient&) = delete;

    // Whether `target` has the HOST:PORT form with a port from 1 to 65535;
    // otherwise false with a message saying what is wrong.
    static bool CheckTarget(const std::string& target, std::string& error);

    // Does what is due now: starts an attempt, completes one, reads everything
    // waiting (handing each read to onBytes), notices a loss. Returns true when
    // the connection was lost in this call: a line cut short there will not be
    // continued by the next connection.
    bool Service(const OnBytes& onBytes);
    Wait NextWait() const;

    State GetState() const { return state_; }
    // "connecting", "connected" or "lost at 10:02:03, retrying" (local time).
    std::string StateText() const;
    const std::string& Target() const { return target_; }
    // Bytes read since the start, over every connection.
    std::uint64_t BytesRead() const { return bytesRead_; }

private:
    void StartAttempt();
    // Tries the next address the host name gave; false when none is left.
    bool TryNextAddress(std::string& reason);
    void FinishAttempt();
    // The attempt or the connection failed: close, and schedule the next one.
    void Fail(const std::string& reason);
    bool ReadAll(const OnBytes& onBytes);
    void ChangeState(State state, const std::string& detail);
    void CloseSocket();

    std::string target_;
    std::string host_;
    std::string port_;
    std::vector<std::vector<std::uint8_t>> addresses_;  // sockaddr bytes, in the resolver's order
    std::size_t nextAddress_ = 0;
    Reporter report_;
    BackOff backOff_;
    State state_ = State::Connecting;
    bool reported_ = false;  // whether the current state has been reported
    int fd_ = -1;
    bool connecting_ = false;       // fd_ waits for the connection to complete
    Clock::time_point deadline_{};  // of the attempt in progress
    std::optional<Clock::time_point> retryAt_;
    std::chrono::milliseconds nextDelay_{0};
    std::chrono::system_clock::time_point lostAt_{};
    std::uint64_t bytesRead_ = 0;
    std::vector<std::uint8_t> buffer_;
};

}  // namespace skerrow
