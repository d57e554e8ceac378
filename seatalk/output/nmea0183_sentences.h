#pragma once

// NMEA 0183 sentences (talker II) from the datagram dictionary's fields, for
// chart plotters and Signal K. Some sentences need values that arrive in
// different datagrams (RMC takes position, time, date, speed, course and
// variation), so the translator remembers the last good value of each and
// writes a sentence when the datagram that completes or refreshes it arrives.
// A value never seen is left empty; nothing is guessed.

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

private:
    struct Coordinate {
        double degrees = 0;
        double minutes = 0;
        char hemisphere = 'N';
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
    void GroundTrack(const DatagramDecode& d, std::vector<std::string>& out);
    void Time(const DatagramDecode& d, std::vector<std::string>& out);
    void Heading(const DatagramDecode& d, std::vector<std::string>& out);
    void Rudder(const DatagramDecode& d, std::vector<std::string>& out);
    void CrossTrack(const DatagramDecode& d, std::vector<std::string>& out);
    void Navigation(const DatagramDecode& d, std::vector<std::string>& out);
    void WaypointDetails(const DatagramDecode& d);

    std::string GllBody() const;
    std::string RmcBody() const;
    std::string VtgBody() const;
    std::optional<double> TrueFromMagnetic(std::optional<double> magnetic) const;

    std::optional<double> windAngle_, windSpeed_;
    std::optional<double> totalLog_, tripLog_;
    bool tenthsTemperatureSeen_ = false;  // 0x27 preferred over 0x23's whole degrees
    std::optional<Coordinate> latitude_, longitude_;
    std::optional<double> speedOverGround_, courseMagnetic_;
    std::optional<double> variationEast_;
    std::optional<double> headingMagnetic_;
    std::optional<Clock> time_;
    std::optional<Day> date_;
    std::optional<std::string> waypointId_;
    std::optional<Waypoint> waypoint_;
    std::optional<bool> arrivalCircleEntered_, perpendicularPassed_;
};

}  // namespace skerrow
