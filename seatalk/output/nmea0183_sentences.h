#pragma once

// NMEA 0183 sentences (talker II) from the datagram dictionary's fields, for
// chart plotters, gpsd and Signal K. Some sentences need values that arrive in
// different datagrams (RMC takes position, time, date, speed, course and
// variation), so the translator remembers the last good value of each and
// writes a sentence when the datagram that completes or refreshes it arrives.
// A value never seen is left empty; nothing is guessed.
//
// Positions: a GPS may send the filtered position (0x50 latitude then 0x51
// longitude, 0.01') and the raw one (0x58, 0.001'). Only one of them is passed
// on, so that a reader never sees the boat jump between the two: 0x58 from the
// first time it is heard, 0x50/0x51 again only after ten of their positions
// have come without a 0x58 (its sender has gone quiet).
//
// Times: a GPS sends the UTC time (0x54) before the position it belongs to.
// A position carries the time heard since the previous position; with no new
// time in between, its time field stays empty rather than dating it a second
// early. RMC, which needs a time and a date, waits for both.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "seatalk/dictionary/datagram_dictionary.h"

namespace skerrow {

class Nmea0183Translator {
public:
    // The sentences one complete datagram gives, each "$II...*hh" + CR LF, in a
    // fixed order. A damaged or unknown datagram gives none and changes nothing.
    std::vector<std::string> Translate(std::span<const std::uint8_t> datagram);

    // How many 0x50/0x51 positions without a 0x58 make them the source again.
    static constexpr int kFilteredFixesWithoutRaw = 10;

private:
    struct Coordinate {
        double degrees = 0;
        double minutes = 0;
        char hemisphere = 'N';
    };
    struct Fix {
        Coordinate latitude, longitude;
    };
    struct Clock {
        unsigned hour = 0, minute = 0, second = 0;
    };
    struct Day {
        unsigned year = 0, month = 0, day = 0;
    };
    struct Waypoint {
        std::string id;
        Coordinate latitude, longitude;
    };

    void Depth(const DatagramDecode& d, std::vector<std::string>& out);
    void Wind(const DatagramDecode& d, std::vector<std::string>& out);
    void WaterSpeed(const DatagramDecode& d, std::vector<std::string>& out);
    void Log(const DatagramDecode& d, std::vector<std::string>& out);
    void Temperature(const DatagramDecode& d, std::vector<std::string>& out);
    void Position(const DatagramDecode& d, std::vector<std::string>& out);
    void GpsDetail(const DatagramDecode& d);
    void GroundTrack(const DatagramDecode& d, std::vector<std::string>& out);
    void Time(const DatagramDecode& d, std::vector<std::string>& out);
    void Heading(const DatagramDecode& d, std::vector<std::string>& out);
    void Autopilot(const DatagramDecode& d);
    void Rudder(const DatagramDecode& d, std::vector<std::string>& out);
    void CrossTrack(const DatagramDecode& d, std::vector<std::string>& out);
    void Navigation(const DatagramDecode& d, std::vector<std::string>& out);
    void WaypointDetails(const DatagramDecode& d);

    void FixSentences(const Fix& fix, std::vector<std::string>& out);
    std::string GgaBody(const std::string& position, const std::string& clock) const;
    std::string RmcBody(const std::string& position, const std::string& clock) const;
    std::string VtgBody() const;
    std::optional<double> TrueFromMagnetic(std::optional<double> magnetic) const;
    std::optional<double> ClosingVelocity(double bearing, bool bearingTrue) const;

    std::optional<double> windAngle_, windSpeed_;
    std::optional<double> totalLog_, tripLog_;
    bool tenthsTemperatureSeen_ = false;  // 0x27 preferred over 0x23's whole degrees

    std::optional<Coordinate> filteredLatitude_;  // a 0x50 waiting for its 0x51
    int filteredWithoutRaw_ = kFilteredFixesWithoutRaw;
    bool timeFresh_ = false;  // a 0x54 since the last position passed on
    std::optional<unsigned> fixQuality_, satellites_, differentialStation_;
    std::optional<double> hdop_, altitude_, geoidSeparation_, differentialAge_;

    std::optional<double> speedOverGround_, courseMagnetic_;
    std::optional<double> variationEast_;
    std::optional<double> headingMagnetic_;
    std::optional<double> autopilotCourse_;  // while the autopilot steers
    std::optional<Clock> time_;
    std::optional<Day> date_;
    std::optional<std::string> waypointId_;
    std::optional<Waypoint> waypoint_;
    std::optional<bool> arrivalCircleEntered_, perpendicularPassed_;
};

}  // namespace skerrow
