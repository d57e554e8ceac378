#pragma once

#include <chrono>
#include <cstdint>

namespace skerrow {

// A boat sailing a slow S-shaped course towards a waypoint, with wind shifts,
// a log counting up and a ticking clock. Values change smoothly; Step moves it
// on by one second.
class BoatModel {
public:
    // `jitter` in [-1, 1] adds a little instrument noise each step.
    explicit BoatModel(double phase);
    void Step(double jitterA, double jitterB);

    double elapsedSeconds = 0;
    double headingDegrees = 0;          // magnetic heading
    double autopilotCourseDegrees = 0;  // the course the pilot steers, magnetic
    double rudderDegrees = 0;           // positive to starboard
    double variationEastDegrees = 0;    // magnetic variation, East positive
    double speedThroughWaterKnots = 0;
    double speedOverGroundKnots = 0;
    double courseOverGroundDegrees = 0;
    double apparentWindAngleDegrees = 0;  // right of bow, 0 to 360
    double apparentWindSpeedKnots = 0;
    double depthFeet = 0;
    double waterTemperatureCelsius = 0;
    double latitudeMinutes = 0;   // north of the equator, in minutes of arc
    double longitudeMinutes = 0;  // east of Greenwich, in minutes of arc
    double tripNauticalMiles = 0;
    double totalNauticalMiles = 0;
    double crossTrackErrorNauticalMiles = 0;
    double bearingToWaypointDegrees = 0;
    double distanceToWaypointNauticalMiles = 0;
    std::chrono::sys_seconds clock{};
    int satellites = 0;  // in use by the GPS
    double hdop = 0;     // horizontal dilution of precision

private:
    void Update(double jitterA, double jitterB);
    double phase_;
    double waypointLatitudeMinutes_ = 0;
    double waypointLongitudeMinutes_ = 0;
};

}  // namespace skerrow
