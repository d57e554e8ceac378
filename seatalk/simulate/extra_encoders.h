#pragma once

// Encoders for the datagrams the simulated bus sends beyond the log's
// readings, laid out as the datagram dictionary reads them (byte layouts in
// seatalk/dictionary/). Each takes values in plain units and returns the
// datagram's bytes from the command byte on, rounded and clamped to what the
// wire carries.

#include <array>
#include <cstdint>
#include <vector>

namespace skerrow {

using EncodedDatagram = std::vector<std::uint8_t>;

// Total and trip log, course over ground (magnetic) and navigation to a
// waypoint as real units send them. The log's readings of these three use
// other layouts, which agree for the simulated boat's values.
EncodedDatagram EncodeMagneticCourse53(double degrees);
// XTE magnitude up to 40.95 nm with the direction to steer; bearing magnetic;
// distance in hundredths below 10 nm, else in tenths up to 409.5 nm. All present.
EncodedDatagram EncodeWaypointNavigation85(double crossTrackErrorNauticalMiles, bool steerRight,
                                           double bearingDegrees, double distanceNauticalMiles);

// Total log up to 104857.5 nm in tenths, the top four bits in the attribute;
// trip up to 10485.75 nm in hundredths, 20 bits.
EncodedDatagram EncodeTotalAndTripLog25(double totalNauticalMiles, double tripNauticalMiles);

enum class AutopilotMode : std::uint8_t { kStandby = 0x0, kAuto = 0x2, kWind = 0x6, kTrack = 0xA };

// Heading in half degrees; autopilot course in half degrees; rudder in whole
// degrees, positive to starboard (-128 to 127).
EncodedDatagram EncodeAutopilot84(double headingDegrees, double courseDegrees, AutopilotMode mode,
                                  double rudderDegrees);
EncodedDatagram EncodeCompassHeading89(double headingDegrees, double lockedHeadingDegrees,
                                       bool lockedSteer);
EncodedDatagram EncodeHeadingAndRudder9C(double headingDegrees, double rudderDegrees);
// Variation East-positive, in whole degrees (-128 to 127 on the wire, West positive).
EncodedDatagram EncodeVariation99(double eastDegrees);
// Source 0 to 15 (1 = Z101 remote), key code as the dictionary lists them.
EncodedDatagram EncodeKeystroke86(std::uint8_t source, std::uint8_t keyCode);

// Satellites 0 to 15, HDOP in whole units (0 to 255).
EncodedDatagram EncodeSatelliteInfo57(int satellites, double hdop);
// The fix record: quality (0 none, 1 fix, 2 DGPS), satellites 0 to 15, HDOP
// 0 to 31, antenna height 0 to 255 m, geoid separation in steps of 16 m. No
// differential data.
EncodedDatagram EncodeGpsFixA5(int quality, int satellites, double hdop, double antennaHeightMetres,
                               double geoidSeparationMetres);

EncodedDatagram EncodeEquipmentId01(const std::array<std::uint8_t, 6>& id);
// Level 0 (off) to 3.
EncodedDatagram EncodeLamp30(int level);
// Alarm bits as the dictionary's 0x66 (0x10 apparent speed high...); 0 ends the alarm.
EncodedDatagram EncodeWindAlarm66(std::uint8_t alarmBits);

}  // namespace skerrow
