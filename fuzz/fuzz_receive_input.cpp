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

#include "seatalk/framing/receive_handler.h"
#include "serial/replay_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const auto mode = static_cast<std::int16_t>(data[0] | (data[1] << 8));
    const skerrow::LogOptions options{static_cast<std::int16_t>(data[2] % 3),
                                      static_cast<std::int16_t>((data[2] / 3) % 3),
                                      static_cast<std::int16_t>((data[2] / 9) % 3)};
    skerrow::ReceiveHandler handler;
    handler.decodeContext.locale.decimalSeparator = (data[2] & 0x80) ? "," : ".";
    skerrow::ReplayInput input;
    std::size_t appended = 0;
    const auto addText = [&](const std::string& text, const std::string& prefix) {
        appended += text.size() + prefix.size();
    };

    std::size_t pos = 3;
    while (pos < size) {
        const std::uint8_t op = data[pos++];
        skerrow::CommEventRecord event{skerrow::kCommEventReceive, {}};
        switch (op & 0x03) {
            case 0:
                event.kind = skerrow::kCommEventParityError;
                break;
            case 1:
                event.kind = static_cast<std::int16_t>(op);  // some other kind
                break;
            case 2:
                for (int n = op >> 4; n > 0 && pos < size; --n) event.bytes.push_back(data[pos++]);
                break;
            default:
                break;  // a receive event with nothing waiting
        }
        input.Load(std::move(event));
        handler.OnComm(input, mode, options, addText);
        const auto& state = handler.receiveState;
        if (state.ReceivedLength < 0 || state.ReceivedLength > 18 || !handler.InputTrace.empty()) {
            std::abort();
        }
    }
    return 0;
}
