#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace skerrow {

// Values of the three display check boxes: 0 cleared, 1 checked, 2 grayed.
struct LogOptions {
    std::int16_t showInputHex = 1;   // "Show all input in Hex"
    std::int16_t showDecoded = 1;    // "Show decoded info"
    std::int16_t showDatagrams = 1;  // "Show recognised datagrams"
};

// A datagram's line in the log: on a new line, the hex column (its bytes, cut
// or padded to 30 characters) and "m:" when datagrams are shown, then the
// reading (empty for a command byte without a decoder).
struct DatagramLine {
    std::span<const std::uint8_t> bytes;
    std::string_view hexColumn;
    std::string_view reading;
    bool hexColumnShown = true;
};

// What the receive pipeline hands on, in order. The views are only valid
// during the call. Rendering every piece as the log's text gives exactly the
// log; other consumers may take only what they need.
class PieceSink {
public:
    // The trace entries of one or more events; they continue the current line
    // (an entry marked "P" brings its own line break). Entries are handed on
    // in order, before the line break or datagram line that follows them and
    // before the pipeline returns; OnDatagram and the irregularities below are
    // not ordered against them.
    virtual void OnTrace(std::string_view entries) = 0;
    // A line break of its own.
    virtual void OnLineBreak() = 0;
    virtual void OnDatagramLine(const DatagramLine& line) = 0;
    // Every datagram completed, shown in the log or not (an event that
    // completes two shows only the second), with its bytes.
    virtual void OnDatagram(std::span<const std::uint8_t> /*bytes*/) {}

    // The bus's irregularities, for statistics; none of them changes the log.
    // A receive event's bytes, before they are assembled.
    virtual void OnBytesReceived(std::size_t /*count*/) {}
    // A parity-error mark: the next byte carried the command bit.
    virtual void OnParityMark() {}
    // A datagram in progress was cut short by a new start (a collision, or a
    // lost byte).
    virtual void OnDatagramCut() {}
    // A byte that belongs to no datagram: it came while none was in progress.
    virtual void OnStrayByte() {}

protected:
    ~PieceSink() = default;
};

}  // namespace skerrow
