// Arbitrary event sequences through the assembler, the decoders and the
// display rules, in any mode and with any check-box values.
//
// Input: two bytes of mode (any 16-bit value), one byte of check-box values,
// then operations: an op byte whose low two bits choose a parity-error event,
// another kind of event, a receive event with up to 15 waiting bytes taken from
// the input, or a receive event with nothing waiting.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>

#include "seatalk/framing/receive_handler.h"

namespace {

class ScriptedInput : public skerrow::CommInput {
public:
    std::int16_t CommEvent() const override { return event; }
    std::vector<std::uint8_t> Input() override {
        if (waiting.empty()) return {};
        const std::uint8_t value = waiting.front();
        waiting.pop_front();
        return {value};
    }
    std::int16_t InBufferCount() const override {
        return static_cast<std::int16_t>(waiting.size());
    }
    std::int16_t event = 0;
    std::deque<std::uint8_t> waiting;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const auto mode = static_cast<std::int16_t>(data[0] | (data[1] << 8));
    const skerrow::LogOptions options{static_cast<std::int16_t>(data[2] % 3),
                                      static_cast<std::int16_t>((data[2] / 3) % 3),
                                      static_cast<std::int16_t>((data[2] / 9) % 3)};
    skerrow::ReceiveHandler handler;
    handler.decodeContext.locale.decimalSeparator = (data[2] & 0x80) ? "," : ".";
    ScriptedInput input;
    std::size_t appended = 0;
    const auto addText = [&](const std::string& text, const std::string& prefix) {
        appended += text.size() + prefix.size();
    };

    std::size_t pos = 3;
    while (pos < size) {
        const std::uint8_t op = data[pos++];
        input.waiting.clear();
        switch (op & 0x03) {
            case 0:
                input.event = skerrow::kCommEventParityError;
                break;
            case 1:
                input.event = static_cast<std::int16_t>(op);  // some other kind
                break;
            case 2: {
                input.event = skerrow::kCommEventReceive;
                for (int n = op >> 4; n > 0 && pos < size; --n) input.waiting.push_back(data[pos++]);
                break;
            }
            default:
                input.event = skerrow::kCommEventReceive;
                break;
        }
        handler.OnComm(input, mode, options, addText);
        const auto& state = handler.receiveState;
        if (state.ReceivedLength < 0 || state.ReceivedLength > 18 || !handler.InputTrace.empty()) {
            std::abort();
        }
    }
    return 0;
}
