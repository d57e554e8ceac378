#include "seatalk/framing/receive_pipeline.h"

#include <algorithm>
#include <cstring>

#include "seatalk/decode/decode_datagram.h"

namespace skerrow {
namespace {

constexpr std::int16_t kChecked = 1;
constexpr std::int16_t kCleared = 0;
constexpr std::int16_t kEventsPerTraceLine = 16;

// The first bytes in hex, each followed by a blank, cut or padded with blanks
// to the column's width.
std::string_view WriteHexColumn(std::span<const std::uint8_t> bytes,
                                std::array<char, kHexColumnWidth>& out) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.fill(' ');
    std::size_t at = 0;
    for (const std::uint8_t value : bytes) {
        if (at >= kHexColumnWidth) break;
        out[at++] = kDigits[value >> 4];
        if (at < kHexColumnWidth) out[at++] = kDigits[value & 0x0F];
        ++at;  // the blank
    }
    return {out.data(), out.size()};
}

}  // namespace

ReceivePipeline::ReceivePipeline(PieceSink& sink, TextLocale locale, EventGrouping grouping)
    : sink_(sink), framer_(grouping) {
    decodeContext_.locale = std::move(locale);
    reading_.reserve(128);
}

void ReceivePipeline::Feed(std::span<const std::uint8_t> chunk) {
    received_.clear();
    marks_.Feed(chunk, received_);
    framer_.Push(received_, *this);
    framer_.EndOfChunk(*this);
    HandOnTrace();
}

void ReceivePipeline::Finish() {
    received_.clear();
    marks_.Finish(received_);
    framer_.Push(received_, *this);
    framer_.Finish(*this);
    HandOnTrace();
}

void ReceivePipeline::Deliver(const BusEvent& event) {
    OnBusEvent(event);
    HandOnTrace();
}

void ReceivePipeline::HandOnTrace() {
    if (trace_.Empty()) return;
    sink_.OnTrace(trace_.View());
    trace_.Clear();
}

void ReceivePipeline::OnBusEvent(const BusEvent& event) {
    if (event.kind == BusEventKind::ParityError) {
        assembler_.NoteParityError();
        sink_.OnParityMark();
    } else {
        // Counted per event: statistics on the wire clock take the time from
        // the count.
        bytesReceived_ += event.bytes.size();
        if (!event.bytes.empty()) sink_.OnBytesReceived(event.bytes.size());
        assembler_.Receive(
            event.bytes, mode_, trace_,
            [this](const DatagramBytes& buffer, std::size_t length) { Complete(buffer, length); },
            [this](AssemblyNote note) {
                if (note == AssemblyNote::DatagramCut)
                    sink_.OnDatagramCut();
                else
                    sink_.OnStrayByte();
            });
    }
    ApplyDisplayRules();
}

void ReceivePipeline::Complete(const DatagramBytes& buffer, std::size_t length) {
    const std::span<const std::uint8_t> bytes(buffer.data(), length);
    sink_.OnDatagram(bytes);
    // Every completed datagram is decoded, shown or not: a reading may depend
    // on what came before (the date and time).
    reading_.clear();
    if (readingsWanted_) AppendReading(buffer, decodeContext_, reading_);
    std::copy(bytes.begin(), bytes.end(), lineBytes_.begin());
    lineLength_ = length;
    lineReady_ = true;
}

void ReceivePipeline::ApplyDisplayRules() {
    // Every counted event appends its trace, even an empty one; the hex trace
    // continues the current line. Options change only between calls from
    // outside, so a trace that is not shown holds this event's entries alone.
    if (options_.showInputHex == kChecked) {
        ++traceEventCount_;
    } else {
        trace_.Clear();
    }
    // Most events end here: the rest is once a line.
    if (traceEventCount_ >= kEventsPerTraceLine || lineReady_) EndLines();
}

void ReceivePipeline::EndLines() {
    if (traceEventCount_ >= kEventsPerTraceLine) {
        HandOnTrace();
        sink_.OnLineBreak();
        traceEventCount_ = 0;
    }

    if (lineReady_ && options_.showDecoded == kChecked) {
        HandOnTrace();
        const std::span<const std::uint8_t> bytes(lineBytes_.data(), lineLength_);
        const std::string_view hexColumn = WriteHexColumn(bytes, hexColumn_);
        sink_.OnDatagramLine({bytes, hexColumn, reading_, options_.showDatagrams != kCleared});
        if (options_.showInputHex == kChecked) sink_.OnLineBreak();
        traceEventCount_ = 0;
    }
    lineReady_ = false;
}

}  // namespace skerrow
