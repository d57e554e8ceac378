#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "monitor/read_chunk.h"
#include "seatalk/framing/event_framer.h"
#include "seatalk/recording/recording_format.h"

namespace skerrow {

// What a source's read loop waits for before it calls Read again. With
// neither, Read is called again at once.
struct SourceWait {
    // A descriptor that becomes readable; -1 for none.
    int fd = -1;
    // Read at this time even if nothing became readable.
    std::optional<std::chrono::steady_clock::time_point> until;
};

// What the run takes from a source once it is Ready().
struct SourceTraits {
    // How the run cuts what it reads into events: as read (a port) or as the
    // source says (a file replayed a byte per event).
    EventGrouping grouping = EventGrouping::PerRead;
    // A live source is read while its consumer may stall (standard output
    // then queues and drops instead of holding up the reading).
    bool live = false;
    // The end of the source is the end of the stream: an unfinished mark
    // counts as plain bytes then. A port is only closed.
    bool endsStream = true;
    // The chunks' times are the steady clock's (a port, standard input): the
    // run's "now" is the clock's, not the last chunk's.
    bool steadyClock = false;
    // What a recording of this source starts with, and the steady time its
    // chunks' offsets count from.
    RecordingHeader header;
    BusTime origin{};
};

// One way of hearing a bus: a serial device, a recording, standard input,
// the simulated bus (and next: a GPIO pin, a converter over TCP or UDP). A
// source opens, delivers chunks of the marked stream with their arrival
// times, says how it is doing, and ends or fails with one clear message. It
// knows nothing of the pipeline, the log or any window: a read loop (the
// window's event loop, skerrow-log's poll loop) waits as NextWait says, calls
// Read, and hands each chunk to the run. A new kind of source is one class
// implementing this and one entry in the table of source kinds
// (sources/source_kinds.h).
class BusSource {
public:
    enum class Status { Reading, Ended, Failed };
    // Takes one chunk; false when the run must stop (its output failed).
    using Deliver = std::function<bool(const ReadChunk& chunk)>;

    virtual ~BusSource() = default;

    // Opens the source; false with Message() set.
    virtual bool Open() = 0;
    // Whether Traits() is known: a file knows whether it is timed only after
    // its first bytes. Read delivers no chunk before.
    virtual bool Ready() const { return true; }
    virtual SourceTraits Traits() const = 0;
    virtual SourceWait NextWait() const = 0;
    // Reads what is there and hands each chunk to `deliver`, stopping at
    // once when it returns false. Reading, Ended (the whole source was
    // read), or Failed with Message() saying why in one line.
    virtual Status Read(const Deliver& deliver) = 0;
    // How the source is doing, for a health panel: the adapter's driver and
    // what it reports, a connection's state. Empty when there is nothing to say.
    virtual std::string Health() const { return {}; }
    // Something the user should know once the source is open (another
    // program reading the same device); empty when there is nothing.
    virtual std::string Warning() const { return {}; }
    // Releases what Open took; harmless when closed.
    virtual void Close() {}

    // What the user should hear of while the source runs (a connection made
    // or lost), each change once; the read loop takes them after each Read.
    std::vector<std::string> TakeNotices() { return std::exchange(notices_, {}); }

    // Why Open or Read failed, in one line; after Ended, a note on how the
    // source ended when there is one (a recording cut short).
    const std::string& Message() const { return message_; }
    // A failure that is the user's doing (a wrong option for this source):
    // skerrow-log ends with a usage error.
    bool UsageError() const { return usageError_; }

protected:
    Status Fail(std::string message, bool usage = false) {
        message_ = std::move(message);
        usageError_ = usage;
        return Status::Failed;
    }

    void Note(std::string message) { message_ = std::move(message); }
    void Announce(std::string message) { notices_.push_back(std::move(message)); }

private:
    std::string message_;
    bool usageError_ = false;
    std::vector<std::string> notices_;
};

}  // namespace skerrow
