#include "seatalk/decode/decoders.h"
#include "seatalk/decode/number_text.h"

namespace skerrow {

// 85 X6 XX VU ZW ZZ YF 00 yf  navigation to waypoint:
//   XTE = (XX x 256 + X) / 100, positive when ZW & 0x40 is set, else negative;
//   BTW = (W x 16 + V) / 2 + (VU & 0x3) x 90 degrees;
//   DTW = (ZZ x 16 + Z) / 100 when YF & 0x10 is set, else / 10.
// Bit 6 of byte 4 is both the sign of XTE and a bit of DTW.
void DecodeNavigationToWaypoint85(const DatagramBytes& buffer, DecodeContext& context,
                                  std::string& out) {
    const std::string_view decimalSeparator = context.locale.decimalSeparator;

    // XX of 128 and more is taken at its plain value: no 16-bit wrap.
    const double xteSign = (buffer[4] & 0x40) == 0x40 ? 1.0 : -1.0;
    const auto xte = static_cast<float>(xteSign * (buffer[2] * 256 + buffer[1] / 16) / 100.0);

    const auto btw = static_cast<float>(((buffer[4] & 0x0F) * 16 + buffer[3] / 16) / 2.0 +
                                        (buffer[3] & 0x03) * 90);

    const double dtwDivisor = (buffer[6] / 16) % 2 == 1 ? 100.0 : 10.0;
    const auto dtw = static_cast<float>((buffer[5] * 16 + buffer[4] / 16) / dtwDivisor);

    out += "NAV 85: XTE=";
    AppendSingleText(out, xte, decimalSeparator);
    out += " BTW=";
    AppendSingleText(out, btw, decimalSeparator);
    out += " DTW=";
    AppendSingleText(out, dtw, decimalSeparator);
}

}  // namespace skerrow
