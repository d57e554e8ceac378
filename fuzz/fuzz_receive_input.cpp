// Arbitrary event sequences through the assembler, the decoders and the
// display rules, in any mode and with any check-box values.
//
// Input: two bytes of mode (any 16-bit value), one byte of check-box values,
// then operations: an op byte whose low bit chooses a parity-error event or a
// receive event with up to 15 bytes taken from the input (possibly none).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "seatalk/framing/log_text_writer.h"
#include "seatalk/framing/receive_pipeline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const auto mode = static_cast<std::int16_t>(data[0] | (data[1] << 8));
    const skerrow::LogOptions options{static_cast<std::int16_t>(data[2] % 3),
                                      static_cast<std::int16_t>((data[2] / 3) % 3),
                                      static_cast<std::int16_t>((data[2] / 9) % 3)};
    skerrow::TextLocale locale;
    locale.decimalSeparator = (data[2] & 0x80) ? "," : ".";
    skerrow::LogTextWriter writer;
    skerrow::ReceivePipeline pipeline(writer, locale);
    pipeline.SetMode(mode);
    pipeline.SetLogOptions(options);

    std::size_t pos = 3;
    while (pos < size) {
        const std::uint8_t op = data[pos++];
        if ((op & 0x01) == 0) {
            pipeline.Deliver({skerrow::BusEventKind::ParityError, {}});
        } else {
            const std::size_t n = std::min<std::size_t>(op >> 4, size - pos);
            pipeline.Deliver({skerrow::BusEventKind::Received, {data + pos, n}});
            pos += n;
        }
        const auto& state = pipeline.AssemblerState();
        if (state.ReceivedLength < 0 || state.ReceivedLength > 18) std::abort();
        if (pipeline.TraceEventCount() < 0 || pipeline.TraceEventCount() >= 16) std::abort();
        writer.Text().clear();
    }
    return 0;
}
