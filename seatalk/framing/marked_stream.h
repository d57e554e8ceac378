#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace skerrow {

// One byte as the line delivered it: its value, and whether it arrived with a
// parity error (on SeaTalk under space parity: its command bit was set; a
// framing error looks the same).
struct ReceivedByte {
    std::uint8_t value = 0;
    bool parityError = false;
    bool operator==(const ReceivedByte&) const = default;
};

// Decodes what read() yields from a port set to INPCK|PARMRK without ISTRIP:
//
//   FF 00 X   byte X, received with a parity error
//   FF FF     data byte FF
//   X         any other byte is itself
//
// A mark may be split across reads, so the decoder keeps its state between
// calls. The kernel never sends FF followed by any other byte; should it come,
// the FF counts as a plain byte and decoding goes on with the next one.
class MarkedStreamDecoder {
public:
    // Decodes one chunk and appends the complete bytes to `out`.
    void Feed(std::span<const std::uint8_t> chunk, std::vector<ReceivedByte>& out);
    // End of the stream: an unfinished mark is given back as the plain bytes
    // it held (FF, or FF 00).
    void Finish(std::vector<ReceivedByte>& out);
    // Forgets an unfinished mark (a freshly opened port starts clean).
    void Reset() { state_ = State::kPlain; }
    // True while a mark has begun but not ended.
    bool InsideMark() const { return state_ != State::kPlain; }

private:
    enum class State { kPlain, kAfterFF, kAfterFF00 };
    State state_ = State::kPlain;
};

// Decodes one whole stream at once (Feed, then Finish).
std::vector<ReceivedByte> DecodeMarkedStream(std::span<const std::uint8_t> stream);

}  // namespace skerrow
