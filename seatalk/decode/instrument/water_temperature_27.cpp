#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// Water temperature, 27 01 XX XX:
//   byte 2, 3   (temperature in tenths of a degree Celsius) + 100, little-endian
//               (byte 3 high); the offset lets the datagram carry down to -10 C
void DecodeWaterTemperature27(const DatagramBytes& buffer, DecodeContext& context,
                              std::string& out) {
    const double offsetTenths = buffer[3] * 256.0 + buffer[2];
    const auto celsius = static_cast<float>((offsetTenths - 100.0) / 10.0);
    out += "MTW 27: ";
    AppendSingleText(out, celsius, context.locale.decimalSeparator);
    out += " deg Celsius";
}

}  // namespace skerrow
