// Arbitrary bytes as a marked stream from the port, read in arbitrary chunks,
// grouped into events every way and run through the receive pipeline.
//
// Input: one byte n (low four bits), then n bytes of chunk sizes (0..63, used
// in turn), then the stream itself.
//
// Invariants: decoding in chunks gives what decoding at once gives; the events
// carry every decoded byte exactly once and in order; a flagged byte always
// opens its receive event right after a parity-error event; writing the decoded
// bytes as a marked stream again decodes to the same bytes (and gives back the
// stream itself when it was well formed); the pipeline traces every byte once
// and marks exactly the flagged ones as starts, however the stream is chunked.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "seatalk/framing/event_framer.h"
#include "seatalk/framing/marked_stream.h"
#include "seatalk/framing/receive_pipeline.h"
#include "well_formed_marks.h"

namespace {

using skerrow::BusEventKind;
using skerrow::EventGrouping;
using skerrow::ReceivedByte;

void Require(bool condition) {
    if (!condition) std::abort();
}

std::vector<std::uint8_t> Encode(const std::vector<ReceivedByte>& bytes) {
    std::vector<std::uint8_t> stream;
    for (const ReceivedByte& b : bytes) {
        if (b.parityError) {
            stream.insert(stream.end(), {0xFF, 0x00, b.value});
        } else if (b.value == 0xFF) {
            stream.insert(stream.end(), {0xFF, 0xFF});
        } else {
            stream.push_back(b.value);
        }
    }
    return stream;
}

struct Event {
    BusEventKind kind;
    std::vector<std::uint8_t> bytes;
};

class EventLog : public skerrow::EventFramer::Handler {
public:
    void OnBusEvent(const skerrow::BusEvent& event) override {
        events.push_back({event.kind, {event.bytes.begin(), event.bytes.end()}});
    }
    std::vector<Event> events;
};

void CheckEvents(const std::vector<ReceivedByte>& decoded, EventGrouping grouping) {
    EventLog log;
    skerrow::EventFramer framer(grouping);
    framer.Push(decoded, log);
    framer.Finish(log);
    std::size_t next = 0;  // index into decoded
    bool afterParity = false;
    bool afterReceive = false;
    for (const Event& event : log.events) {
        if (event.kind == BusEventKind::ParityError) {
            Require(event.bytes.empty() && !afterParity);
            afterParity = true;
            afterReceive = false;
            continue;
        }
        Require(!event.bytes.empty());
        if (grouping == EventGrouping::Byte) Require(event.bytes.size() == 1);
        // Two burst receive events in a row would mean a run was cut for nothing.
        if (grouping == EventGrouping::Burst) Require(!afterReceive);
        for (std::size_t i = 0; i < event.bytes.size(); ++i, ++next) {
            Require(next < decoded.size());
            Require(event.bytes[i] == decoded[next].value);
            Require(decoded[next].parityError == (i == 0 && afterParity));
        }
        afterParity = false;
        afterReceive = true;
    }
    Require(!afterParity && next == decoded.size());
}

// Collects the trace alone.
class TraceSink : public skerrow::PieceSink {
public:
    void OnTrace(std::string_view entries) override { trace += entries; }
    void OnLineBreak() override {}
    void OnDatagramLine(const skerrow::DatagramLine&) override {}
    std::string trace;
};

// Simulation mode, everything shown: every byte gets one trace entry of two
// hex digits and a marker, "f" exactly for the flagged ones.
void CheckTrace(const std::vector<ReceivedByte>& decoded, std::span<const std::uint8_t> stream,
                std::span<const std::uint8_t> sizes, EventGrouping grouping) {
    TraceSink sink;
    skerrow::ReceivePipeline pipeline(sink, skerrow::TextLocale{}, grouping);
    std::size_t pos = 0;
    for (std::size_t turn = 0; pos < stream.size(); ++turn) {
        const std::size_t wanted = sizes.empty()
                                       ? stream.size()
                                       : std::max<std::size_t>(1, sizes[turn % sizes.size()] % 64);
        const std::size_t n = std::min(wanted, stream.size() - pos);
        pipeline.Feed(stream.subspan(pos, n));
        pos += n;
    }
    pipeline.Finish();
    const std::string& trace = sink.trace;
    Require(trace.size() == decoded.size() * 3);
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        static const char kHex[] = "0123456789ABCDEF";
        Require(trace[3 * i] == kHex[decoded[i].value >> 4]);
        Require(trace[3 * i + 1] == kHex[decoded[i].value & 0x0F]);
        Require((trace[3 * i + 2] == 'f') == decoded[i].parityError);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t sizeCount = data[0] & 0x0F;
    if (size < 1 + sizeCount) return 0;
    const std::span<const std::uint8_t> sizes(data + 1, sizeCount);
    const std::span<const std::uint8_t> stream(data + 1 + sizeCount, size - 1 - sizeCount);

    const std::vector<ReceivedByte> whole = skerrow::DecodeMarkedStream(stream);

    skerrow::MarkedStreamDecoder decoder;
    std::vector<ReceivedByte> chunked;
    std::size_t pos = 0;
    for (std::size_t turn = 0; pos < stream.size(); ++turn) {
        const std::size_t wanted = sizes.empty() ? stream.size() : sizes[turn % sizes.size()] % 64;
        const std::size_t n = std::min(wanted, stream.size() - pos);
        decoder.Feed(stream.subspan(pos, n), chunked);
        pos += n;
        if (turn > stream.size() + 1 && n == 0) {  // only empty chunks: take the rest
            decoder.Feed(stream.subspan(pos), chunked);
            pos = stream.size();
        }
    }
    const bool endsInsideMark = decoder.InsideMark();
    decoder.Finish(chunked);
    Require(chunked == whole);
    Require(!decoder.InsideMark());

    const bool wellFormed = WellFormedMarks(stream);
    if (wellFormed) Require(!endsInsideMark);
    const std::vector<std::uint8_t> again = Encode(whole);
    Require(skerrow::DecodeMarkedStream(again) == whole);
    if (wellFormed) Require(std::equal(again.begin(), again.end(), stream.begin(), stream.end()));

    for (const EventGrouping grouping :
         {EventGrouping::Byte, EventGrouping::Burst, EventGrouping::PerRead}) {
        CheckEvents(whole, grouping);
        CheckTrace(whole, stream, sizes, grouping);
    }
    return 0;
}
