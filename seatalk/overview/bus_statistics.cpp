/*
 * Turns receive events into counters, rates and one record per command byte, from which the
 * queries build their snapshots. Events are stamped with now_, which moves by SetNow or, on the
 * wire clock, when bytes are reported; there, bytes must be reported before the datagram they
 * complete. Freezing replaces only the time the queries measure against, so events fed afterwards
 * still count.
 */
#include "seatalk/overview/bus_statistics.h"

#include <algorithm>

namespace skerrow {

void BusStatistics::OnBytesReceived(std::size_t count) {
    bytes_ += count;
    if (wireClock_) now_ = WireTime(bytes_);
    charRate_.Add(now_, count);
}

void BusStatistics::OnDatagram(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    ++datagrams_;
    datagramRate_.Add(now_);
    Seen& seen = commands_[bytes.front()];
    bool repeated = false;
    // A count of zero marks a record the map lookup has just created, so there is nothing to
    // compare with.
    if (seen.count == 0) {
        seen.changed.assign(bytes.size(), false);
    } else if (seen.bytes.size() != bytes.size()) {
        seen.changed.assign(bytes.size(), true);
    } else {
        repeated = true;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            seen.changed[i] = seen.bytes[i] != bytes[i];
            repeated = repeated && !seen.changed[i];
        }
    }
    ++seen.count;
    seen.last = now_;
    seen.rate.Add(now_);
    // Most senders repeat themselves; the decode depends on the bytes alone,
    // and describing every datagram was most of what the statistics cost.
    if (!repeated) {
        seen.bytes.assign(bytes.begin(), bytes.end());
        seen.decode = DescribeDatagram(bytes);
    }
    // Counts repeats too: the kept decode still carries the reason for an identical damaged
    // datagram.
    if (seen.decode.damaged) ++damaged_[*seen.decode.damaged];
}

void BusStatistics::Restart(BusTime start) {
    // The reset below clears every member, so what must outlive it is saved first; frozenAt_
    // isn't, so a restart also ends a freeze.
    const bool wireClock = wireClock_;
    const std::uint64_t restarts = restarts_ + 1;
    *this = BusStatistics();
    wireClock_ = wireClock;
    restarts_ = restarts;
    now_ = start;
    started_ = start;
}

std::vector<CommandRow> BusStatistics::Commands(BusTime now) {
    now = MeasuredAt(now);
    std::vector<CommandRow> rows;
    rows.reserve(commands_.size());
    for (auto& [command, seen] : commands_) {
        CommandRow row;
        row.command = command;
        const DictionaryEntry* entry = FindDictionaryEntry(command);
        row.name = entry ? entry->name : std::string_view("unknown");
        row.count = seen.count;
        row.ratePerSecond = seen.rate.PerSecond(now);
        // A time earlier than the last datagram, as after freezing at an earlier moment, gives age
        // 0, not a negative one.
        row.ageSeconds = std::max(0.0, Seconds(now - seen.last));
        row.staleAfterSeconds = entry ? entry->staleAfterSeconds : kNeverStale;
        if (row.staleAfterSeconds > 0) {
            // With a limit of 10, age 5 gives 0.5; age 10 gives 1 yet isn't stale.
            row.staleness = row.ageSeconds / row.staleAfterSeconds;
            row.stale = row.ageSeconds > row.staleAfterSeconds;
        }
        row.lastBytes = seen.bytes;
        row.changed = seen.changed;
        row.lastDecode = seen.decode;
        rows.push_back(std::move(row));
    }
    return rows;
}

BusHealth BusStatistics::Health(BusTime now) {
    now = MeasuredAt(now);
    BusHealth health;
    health.charsPerSecond = charRate_.PerSecond(now);
    health.datagramsPerSecond = datagramRate_.PerSecond(now);
    health.loadPercent = 100.0 * health.charsPerSecond / kFullBusCharsPerSecond;
    health.bytes = bytes_;
    health.datagrams = datagrams_;
    health.cutShort = cutShort_;
    health.strayBytes = strayBytes_;
    health.parityMarks = parityMarks_;
    health.damagedByReason = damaged_;
    health.adapterVerdict = AdapterVerdict(parityMarks_, bytes_);
    return health;
}

std::string AdapterVerdict(std::uint64_t parityMarks, std::uint64_t bytes) {
    // One mark is enough to decide, whatever the byte count.
    if (parityMarks > 0) return "command bits seen";
    if (bytes == 0) return "no bytes received yet";
    return "no command bits seen after " + std::to_string(bytes) +
           " bytes: this adapter or driver may not report parity errors";
}

}  // namespace skerrow
