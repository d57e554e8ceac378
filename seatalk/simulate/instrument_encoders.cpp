// Encoders for the instrument datagrams; the byte layouts are described above
// each decoder in this folder.
#include "seatalk/simulate/encode_bytes.h"
#include "seatalk/simulate/encoders.h"

namespace skerrow {

using namespace encode;

DatagramVector EncodeDepth00(double feet) {
    const auto raw = Scaled(feet, 10, 0xFFFF);
    return {0x00, 0x02, 0x00, Low(raw), Mid(raw)};
}

// Unlike the depth and speed fields, this one goes out high byte first. Scaled turns negative
// values into 0, so an angle to port has to be given as its equivalent to starboard, 330 rather
// than -30.
DatagramVector EncodeApparentWindAngle10(double degreesRightOfBow) {
    const auto raw = Scaled(degreesRightOfBow, 2, 0xFFFF);
    return {0x10, 0x01, Mid(raw), Low(raw)};
}

DatagramVector EncodeApparentWindSpeed11(double knots, bool displayMetresPerSecond) {
    // The limit of 127.9 knots keeps the whole knots within seven bits, since bit 7 carries the
    // display unit. 12.3 knots gives 0x0C, 0x03.
    const auto tenths = Scaled(knots, 10, 127 * 10 + 9);
    const auto whole = Byte(tenths / 10);
    return {0x11, 0x01, Byte(whole | (displayMetresPerSecond ? 0x80U : 0U)), Byte(tenths % 10)};
}

DatagramVector EncodeSpeedThroughWater20(double knots) {
    const auto raw = Scaled(knots, 10, 0xFFFF);
    return {0x20, 0x01, Low(raw), Mid(raw)};
}

DatagramVector EncodeTripLog21(double nauticalMiles) {
    const auto raw = Scaled(nauticalMiles, 100, 0xFFFFFF);
    return {0x21, 0x02, Low(raw), Mid(raw), High(raw)};
}

DatagramVector EncodeTotalLog22(double nauticalMiles) {
    const auto raw = Scaled(nauticalMiles, 10, 0xFFFFFF);
    return {0x22, 0x02, Low(raw), Mid(raw), High(raw)};
}

DatagramVector EncodeWaterTemperature23(std::uint8_t celsius, std::uint8_t fahrenheit) {
    return {0x23, 0x01, celsius, fahrenheit};
}

DatagramVector EncodeDisplayUnits24(std::uint8_t unitCode) {
    return {0x24, 0x02, 0x00, 0x00, unitCode};
}

DatagramVector EncodeTotalAndTrip25(double totalNauticalMiles, double tripNauticalMiles) {
    // The total's highest part rides in the attribute byte's high nibble, in
    // units of 4096 tenths.
    const auto total = Scaled(totalNauticalMiles, 10, 15 * 4096 + 0xFFFF);
    // 1234.5 nm is 12345 tenths: high part 3, low part 57, so the attribute is 0x34. Above 15 *
    // 4096 the high part stays at 15 and the low part takes the rest, up to 0xFFFF.
    const auto highPart = std::min<std::uint32_t>(total / 4096, 15);
    const auto lowPart = total - highPart * 4096;
    const auto trip = Scaled(tripNauticalMiles, 100, 0xFFFFFF);
    return {
        0x25,      Byte((highPart << 4) | 0x04), Low(lowPart), Mid(lowPart), Low(trip), Mid(trip),
        High(trip)};
}

DatagramVector EncodeSpeedThroughWater26(double firstKnots, double secondKnots) {
    const auto first = Scaled(firstKnots, 100, 0xFFFF);
    const auto second = Scaled(secondKnots, 100, 0xFFFF);
    // A negative speed is scaled to 0, so only its cleared flag tells it from a real zero.
    const auto flags = Byte((firstKnots >= 0 ? 0x40U : 0U) | (secondKnots >= 0 ? 0x80U : 0U));
    return {0x26, 0x04, Low(first), Mid(first), Low(second), Mid(second), flags};
}

DatagramVector EncodeWaterTemperature27(double celsius) {
    // The offset of 10 lets readings down to -10 degrees fit an unsigned field; colder ones become
    // 0. 18.5 degrees is sent as 285.
    const auto raw = Scaled(celsius + 10, 10, 0xFFFF);
    return {0x27, 0x01, Low(raw), Mid(raw)};
}

}  // namespace skerrow
