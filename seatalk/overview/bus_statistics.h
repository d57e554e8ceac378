#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "seatalk/dictionary/datagram_dictionary.h"
#include "seatalk/framing/log_pieces.h"
#include "seatalk/overview/bus_time.h"
#include "seatalk/overview/rate_window.h"

namespace skerrow {

// Characters per second that fill a 4800 baud line: start bit, eight data
// bits, the parity (command) bit and a stop bit make eleven bits a character.
inline constexpr double kFullBusCharsPerSecond = 4800.0 / 11.0;

// One command byte's row of the overview.
struct CommandRow {
    std::uint8_t command = 0;
    std::string_view name;
    std::uint64_t count = 0;
    double ratePerSecond = 0;
    double ageSeconds = 0;  // since the last one
    // The dictionary's limit, or kNeverStale; age / limit (0 when never stale),
    // so that a view can fade the row before it turns stale.
    double staleAfterSeconds = kNeverStale;
    double staleness = 0;
    bool stale = false;
    std::vector<std::uint8_t> lastBytes;
    // Per byte of lastBytes: different from the one before it of this command
    // byte (all of them when the length changed; none for the first one).
    std::vector<bool> changed;
    DatagramDecode lastDecode;
};

struct BusHealth {
    double charsPerSecond = 0;
    double datagramsPerSecond = 0;
    double loadPercent = 0;  // of 4800 baud
    std::uint64_t bytes = 0;
    std::uint64_t datagrams = 0;
    std::uint64_t cutShort = 0;
    std::uint64_t strayBytes = 0;
    std::uint64_t parityMarks = 0;
    std::map<std::string, std::uint64_t> damagedByReason;
    std::string adapterVerdict;
};

// Listens to the receive pipeline and keeps what the overview shows. Time is
// not read here: SetNow gives the time of what is fed next, and the queries
// take the time to measure ages and rates against.
class BusStatistics final : public PieceSink {
public:
    void SetNow(BusTime now) { now_ = now; }
    // For a capture without times: the time of each event is the wire time of
    // the characters so far (see WireTime), and SetNow is not needed.
    void UseWireClock() { wireClock_ = true; }
    // The time of the last thing fed.
    BusTime Now() const { return now_; }

    // Counts afresh from `start`: another port opened, a recording played or
    // moved to another place. Nothing seen before counts any more, and a rate
    // has a whole window to count over only once kWindow has passed.
    void Restart(BusTime start);
    // Listening ended at `at`: from now on ages and rates are those of that
    // moment, so that nothing grows old while nothing is listened to.
    void Freeze(BusTime at) { frozenAt_ = at; }
    bool Frozen() const { return frozenAt_.has_value(); }
    BusTime Started() const { return started_; }
    // How many restarts so far: a view that shows rows drops them on a new one.
    std::uint64_t Restarts() const { return restarts_; }
    // A rate over the whole window: the window has passed since the start.
    bool RatesSettled(BusTime now) const {
        return MeasuredAt(now) - started_ >= RateWindow::kWindow;
    }

    void OnTrace(std::string_view) override {}
    void OnLineBreak() override {}
    void OnDatagramLine(const DatagramLine&) override {}
    void OnDatagram(std::span<const std::uint8_t> bytes) override;
    void OnBytesReceived(std::size_t count) override;
    void OnParityMark() override { ++parityMarks_; }
    void OnDatagramCut() override { ++cutShort_; }
    void OnStrayByte() override { ++strayBytes_; }

    // Every command byte seen, in command byte order.
    std::vector<CommandRow> Commands(BusTime now);
    BusHealth Health(BusTime now);
    std::uint64_t TotalDatagrams() const { return datagrams_; }
    std::uint64_t BytesReceived() const { return bytes_; }

private:
    BusTime MeasuredAt(BusTime now) const { return frozenAt_.value_or(now); }

    struct Seen {
        std::uint64_t count = 0;
        BusTime last{};
        std::vector<std::uint8_t> bytes;
        std::vector<bool> changed;
        DatagramDecode decode;
        RateWindow rate;
    };

    BusTime now_{};
    BusTime started_{};
    std::optional<BusTime> frozenAt_;
    std::uint64_t restarts_ = 0;
    bool wireClock_ = false;
    std::map<std::uint8_t, Seen> commands_;
    RateWindow charRate_;
    RateWindow datagramRate_;
    std::uint64_t bytes_ = 0;
    std::uint64_t datagrams_ = 0;
    std::uint64_t cutShort_ = 0;
    std::uint64_t strayBytes_ = 0;
    std::uint64_t parityMarks_ = 0;
    std::map<std::string, std::uint64_t> damaged_;
};

// "command bits seen", or why none were: the adapter verdict.
std::string AdapterVerdict(std::uint64_t parityMarks, std::uint64_t bytes);

}  // namespace skerrow
