#include "seatalk/output/nmea0183_sentences.h"

#include <cmath>

#include "seatalk/output/nmea_checksum.h"
#include "seatalk/output/nmea_fields.h"

namespace skerrow {

namespace {

using nmea::CoordinateText;
using nmea::Fixed;
using nmea::Flag;
using nmea::KnotsAndKilometres;
using nmea::Normalized360;
using nmea::Optional;
using nmea::Text;

constexpr double kMetresPerFoot = 0.3048;
constexpr double kFeetPerFathom = 6.0;
constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;

std::string SteerLetter(const DatagramDecode& d) {
    const auto direction = Text(d, "steer_direction");
    if (!direction) return {};
    return *direction == "right" ? "R" : "L";
}

}  // namespace

std::vector<std::string> Nmea0183Translator::Translate(std::span<const std::uint8_t> datagram) {
    std::vector<std::string> out;
    if (datagram.empty()) return out;
    const DatagramDecode d = DescribeDatagram(datagram);
    if (d.damaged || d.fields.empty()) return out;
    switch (d.command) {
        case 0x00:
            Depth(d, out);
            break;
        case 0x10:
        case 0x11:
            Wind(d, out);
            break;
        case 0x20:
        case 0x26:
            WaterSpeed(d, out);
            break;
        case 0x21:
        case 0x22:
        case 0x25:
            Log(d, out);
            break;
        case 0x23:
        case 0x27:
            Temperature(d, out);
            break;
        case 0x50:
        case 0x51:
        case 0x58:
            Position(d, out);
            break;
        case 0x52:
        case 0x53:
            GroundTrack(d, out);
            break;
        case 0x54:
        case 0x56:
            Time(d, out);
            break;
        case 0x57:
        case 0xA5:
            GpsDetail(d);
            break;
        case 0x84:
            Autopilot(d);
            Heading(d, out);
            Rudder(d, out);
            break;
        case 0x89:
        case 0x9C:
            Heading(d, out);
            Rudder(d, out);
            break;
        case 0xA3:
            Rudder(d, out);
            break;
        case 0x99:
            if (const auto east = d.Number("magnetic_variation")) variationEast_ = *east;
            break;
        case 0x85:
            CrossTrack(d, out);
            Navigation(d, out);
            break;
        case 0xAC:
            CrossTrack(d, out);
            break;
        case 0x82:
        case 0x9E:
        case 0xA1:
        case 0xA2:
            WaypointDetails(d);
            break;
        default:
            break;
    }
    return out;
}

// DBT: feet, metres, fathoms. DPT: metres below the transducer; the offset is
// left empty, as SeaTalk carries none.
void Nmea0183Translator::Depth(const DatagramDecode& d, std::vector<std::string>& out) {
    const auto feet = d.Number("depth");
    if (!feet) return;
    const double metres = *feet * kMetresPerFoot;
    out.push_back(FramedSentence("IIDBT," + Fixed(*feet, 1) + ",f," + Fixed(metres, 2) + ",M," +
                                 Fixed(*feet / kFeetPerFathom, 2) + ",F"));
    out.push_back(FramedSentence("IIDPT," + Fixed(metres, 2) + ","));
}

// MWV: relative (apparent) angle 0 to 359.9 and speed in knots; angle and speed
// come in two datagrams, so each one refreshes the sentence once both are known.
void Nmea0183Translator::Wind(const DatagramDecode& d, std::vector<std::string>& out) {
    if (const auto angle = d.Number("apparent_wind_angle")) windAngle_ = Normalized360(*angle);
    if (const auto speed = d.Number("apparent_wind_speed")) windSpeed_ = *speed;
    if (!windAngle_ || !windSpeed_) return;
    out.push_back(
        FramedSentence("IIMWV," + Fixed(*windAngle_, 1) + ",R," + Fixed(*windSpeed_, 1) + ",N,A"));
}

// VHW: headings (true, magnetic) from the compass when known, speed in knots
// and km/h to the precision the sender gives (0x20 tenths, 0x26 hundredths).
void Nmea0183Translator::WaterSpeed(const DatagramDecode& d, std::vector<std::string>& out) {
    const auto knots = d.Number("speed_through_water");
    if (!knots) return;
    out.push_back(FramedSentence("IIVHW," + Optional(TrueFromMagnetic(headingMagnetic_), 1) +
                                 ",T," + Optional(headingMagnetic_, 1) + ",M," +
                                 KnotsAndKilometres(*knots, d.command == 0x26 ? 2 : 1)));
}

// VLW: total and trip in nautical miles; 0x25 has both, 0x21 and 0x22 one each.
void Nmea0183Translator::Log(const DatagramDecode& d, std::vector<std::string>& out) {
    if (const auto total = d.Number("total_log")) totalLog_ = *total;
    if (const auto trip = d.Number("trip_log")) tripLog_ = *trip;
    out.push_back(
        FramedSentence("IIVLW," + Optional(totalLog_, 1) + ",N," + Optional(tripLog_, 2) + ",N"));
}

// MTW in degrees Celsius. Once a sender of tenths (0x27) is heard, the whole
// degrees of 0x23 are not passed on; 0x23 with its sensor flagged defective never.
void Nmea0183Translator::Temperature(const DatagramDecode& d, std::vector<std::string>& out) {
    if (d.command == 0x27) {
        tenthsTemperatureSeen_ = true;
    } else if (tenthsTemperatureSeen_ || Flag(d, "sensor_defective")) {
        return;
    }
    const auto celsius = d.Number("water_temperature");
    if (!celsius) return;
    out.push_back(FramedSentence("IIMTW," + Fixed(*celsius, 1) + ",C"));
}

std::optional<double> Nmea0183Translator::TrueFromMagnetic(std::optional<double> magnetic) const {
    if (!magnetic || !variationEast_) return std::nullopt;
    return Normalized360(*magnetic + *variationEast_);
}

// VTG: course true (magnetic + East variation) and magnetic, speed in knots and km/h.
void Nmea0183Translator::GroundTrack(const DatagramDecode& d, std::vector<std::string>& out) {
    if (const auto sog = d.Number("speed_over_ground")) speedOverGround_ = *sog;
    if (const auto cog = d.Number("course_over_ground_magnetic")) {
        courseMagnetic_ = Normalized360(*cog);
    }
    out.push_back(FramedSentence(VtgBody()));
}

std::string Nmea0183Translator::VtgBody() const {
    return "IIVTG," + Optional(TrueFromMagnetic(courseMagnetic_), 1) + ",T," +
           Optional(courseMagnetic_, 1) + ",M," + KnotsAndKilometres(speedOverGround_, 1) + ",A";
}

// HDM (magnetic) and HDG (magnetic, deviation unknown, variation when known).
void Nmea0183Translator::Heading(const DatagramDecode& d, std::vector<std::string>& out) {
    const auto heading = d.Number("heading");
    if (!heading) return;
    headingMagnetic_ = Normalized360(*heading);
    out.push_back(FramedSentence("IIHDM," + Fixed(*headingMagnetic_, 1) + ",M"));
    std::string variation = ",";
    if (variationEast_) {
        variation = Fixed(std::fabs(*variationEast_), 1) + (*variationEast_ < 0 ? ",W" : ",E");
    }
    out.push_back(FramedSentence("IIHDG," + Fixed(*headingMagnetic_, 1) + ",,," + variation));
}

// The course the autopilot steers (magnetic), kept while it is engaged: APB's
// heading to steer. In standby its course means nothing.
void Nmea0183Translator::Autopilot(const DatagramDecode& d) {
    const auto course = d.Number("autopilot_course");
    const auto mode = Text(d, "autopilot_mode");
    if (!course || !mode || *mode == "standby") {
        autopilotCourse_.reset();
        return;
    }
    autopilotCourse_ = Normalized360(*course);
}

// RSA: one rudder, reported as the starboard (single) rudder; negative is to port.
void Nmea0183Translator::Rudder(const DatagramDecode& d, std::vector<std::string>& out) {
    const auto angle = d.Number("rudder_angle");
    if (!angle) return;
    if (d.Find("rudder_angle_valid") != nullptr && !Flag(d, "rudder_angle_valid")) return;
    out.push_back(FramedSentence("IIRSA," + Fixed(*angle, 1) + ",A,,V"));
}

// XTE: magnitude in nautical miles, the direction to steer and the mode
// (autonomous), only when the navigator says the cross-track error is there.
void Nmea0183Translator::CrossTrack(const DatagramDecode& d, std::vector<std::string>& out) {
    const auto xte = d.Number("cross_track_error");
    if (!xte || !Flag(d, "cross_track_error_valid")) return;
    out.push_back(
        FramedSentence("IIXTE,A,A," + Fixed(std::fabs(*xte), 2) + "," + SteerLetter(d) + ",N,A"));
}

void Nmea0183Translator::WaypointDetails(const DatagramDecode& d) {
    const auto id = Text(d, "waypoint_id");
    if (d.command == 0xA2) {
        arrivalCircleEntered_ = Flag(d, "arrival_circle_entered");
        perpendicularPassed_ = Flag(d, "perpendicular_passed");
        return;
    }
    if (id && d.command != 0x9E) {
        if (waypointId_ != id) {
            arrivalCircleEntered_.reset();
            perpendicularPassed_.reset();
        }
        waypointId_ = id;
    }
    if (d.command != 0x9E || !id) return;
    auto read = [&](std::string_view key) -> std::optional<Coordinate> {
        const std::string k(key);
        const auto degrees = d.Number(k + "_degrees");
        const auto minutes = d.Number(k + "_minutes");
        const auto hemisphere = Text(d, k + "_hemisphere");
        if (!degrees || !minutes || !hemisphere || hemisphere->size() != 1) return std::nullopt;
        return Coordinate{*degrees, *minutes, (*hemisphere)[0]};
    };
    const auto lat = read("waypoint_latitude");
    const auto lon = read("waypoint_longitude");
    if (lat && lon) waypoint_ = Waypoint{*id, *lat, *lon};
}

// RMB and APB from the navigator's 0x85, with the destination's name (0x82,
// 0xA1), position (0x9E of the same name) and arrival (0xA2) when heard, the
// closing velocity from 0x52/0x53 and the heading to steer from an engaged
// autopilot (0x84). The origin waypoint is not on the bus: its name and the
// bearing from it stay empty.
void Nmea0183Translator::Navigation(const DatagramDecode& d, std::vector<std::string>& out) {
    const bool xteValid = Flag(d, "cross_track_error_valid");
    const bool bearingValid = Flag(d, "bearing_valid");
    const bool distanceValid = Flag(d, "distance_valid");
    if (!xteValid && !bearingValid && !distanceValid) return;
    const auto xte = d.Number("cross_track_error");
    const std::string xteText = xteValid && xte ? Fixed(std::fabs(*xte), 2) : "";
    const std::string steer = xteValid ? SteerLetter(d) : "";
    const auto bearing = bearingValid ? d.Number("bearing_to_waypoint") : std::nullopt;
    const bool bearingTrue = Text(d, "bearing_reference") == "true";
    const auto distance = distanceValid ? d.Number("distance_to_waypoint") : std::nullopt;
    const std::string id = waypointId_.value_or("");

    std::optional<double> bearingTrueValue;
    if (bearing)
        bearingTrueValue = bearingTrue ? std::optional(*bearing) : TrueFromMagnetic(bearing);
    std::string destination = ",,,";
    if (waypoint_ && waypointId_ && waypoint_->id == *waypointId_) {
        const auto lat = CoordinateText(waypoint_->latitude.degrees, waypoint_->latitude.minutes,
                                        waypoint_->latitude.hemisphere, 2, 90);
        const auto lon = CoordinateText(waypoint_->longitude.degrees, waypoint_->longitude.minutes,
                                        waypoint_->longitude.hemisphere, 3, 180);
        if (lat && lon) destination = *lat + "," + *lon;
    }
    auto status = [](std::optional<bool> flag) {
        return flag ? std::string(*flag ? "A" : "V") : std::string();
    };
    const auto closing = bearing ? ClosingVelocity(*bearing, bearingTrue) : std::nullopt;
    out.push_back(FramedSentence("IIRMB,A," + xteText + "," + steer + ",," + id + "," +
                                 destination + "," + Optional(distance, 2) + "," +
                                 Optional(bearingTrueValue, 1) + "," + Optional(closing, 1) + "," +
                                 status(arrivalCircleEntered_) + ",A"));
    if (!xteValid) return;
    std::string bearingText = ",";
    if (bearing) bearingText = Fixed(Normalized360(*bearing), 1) + (bearingTrue ? ",T" : ",M");
    const std::string steerTo =
        autopilotCourse_ ? Fixed(*autopilotCourse_, 1) + ",M" : std::string(",");
    out.push_back(FramedSentence(
        "IIAPB,A,A," + xteText + "," + steer + ",N," + status(arrivalCircleEntered_) + "," +
        status(perpendicularPassed_) + ",,," + id + "," + bearingText + "," + steerTo + ",A"));
}

// RMB's closing velocity: the speed over ground along the bearing to the
// destination (negative moving away), once speed and course are known in
// the bearing's reference.
std::optional<double> Nmea0183Translator::ClosingVelocity(double bearing, bool bearingTrue) const {
    const auto course = bearingTrue ? TrueFromMagnetic(courseMagnetic_) : courseMagnetic_;
    if (!course || !speedOverGround_) return std::nullopt;
    return *speedOverGround_ * std::cos((*course - bearing) * kRadiansPerDegree);
}

}  // namespace skerrow
