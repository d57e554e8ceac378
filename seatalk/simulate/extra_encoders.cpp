/*
 * Turns plain readings such as degrees, nautical miles and satellite counts into SeaTalk datagram
 * bytes, with no state kept between calls. Fractional quantities pass through Wire, which rounds
 * and clamps, while headings and courses pass through HalfDegrees, which wraps them, before being
 * split into a quadrant and a remainder. The low nibble of the second byte announces the
 * datagram's length as total bytes minus three, so a change to the number of bytes returned needs
 * a matching change there.
 */
#include "seatalk/simulate/extra_encoders.h"

#include <algorithm>
#include <cmath>

namespace skerrow {
namespace {

// value * unitsPerValue, rounded and clamped to [minimum, maximum].
int Wire(double value, double unitsPerValue, int minimum, int maximum) {
    const double raw = std::round(value * unitsPerValue);
    if (!(raw > minimum)) return minimum;  // also NaN
    // The limits are tested on the double, because converting an out-of-range double to int is
    // undefined behaviour.
    return raw >= maximum ? maximum : static_cast<int>(raw);
}

std::uint8_t Byte(int value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

// An angle in half degrees, 0 to 719: 359.9 degrees is 0.
int HalfDegrees(double degrees) {
    // Rounding must come before wrapping: 359.9 becomes 720 and then 0, whereas wrapping first
    // would let 720 through. Negative angles come round from the top, so -0.5 gives 719.
    const double half = std::round(degrees * 2);
    if (!std::isfinite(half)) return 0;
    const double wrapped = std::fmod(half, 720.0);
    return static_cast<int>(wrapped < 0 ? wrapped + 720 : wrapped);
}

// The quadrant coding of headings and courses, in half degrees 0 to 719:
// U = quadrant | (0, 0.5, 1, 1.5 degrees) << 2, VW & 0x3F = 2-degree steps.
struct QuadrantCode {
    int u;
    int steps;
};

// 123.5 degrees is 247 half degrees: quadrant 1 with 67 left over, so u = 1 | (3 << 2) = 13 and
// steps = 16, which reads back as 90 + 32 + 1.5. Steps never exceed 44, leaving the top two bits
// of its byte free.
QuadrantCode Quadrant(double degrees) {
    const int halfDegrees = HalfDegrees(degrees);
    const int inQuadrant = halfDegrees % 180;
    return {(halfDegrees / 180) | ((inQuadrant % 4) << 2), inQuadrant / 4};
}

// A course in half degrees 0 to 719, as (VW >> 6) * 90 + XY / 2: quadrant in
// the top two bits of VW, half degrees within it in XY.
struct LockedCode {
    int quadrant;
    int halfDegrees;
};

LockedCode Locked(double degrees) {
    const int halfDegrees = HalfDegrees(degrees);
    return {halfDegrees / 180, halfDegrees % 180};
}

// Negative angles go out in two's complement, so -5 is sent as 0xFB.
std::uint8_t Rudder(double degrees) {
    return Byte(Wire(degrees, 1, -128, 127));
}

}  // namespace

EncodedDatagram EncodeTotalAndTripLog25(double totalNauticalMiles, double tripNauticalMiles) {
    // Twenty bits: 7000 nm is 70000 tenths or 0x11170, sent as attribute 0x14 and then 0x70, 0x11.
    // The clamp keeps the top part within its nibble.
    const int total = Wire(totalNauticalMiles, 10, 0, 0xFFFFF);
    const int trip = Wire(tripNauticalMiles, 100, 0, 0xFFFFF);
    return {0x25,
            Byte(((total >> 16) << 4) | 0x04),
            Byte(total),
            Byte(total >> 8),
            Byte(trip),
            Byte(trip >> 8),
            Byte(trip >> 16)};
}

EncodedDatagram EncodeMagneticCourse53(double degrees) {
    const QuadrantCode q = Quadrant(degrees);
    return {0x53, Byte(q.u << 4), Byte(q.steps)};
}

EncodedDatagram EncodeWaypointNavigation85(double crossTrackErrorNauticalMiles, bool steerRight,
                                           double bearingDegrees, double distanceNauticalMiles) {
    // The sign is dropped here; only steerRight decides the direction sent. An error of 0.42 nm is
    // 0x02A, giving attribute 0xA6 and then 0x02.
    const int xte = Wire(std::fabs(crossTrackErrorNauticalMiles), 100, 0, 0xFFF);
    const int halfDegrees = HalfDegrees(bearingDegrees);
    const int quadrant = halfDegrees / 180;
    const int inQuadrant = halfDegrees % 180;  // the 8-bit WV in half degrees
    // 12 bits: hundredths below 10 nm, as plotters send it, else tenths.
    const bool hundredths = distanceNauticalMiles < 10;
    const int distance = Wire(distanceNauticalMiles, hundredths ? 100 : 10, 0, 0xFFF);
    const int y = (steerRight ? 0x4 : 0) | (hundredths ? 0x1 : 0);
    // The 0x8 bit is added once the rounded cross track error reaches 0.30 nm.
    const int flags = 0x7 | (xte >= 30 ? 0x8 : 0);
    const std::uint8_t b6 = Byte((y << 4) | flags);
    return {0x85,
            Byte(((xte & 0xF) << 4) | 0x06),
            Byte(xte >> 4),
            Byte(((inQuadrant & 0xF) << 4) | quadrant),
            Byte(((distance & 0xF) << 4) | (inQuadrant >> 4)),
            Byte(distance >> 4),
            b6,
            0x00,
            Byte(~b6)};
}

EncodedDatagram EncodeAutopilot84(double headingDegrees, double courseDegrees, AutopilotMode mode,
                                  double rudderDegrees) {
    const QuadrantCode heading = Quadrant(headingDegrees);
    // The course quadrant shares a byte with the heading steps, taking the top two bits that the
    // steps leave clear.
    const LockedCode course = Locked(courseDegrees);
    return {0x84,
            Byte((heading.u << 4) | 0x06),
            Byte((course.quadrant << 6) | heading.steps),
            Byte(course.halfDegrees),
            static_cast<std::uint8_t>(mode),
            0x00,
            Rudder(rudderDegrees),
            0x02,   // as a 400G course computer sends
            0x08};  // a 400G
}

EncodedDatagram EncodeCompassHeading89(double headingDegrees, double lockedHeadingDegrees,
                                       bool lockedSteer) {
    const QuadrantCode heading = Quadrant(headingDegrees);
    const LockedCode locked = Locked(lockedHeadingDegrees);
    return {0x89, Byte((heading.u << 4) | 0x02), Byte((locked.quadrant << 6) | heading.steps),
            Byte(locked.halfDegrees), Byte(0x20 | (lockedSteer ? 0x02 : 0x00))};
}

EncodedDatagram EncodeHeadingAndRudder9C(double headingDegrees, double rudderDegrees) {
    const QuadrantCode heading = Quadrant(headingDegrees);
    return {0x9C, Byte((heading.u << 4) | 0x01), Byte(heading.steps), Rudder(rudderDegrees)};
}

EncodedDatagram EncodeVariation99(double eastDegrees) {
    // The sign flips because the wire counts West as positive: 3 degrees East is sent as 0xFD.
    return {0x99, 0x00, Byte(Wire(-eastDegrees, 1, -128, 127))};
}

EncodedDatagram EncodeKeystroke86(std::uint8_t source, std::uint8_t keyCode) {
    // The key code is followed by its complement, so the two bytes must change together.
    return {0x86, Byte(((source & 0xF) << 4) | 0x01), keyCode, Byte(~keyCode)};
}

EncodedDatagram EncodeSatelliteInfo57(int satellites, double hdop) {
    return {0x57, Byte(std::clamp(satellites, 0, 15) << 4), Byte(Wire(hdop, 1, 0, 255))};
}

EncodedDatagram EncodeGpsFixA5(int quality, int satellites, double hdop, double antennaHeightMetres,
                               double geoidSeparationMetres) {
    const int sats = std::clamp(satellites, 0, 15);
    // The satellite count is split over two bytes: its upper three bits go here, its lowest bit
    // into hh. With 9 satellites, quality 1 and HDOP 1, qq is 0x91 and hh is 0x87.
    const int qq = ((sats & 0xE) << 4) | 0x10 | (std::clamp(quality, 0, 15));
    const int hh = 0x80 | (Wire(hdop, 1, 0, 31) << 2) | 0x02 | (sats & 0x1);
    return {0xA5,
            0x57,
            Byte(qq),
            Byte(hh),
            0x00,
            Byte(Wire(antennaHeightMetres, 1, 0, 255)),
            Byte(Wire(geoidSeparationMetres, 1.0 / 16, -128, 127)),
            0x00,
            0x00,
            0x00};
}

EncodedDatagram EncodeEquipmentId01(const std::array<std::uint8_t, 6>& id) {
    return {0x01, 0x05, id[0], id[1], id[2], id[3], id[4], id[5]};
}

EncodedDatagram EncodeLamp30(int level) {
    return {0x30, 0x00, Byte(std::clamp(level, 0, 3) << 2)};
}

EncodedDatagram EncodeWindAlarm66(std::uint8_t alarmBits) {
    return {0x66, 0x00, alarmBits};
}

}  // namespace skerrow
