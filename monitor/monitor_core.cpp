#include "monitor/monitor_core.h"

#include <algorithm>
#include <initializer_list>

namespace skerrow {
namespace {

std::uint64_t MicrosSince(BusTime start, BusTime at) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::microseconds>(at - start).count()));
}

// The one sink of a run that has only one: the pipeline then hands it its
// pieces without a fan-out's loop and second virtual call (a replay of the
// log alone pays for every call per byte).
PieceSink* OnlySink(std::initializer_list<PieceSink*> sinks) {
    PieceSink* only = nullptr;
    for (PieceSink* sink : sinks) {
        if (!sink) continue;
        if (only) return nullptr;
        only = sink;
    }
    return only;
}

}  // namespace

MonitorCore::MonitorCore(const MonitorSetup& setup, TextLocale locale)
    : setup_(setup),
      log_(setup.lineFeedOnly),
      fanOut_{setup.log ? &log_ : nullptr, setup.statistics ? &statistics_ : nullptr,
              setup.lineOutputs ? &lines_ : nullptr, setup.extraSink},
      locale_(std::move(locale)) {
    PieceSink* only =
        OnlySink({setup.log ? &log_ : nullptr, setup.statistics ? &statistics_ : nullptr,
                  setup.lineOutputs ? &lines_ : nullptr, setup.extraSink});
    pieces_ = only ? only : &fanOut_;
    pipeline_.emplace(*pieces_, locale_, setup.grouping);
    // The readings are the log's alone: without the log none is made.
    pipeline_->SetReadingsWanted(setup.log);
    if (setup.lastLines) lastLines_.Follow(log_);
}

void MonitorCore::SetGrouping(EventGrouping grouping) {
    bytesBefore_ += pipeline_->BytesReceived();
    pipeline_.emplace(*pieces_, locale_, grouping);
    pipeline_->SetReadingsWanted(setup_.log);
    pipeline_->SetMode(mode_);
    pipeline_->SetLogOptions(logOptions_);
}

void MonitorCore::StartRecording(ChunkRecorder& recorder, BusTime start) {
    recorder_ = &recorder;
    recordStart_ = start;
}

bool MonitorCore::ChunkRead(const ReadChunk& chunk) {
    if (!chunk.at && !wireClock_) UseWireClock();
    const BusTime at = chunk.at ? *chunk.at : WireTime(BytesReceived());
    if (recorder_ && !Record(chunk, at)) return false;
    now_ = at;
    statistics_.SetNow(at);
    lines_.SetTime(chunk.wall);
    pipeline_->Feed(chunk.bytes);
    return true;
}

// A chunk that stands for a port reading each character as it arrives is
// kept a character a chunk (FF 00 X, a byte with its mark, and FF FF, one
// FF, are one character each), so that its replay, grouped as read, gives
// the same log.
bool MonitorCore::Record(const ReadChunk& chunk, BusTime at) {
    if (!chunk.characterOffset) return recorder_->Write(MicrosSince(recordStart_, at), chunk.bytes);
    const auto marked = chunk.bytes;
    std::size_t character = 0;
    for (std::size_t from = 0; from < marked.size(); ++character) {
        std::size_t length = 1;
        if (marked[from] == 0xFF) {
            length = from + 1 < marked.size() && marked[from + 1] == 0x00 ? 3 : 2;
        }
        length = std::min(length, marked.size() - from);
        if (!recorder_->Write(MicrosSince(recordStart_, at + chunk.characterOffset(character)),
                              marked.subspan(from, length))) {
            return false;
        }
        from += length;
    }
    return true;
}

}  // namespace skerrow
