/*
 * Derives instrument readings from sine waves over elapsed time and from a position carried
 * forward by dead reckoning. Step moves the position and the logs with the speeds and course of
 * the previous Update, advances the time, and only then calls Update for the new readings. The
 * constructor runs Update once without jitter, so the first Step already has a speed and course to
 * use. The same phase and jitters give the same run.
 */
#include "seatalk/simulate/boat_model.h"

#include <cmath>
#include <numbers>

namespace skerrow {
namespace {

constexpr double kTau = 2 * std::numbers::pi;
constexpr double kDegree = std::numbers::pi / 180;

double Wave(double t, double period, double phase) {
    return std::sin(kTau * t / period + phase);
}

double Wrap360(double degrees) {
    // fmod keeps the sign of its operand, so -30 stays -30 and is lifted to 330 below.
    const double wrapped = std::fmod(degrees, 360.0);
    return wrapped < 0 ? wrapped + 360 : wrapped;
}

}  // namespace

BoatModel::BoatModel(double phase) : phase_(phase) {
    using namespace std::chrono;
    clock = sys_days{year{2026} / June / 21} + hours{9} + minutes{58} + seconds{30};
    // Off the Dutch coast, heading north-east.
    latitudeMinutes = 52 * 60 + 12.5;
    longitudeMinutes = 4 * 60 + 3.9;
    waypointLatitudeMinutes_ = latitudeMinutes + 9.0;
    waypointLongitudeMinutes_ = longitudeMinutes + 14.0;
    totalNauticalMiles = 2867.2;
    tripNauticalMiles = 12.34;
    Update(0, 0);
}

void BoatModel::Update(double jitterA, double jitterB) {
    const double t = elapsedSeconds;
    headingDegrees = Wrap360(45 + 25 * Wave(t, 900, phase_) + 0.5 * jitterA);
    // The pilot steers the smooth S-course; the rudder leads the turn.
    autopilotCourseDegrees = Wrap360(45 + 25 * Wave(t, 900, phase_));
    // A quarter period ahead of the course's wave: jitter aside, the rudder is hardest over, at 6
    // degrees, as the course passes 45, and amidships where the course turns back.
    rudderDegrees = 6 * Wave(t, 900, phase_ + std::numbers::pi / 2) + 1.5 * jitterB;
    variationEastDegrees = 2;
    speedThroughWaterKnots = 6.2 + 0.8 * Wave(t, 300, phase_) + 0.05 * jitterB;
    speedOverGroundKnots = speedThroughWaterKnots + 0.3 + 0.1 * Wave(t, 1200, phase_);
    courseOverGroundDegrees = Wrap360(headingDegrees + 3);

    const double trueWindFrom = 300 + 12 * Wave(t, 420, phase_ + 1);
    apparentWindAngleDegrees = Wrap360(trueWindFrom - headingDegrees + 2 * jitterB);
    apparentWindSpeedKnots = 14 + 2.5 * Wave(t, 200, phase_ + 2) + 0.3 * jitterA;

    depthFeet = 45 + 25 * Wave(t, 500, phase_ + 3) + 0.2 * jitterA;
    waterTemperatureCelsius = 16.5 + 0.6 * Wave(t, 3600, phase_);
    // The rounded wave is -1, 0 or 1, so the count stays between 7 and 9.
    satellites = 8 + static_cast<int>(std::lround(1.4 * Wave(t, 1500, phase_ + 4)));
    hdop = 1.4 + 0.5 * Wave(t, 700, phase_ + 5);

    const double north = waypointLatitudeMinutes_ - latitudeMinutes;
    // A minute of longitude shrinks with the cosine of the latitude: at the start, 14 minutes near
    // 52.2 degrees north are about 8.6 miles.
    const double east =
        (waypointLongitudeMinutes_ - longitudeMinutes) * std::cos(latitudeMinutes / 60 * kDegree);
    distanceToWaypointNauticalMiles = std::hypot(north, east);
    // East goes first so that north is 0 and angles grow clockwise: 8.6 east and 9 north give
    // about 44 degrees.
    bearingToWaypointDegrees = Wrap360(std::atan2(east, north) / kDegree);
    crossTrackErrorNauticalMiles = 0.12 * Wave(t, 240, phase_);
}

void BoatModel::Step(double jitterA, double jitterB) {
    const double dt = 1.0;
    const double hours = dt / 3600;
    latitudeMinutes += speedOverGroundKnots * hours * std::cos(courseOverGroundDegrees * kDegree);
    // The reverse of the scaling in Update: miles east become minutes of longitude, at the
    // latitude just reached.
    longitudeMinutes += speedOverGroundKnots * hours * std::sin(courseOverGroundDegrees * kDegree) /
                        std::cos(latitudeMinutes / 60 * kDegree);
    tripNauticalMiles += speedThroughWaterKnots * hours;
    totalNauticalMiles += speedThroughWaterKnots * hours;
    elapsedSeconds += dt;
    clock += std::chrono::seconds{1};
    Update(jitterA, jitterB);
}

}  // namespace skerrow
