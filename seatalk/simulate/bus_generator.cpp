#include "seatalk/simulate/bus_generator.h"

#include <chrono>
#include <cmath>

#include "seatalk/simulate/encoders.h"
#include "seatalk/simulate/extra_encoders.h"
#include "seatalk/simulate/marked_stream_writer.h"

namespace skerrow {
namespace {

Angle ToAngle(double totalMinutes) {
    const double magnitude = std::fabs(totalMinutes);
    const double degrees = std::floor(magnitude / 60);
    return {static_cast<std::uint8_t>(degrees), magnitude - degrees * 60};
}

bool Every(std::uint64_t second, std::uint64_t period, std::uint64_t offset = 0) {
    return second % period == offset % period;
}

}  // namespace

BusGenerator::BusGenerator(std::uint64_t seed)
    : state_(seed * 0x9E3779B97F4A7C15ULL + 0x2545F4914F6CDD1DULL),
      boat_(static_cast<double>(seed % 1000) / 1000.0 * 6.28) {}

std::uint64_t BusGenerator::Next() {
    // splitmix64: small, fast and the same on every platform.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double BusGenerator::Uniform() {
    return static_cast<double>(Next() >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

std::vector<BusDatagram> BusGenerator::NextSecond() {
    const BoatModel& b = boat_;
    const std::uint64_t s = second_;
    std::vector<DatagramVector> sent;

    // Every second: depth, wind, speed, the autopilot's and the compass's
    // heading, time, GPS and water temperature.
    sent.push_back(EncodeDepth00(b.depthFeet));
    sent.push_back(EncodeApparentWindAngle10(b.apparentWindAngleDegrees));
    sent.push_back(EncodeApparentWindSpeed11(b.apparentWindSpeedKnots, false));
    sent.push_back(EncodeSpeedThroughWater20(b.speedThroughWaterKnots));
    sent.push_back(EncodeAutopilot84(b.headingDegrees, b.autopilotCourseDegrees,
                                     AutopilotMode::kAuto, b.rudderDegrees));
    sent.push_back(EncodeHeadingAndRudder9C(b.headingDegrees, b.rudderDegrees));
    sent.push_back(EncodeCompassHeading89(b.headingDegrees, b.autopilotCourseDegrees, false));
    {
        const auto day = std::chrono::floor<std::chrono::days>(b.clock);
        const std::chrono::hh_mm_ss time{b.clock - day};
        sent.push_back(EncodeTime54(static_cast<int>(time.hours().count()),
                                    static_cast<int>(time.minutes().count()),
                                    static_cast<int>(time.seconds().count())));
    }
    sent.push_back(EncodeLatitude50(ToAngle(b.latitudeMinutes), b.latitudeMinutes < 0));
    sent.push_back(EncodeLongitude51(ToAngle(b.longitudeMinutes), b.longitudeMinutes >= 0));
    sent.push_back(EncodeSpeedOverGround52(b.speedOverGroundKnots));
    sent.push_back(EncodeMagneticCourse53(b.courseOverGroundDegrees));
    {
        const double c = b.waterTemperatureCelsius;
        sent.push_back(EncodeWaterTemperature27(c));
        sent.push_back(
            EncodeWaterTemperature23(static_cast<std::uint8_t>(std::lround(c)),
                                     static_cast<std::uint8_t>(std::lround(c * 1.8 + 32))));
    }
    // Every two seconds: both speeds, the position in one, and navigation.
    if (Every(s, 2)) {
        sent.push_back(
            EncodeSpeedThroughWater26(b.speedThroughWaterKnots, b.speedThroughWaterKnots + 0.04));
        sent.push_back(EncodePosition58(ToAngle(b.latitudeMinutes), b.latitudeMinutes < 0,
                                        ToAngle(b.longitudeMinutes), b.longitudeMinutes >= 0));
    } else {
        sent.push_back(EncodeWaypointNavigation85(
            b.crossTrackErrorNauticalMiles, b.crossTrackErrorNauticalMiles < 0,
            b.bearingToWaypointDegrees, b.distanceToWaypointNauticalMiles));
    }
    // Every few seconds: the GPS's satellites and fix.
    if (Every(s, 3, 1)) sent.push_back(EncodeSatelliteInfo57(b.satellites, b.hdop));
    if (Every(s, 5, 4)) sent.push_back(EncodeGpsFixA5(1, b.satellites, b.hdop, 4, 48));
    // Every five seconds: logs, date and waypoint name.
    if (Every(s, 5)) {
        sent.push_back(EncodeTripLog21(b.tripNauticalMiles));
        sent.push_back(EncodeTotalLog22(b.totalNauticalMiles));
        sent.push_back(EncodeTotalAndTripLog25(b.totalNauticalMiles, b.tripNauticalMiles));
    }
    if (Every(s, 5, 3)) {
        const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(b.clock)};
        sent.push_back(EncodeDate56(static_cast<int>(date.year()),
                                    static_cast<int>(static_cast<unsigned>(date.month())),
                                    static_cast<int>(static_cast<unsigned>(date.day()))));
        sent.push_back(EncodeWaypointName82("WP07"));
    }
    // Every ten seconds, as an ST40 compass does: the variation.
    if (Every(s, 10, 4)) sent.push_back(EncodeVariation99(b.variationEastDegrees));
    // Now and then, each within the first seconds so that a listener sees it
    // soon: display units (also when the display starts), the equipment id of
    // an ST60 Tridata, the lamp level, a keystroke on an autopilot remote (-1
    // or +1 in turn) and a wind alarm, raised and ended in turn.
    if (s == 0 || Every(s, 30, 7)) sent.push_back(EncodeDisplayUnits24(0x00));
    if (Every(s, 20, 1)) sent.push_back(EncodeEquipmentId01({0x04, 0xBA, 0x20, 0x28, 0x01, 0x00}));
    if (Every(s, 120, 2)) sent.push_back(EncodeLamp30(static_cast<int>((s / 120 + 2) % 4)));
    if (Every(s, 20, 11)) sent.push_back(EncodeKeystroke86(1, s / 20 % 2 == 0 ? 0x05 : 0x07));
    if (Every(s, 45, 3)) sent.push_back(EncodeWindAlarm66(s / 45 % 2 == 0 ? 0x10 : 0x00));

    std::vector<BusDatagram> out;
    out.reserve(sent.size());
    for (auto& bytes : sent) out.push_back({std::move(bytes), false});

    // About one collision a minute: a talker gives up after a few bytes.
    if ((Next() % 60) == 0) {
        // Each remainder is below a vector's size, so it fits a size_t also
        // where that is 32 bits; the draws are the same on every build.
        BusDatagram& victim = out[static_cast<std::size_t>(Next() % out.size())];
        const std::size_t keep = 1 + static_cast<std::size_t>(Next() % (victim.bytes.size() - 1));
        victim.bytes.resize(keep);
        victim.cutShort = true;
    }

    // Two draws as two statements: as the two arguments of one call their
    // order would be the compiler's choice, and a seed would give another bus
    // on another build. The second jitter is drawn first, as the first builds
    // did, so that a seed keeps the bus it has always given.
    const double jitterB = Uniform();
    const double jitterA = Uniform();
    boat_.Step(jitterA, jitterB);
    ++second_;
    return out;
}

std::vector<std::uint8_t> BusGenerator::NextSecondMarked() {
    std::vector<std::uint8_t> stream;
    for (const auto& datagram : NextSecond()) AppendMarkedDatagram(stream, datagram.bytes);
    return stream;
}

}  // namespace skerrow
