// Encoders for the position, time and route datagrams; the byte layouts are
// described above each decoder in this folder.
#include <cmath>

#include "seatalk/simulate/encode_bytes.h"
#include "seatalk/simulate/encoders.h"

namespace skerrow {

using namespace encode;

namespace {

DatagramVector EncodeCoordinate(std::uint8_t command, Angle angle, bool hemisphereBit) {
    // Capping at 0x7FFF keeps the top bit free for the hemisphere. 34.56 minutes is 0x0D80, sent
    // as 0x80, 0x0D, or as 0x80, 0x8D with the bit set.
    const auto hundredths = Scaled(angle.minutes, 100, 0x7FFF);
    return {command, 0x02, angle.degrees, Low(hundredths),
            Byte(Mid(hundredths) | (hemisphereBit ? 0x80U : 0U))};
}

}  // namespace

DatagramVector EncodeLatitude50(Angle latitude, bool south) {
    return EncodeCoordinate(0x50, latitude, south);
}

DatagramVector EncodeLongitude51(Angle longitude, bool east) {
    return EncodeCoordinate(0x51, longitude, east);
}

DatagramVector EncodeSpeedOverGround52(double knots) {
    const auto raw = Scaled(knots, 10, 0xFFFF);
    return {0x52, 0x01, Low(raw), Mid(raw)};
}

DatagramVector EncodeCourseOverGround53(double degrees) {
    // COG = high nibble of byte 1 / 2 + byte 2 * 8.
    const auto halfDegrees = Scaled(degrees, 2, 255 * 16 + 15);
    // 123.5 degrees is 247 half degrees: 15 eights and a rest of 7, sent as 0x70, 0x0F.
    const auto eights = std::min<std::uint32_t>(halfDegrees / 16, 255);
    const auto rest = std::min<std::uint32_t>(halfDegrees - eights * 16, 15);
    return {0x53, Byte(rest << 4), Byte(eights)};
}

DatagramVector EncodeTime54(int hours, int minutes, int seconds) {
    const auto s = static_cast<std::uint32_t>(seconds);
    // The six bits of the seconds straddle two bytes, the low four in the attribute and the top
    // two below the minutes. For 30 minutes 45 seconds these are 0xD1 and 0x7A.
    return {0x54, Byte(((s & 0x0F) << 4) | 0x01),
            Byte((static_cast<std::uint32_t>(minutes) << 2) | (s >> 4)),
            Byte(static_cast<std::uint32_t>(hours))};
}

DatagramVector EncodeDate56(int year, int month, int day) {
    return {0x56, Byte((static_cast<std::uint32_t>(month) << 4) | 0x01),
            Byte(static_cast<std::uint32_t>(day)), Byte(static_cast<std::uint32_t>(year - 2000))};
}

DatagramVector EncodePosition58(Angle latitude, bool south, Angle longitude, bool east) {
    // Thousandths of a minute, sent high byte first, unlike the hundredths in datagrams 50 and 51.
    // Minutes below 60 fit the 16 bits.
    const auto lat = Scaled(latitude.minutes, 1000, 0xFFFF);
    const auto lon = Scaled(longitude.minutes, 1000, 0xFFFF);
    return {0x58,
            Byte(0x05 | (south ? 0x10U : 0U) | (east ? 0x20U : 0U)),
            latitude.degrees,
            Mid(lat),
            Low(lat),
            longitude.degrees,
            Mid(lon),
            Low(lon)};
}

DatagramVector EncodeWaypointName82(std::string_view name) {
    std::uint32_t code[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < 4 && i < name.size(); ++i) {
        const auto c = static_cast<std::uint32_t>(static_cast<unsigned char>(name[i]));
        // Each character becomes a six-bit code. Characters outside the range, and those a short
        // name lacks, become code 0, which stands for "0".
        code[i] = (c >= 48 && c <= 111) ? c - 48 : 0;
    }
    // The four codes are packed low bits first into three bytes, each sent with its complement.
    // "1234" has codes 1, 2, 3, 4 and gives 0x81, 0x30, 0x10.
    const auto b2 = Byte(code[0] | ((code[1] & 0x03) << 6));
    const auto b4 = Byte((code[1] >> 2) | ((code[2] & 0x0F) << 4));
    const auto b6 = Byte((code[2] >> 4) | (code[3] << 2));
    return {0x82, 0x05, b2, Byte(~b2), b4, Byte(~b4), b6, Byte(~b6)};
}

// The angle is clamped, not wrapped, after rounding: 359.9 is sent as 359.5, and a negative
// heading as 0. 123.5 gives quadrant 1, remainder 3 and 16 steps, hence 0xD6, 0x10.
DatagramVector EncodeHeading84(double degrees) {
    // HDG = quadrant * 90 + (byte 2 AND 0x3F) * 2 + (U AND 0xC) / 8, in steps of 0.5.
    const auto halfDegrees = Scaled(std::fmod(degrees, 360.0), 2, 719);
    const auto quadrant = halfDegrees / 180;
    const auto inQuadrant = halfDegrees % 180;  // half degrees, 0..179
    const auto twoDegreeSteps = inQuadrant / 4;
    const auto remainder = inQuadrant % 4;  // 0, 0.5, 1, 1.5 degrees
    const std::uint32_t u = quadrant | (remainder << 2);
    return {0x84, Byte((u << 4) | 0x06U), Byte(twoDegreeSteps), 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
}

DatagramVector EncodeNavigationToWaypoint85(double crossTrackError, double bearingDegrees,
                                            double distanceNauticalMiles) {
    const bool positive = crossTrackError >= 0;
    const auto xte = Scaled(std::fabs(crossTrackError), 100, 127 * 256 + 15);
    const auto xteHigh = xte / 256;
    // Only four bits exist below the high byte's steps of 256 hundredths, so an error of 0.20 is
    // sent as 0.15.
    const auto xteLow = std::min<std::uint32_t>(xte % 256, 15);

    const auto halfDegrees = Scaled(std::fmod(bearingDegrees, 360.0), 2, 719);
    const auto quadrant = halfDegrees / 180;
    const auto inQuadrant = halfDegrees % 180;

    auto dtw = Scaled(distanceNauticalMiles, 100, 0xFFF);
    // Forcing this bit can move the distance by 0.04 nm: 5.00 is 0x1F4, which a negative error
    // turns into 0x1F0, or 4.96.
    dtw = positive ? (dtw | 0x04U) : (dtw & ~0x04U);  // bit 2 doubles as the XTE sign

    return {0x85,
            Byte((xteLow << 4) | 0x06),
            Byte(xteHigh),
            Byte(((inQuadrant & 0x0F) << 4) | quadrant),
            Byte(((dtw & 0x0F) << 4) | (inQuadrant >> 4)),
            Byte(dtw >> 4),
            0x10,  // DTW in hundredths
            0x00,
            0x00};
}

}  // namespace skerrow
