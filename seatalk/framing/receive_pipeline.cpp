#include "seatalk/framing/receive_pipeline.h"

#include <algorithm>
#include <cstring>

#include "seatalk/decode/decode_datagram.h"

namespace skerrow {
namespace {

constexpr std::int16_t kChecked = 1;
constexpr std::int16_t kCleared = 0;
constexpr std::int16_t kEventsPerTraceLine = 16;
constexpr std::size_t kHexColumnWidth = 30;

// The first bytes in hex, each followed by a blank, cut or padded with blanks
// to the column's width.
void WriteHexColumn(std::span<const std::uint8_t> bytes, std::string& out) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out.assign(kHexColumnWidth, ' ');
    std::size_t at = 0;
    for (const std::uint8_t value : bytes) {
        if (at >= kHexColumnWidth) break;
        out[at++] = kDigits[value >> 4];
        if (at < kHexColumnWidth) out[at++] = kDigits[value & 0x0F];
        ++at;  // the blank
    }
}

}  // namespace

ReceivePipeline::ReceivePipeline(PieceSink& sink, TextLocale locale, EventGrouping grouping)
    : sink_(sink), framer_(grouping) {
    decodeContext_.locale = std::move(locale);
    trace_.reserve(256);
    hexColumn_.reserve(kHexColumnWidth);
    reading_.reserve(128);
}

void ReceivePipeline::Feed(std::span<const std::uint8_t> chunk) {
    received_.clear();
    marks_.Feed(chunk, received_);
    framer_.Push(received_, *this);
    framer_.EndOfChunk(*this);
}

void ReceivePipeline::Finish() {
    received_.clear();
    marks_.Finish(received_);
    framer_.Push(received_, *this);
    framer_.Finish(*this);
}

void ReceivePipeline::OnBusEvent(const BusEvent& event) {
    lineReady_ = false;
    if (event.kind == BusEventKind::ParityError) {
        assembler_.NoteParityError();
        sink_.OnParityMark();
    } else {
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
    AppendReading(buffer, decodeContext_, reading_);
    std::copy(bytes.begin(), bytes.end(), lineBytes_.begin());
    lineLength_ = length;
    lineReady_ = true;
}

void ReceivePipeline::ApplyDisplayRules() {
    // Every counted event appends its trace, even an empty one; the hex trace
    // continues the current line.
    if (options_.showInputHex == kChecked) {
        sink_.OnTrace(trace_);
        ++traceEventCount_;
    }
    trace_.clear();

    if (traceEventCount_ >= kEventsPerTraceLine) {
        sink_.OnLineBreak();
        traceEventCount_ = 0;
    }

    if (lineReady_ && options_.showDecoded == kChecked) {
        const std::span<const std::uint8_t> bytes(lineBytes_.data(), lineLength_);
        WriteHexColumn(bytes, hexColumn_);
        sink_.OnDatagramLine({bytes, hexColumn_, reading_, options_.showDatagrams != kCleared});
        if (options_.showInputHex == kChecked) sink_.OnLineBreak();
        traceEventCount_ = 0;
    }
    lineReady_ = false;
}

}  // namespace skerrow
