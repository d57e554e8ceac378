/*
 * Lets one producer feed several consumers through a single PieceSink. The list is filled once, at
 * construction, and each override passes its arguments on unchanged, so one sink is done with a
 * piece before the next sees it.
 */
#pragma once

#include <initializer_list>
#include <vector>

#include "seatalk/framing/log_pieces.h"

namespace skerrow {

// Hands every piece to each of several sinks, in the order given; a null
// sink (one the run does without) is left out.
class FanOutSink final : public PieceSink {
public:
    FanOutSink(std::initializer_list<PieceSink*> sinks) {
        for (PieceSink* sink : sinks) {
            // Given {a, null, b}, the list becomes a, b, and the loops below need no null check.
            if (sink) sinks_.push_back(sink);
        }
    }

    void OnTrace(std::string_view entries) override {
        for (PieceSink* sink : sinks_) sink->OnTrace(entries);
    }
    void OnLineBreak() override {
        for (PieceSink* sink : sinks_) sink->OnLineBreak();
    }
    void OnDatagramLine(const DatagramLine& line) override {
        for (PieceSink* sink : sinks_) sink->OnDatagramLine(line);
    }
    // The base version does nothing, so without this override the sinks would never hear of the
    // call.
    void OnDatagram(std::span<const std::uint8_t> bytes) override {
        for (PieceSink* sink : sinks_) sink->OnDatagram(bytes);
    }
    void OnBytesReceived(std::size_t count) override {
        for (PieceSink* sink : sinks_) sink->OnBytesReceived(count);
    }
    void OnParityMark() override {
        for (PieceSink* sink : sinks_) sink->OnParityMark();
    }
    void OnDatagramCut() override {
        for (PieceSink* sink : sinks_) sink->OnDatagramCut();
    }
    void OnStrayByte() override {
        for (PieceSink* sink : sinks_) sink->OnStrayByte();
    }

private:
    // Borrowed pointers: the sinks must outlive their use here.
    std::vector<PieceSink*> sinks_;
};

}  // namespace skerrow
