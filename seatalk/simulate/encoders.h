#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace skerrow {

// Encoders: the inverse of the decoders, used by the simulated bus. Each takes
// values in the units its reading shows and returns the datagram's bytes, from
// the command byte on, rounded to what the wire can carry.

using DatagramVector = std::vector<std::uint8_t>;

DatagramVector EncodeDepth00(double feet);
DatagramVector EncodeApparentWindAngle10(double degreesRightOfBow);
DatagramVector EncodeApparentWindSpeed11(double knots, bool displayMetresPerSecond);
DatagramVector EncodeSpeedThroughWater20(double knots);
DatagramVector EncodeTripLog21(double nauticalMiles);
DatagramVector EncodeTotalLog22(double nauticalMiles);
DatagramVector EncodeWaterTemperature23(std::uint8_t celsius, std::uint8_t fahrenheit);
DatagramVector EncodeDisplayUnits24(std::uint8_t unitCode);
DatagramVector EncodeTotalAndTrip25(double totalNauticalMiles, double tripNauticalMiles);
// A negative speed is sent as not available.
DatagramVector EncodeSpeedThroughWater26(double firstKnots, double secondKnots);
DatagramVector EncodeWaterTemperature27(double celsius);

struct Angle {
    std::uint8_t degrees;
    double minutes;
};
DatagramVector EncodeLatitude50(Angle latitude, bool south);
DatagramVector EncodeLongitude51(Angle longitude, bool east);
DatagramVector EncodeSpeedOverGround52(double knots);
DatagramVector EncodeCourseOverGround53(double degrees);
DatagramVector EncodeTime54(int hours, int minutes, int seconds);
// Year 2000 to 2255, month 1 to 12, day 1 to 31.
DatagramVector EncodeDate56(int year, int month, int day);
DatagramVector EncodePosition58(Angle latitude, bool south, Angle longitude, bool east);
// Four characters from "0" to "o".
DatagramVector EncodeWaypointName82(std::string_view name);
DatagramVector EncodeHeading84(double degrees);
// XTE is carried in hundredths with a coarse high byte: magnitudes up to 0.15
// are exact. DTW is sent in hundredths; its bit 2 also carries the XTE sign.
DatagramVector EncodeNavigationToWaypoint85(double crossTrackError, double bearingDegrees,
                                            double distanceNauticalMiles);

}  // namespace skerrow
