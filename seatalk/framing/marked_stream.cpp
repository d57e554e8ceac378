#include "seatalk/framing/marked_stream.h"

namespace skerrow {
namespace {

constexpr std::uint8_t kMark = 0xFF;

}  // namespace

void MarkedStreamDecoder::Feed(std::span<const std::uint8_t> chunk,
                               std::vector<ReceivedByte>& out) {
    // A chunk gives at most one byte more than it holds (an FF held back from
    // the chunk before, then not a mark), so the room is made once and the
    // loop writes without checking it.
    const std::size_t start = out.size();
    out.resize(start + chunk.size() + 1);
    ReceivedByte* at = out.data() + start;
    for (const std::uint8_t value : chunk) {
        switch (state_) {
            case State::kPlain:
                if (value == kMark) {
                    state_ = State::kAfterFF;
                } else {
                    *at++ = {value, false};
                }
                break;
            case State::kAfterFF:
                if (value == kMark) {
                    *at++ = {kMark, false};
                    state_ = State::kPlain;
                } else if (value == 0x00) {
                    state_ = State::kAfterFF00;
                } else {
                    // Not a mark: the FF was a plain byte, and so is this one.
                    *at++ = {kMark, false};
                    *at++ = {value, false};
                    state_ = State::kPlain;
                }
                break;
            case State::kAfterFF00:
                *at++ = {value, true};
                state_ = State::kPlain;
                break;
        }
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
}

void MarkedStreamDecoder::Finish(std::vector<ReceivedByte>& out) {
    if (state_ == State::kAfterFF || state_ == State::kAfterFF00) out.push_back({kMark, false});
    if (state_ == State::kAfterFF00) out.push_back({0x00, false});
    state_ = State::kPlain;
}

std::vector<ReceivedByte> DecodeMarkedStream(std::span<const std::uint8_t> stream) {
    MarkedStreamDecoder decoder;
    std::vector<ReceivedByte> out;
    decoder.Feed(stream, out);
    decoder.Finish(out);
    return out;
}

}  // namespace skerrow
