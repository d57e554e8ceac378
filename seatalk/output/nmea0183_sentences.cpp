#include "seatalk/output/nmea0183_sentences.h"

#include <array>
#include <charconv>
#include <cmath>

#include "seatalk/output/nmea_checksum.h"

namespace skerrow {

namespace {

constexpr double kKilometresPerNauticalMile = 1.852;
constexpr double kMetresPerFoot = 0.3048;
constexpr double kFeetPerFathom = 6.0;

// A number with a fixed count of decimals, whatever the process's locale (a
// chart plotter reads a point, never a comma). Minus zero is written "0".
std::string Fixed(double value, int decimals, int integerDigits = 1) {
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(value * scale) / scale;
    if (rounded == 0) rounded = 0;  // no "-0.0"
    std::array<char, 48> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded,
                                      std::chars_format::fixed, decimals);
    std::string text(buffer.data(), result.ptr);
    const auto point = text.find('.');
    const auto digits = static_cast<int>(point == std::string::npos ? text.size() : point);
    if (digits < integerDigits) {
        text.insert(0, static_cast<std::size_t>(integerDigits - digits), '0');
    }
    return text;
}

std::string Optional(std::optional<double> value, int decimals) {
    return value ? Fixed(*value, decimals) : std::string();
}

std::string TwoDigits(unsigned value) {
    return std::string{static_cast<char>('0' + value / 10 % 10),
                       static_cast<char>('0' + value % 10)};
}

double Normalized360(double degrees) {
    double d = std::fmod(degrees, 360.0);
    if (d < 0) d += 360.0;
    return d;
}

std::optional<std::string> Text(const DatagramDecode& d, std::string_view key) {
    const DatagramField* field = d.Find(key);
    if (field == nullptr) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&field->value)) return *text;
    return std::nullopt;
}

// A flag that is absent counts as not set.
bool Flag(const DatagramDecode& d, std::string_view key) {
    const DatagramField* field = d.Find(key);
    if (field == nullptr) return false;
    const auto* flag = std::get_if<bool>(&field->value);
    return flag != nullptr && *flag;
}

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
        case 0x84:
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

// VHW: headings (true, magnetic) from the compass when known, speed in knots and km/h.
void Nmea0183Translator::WaterSpeed(const DatagramDecode& d, std::vector<std::string>& out) {
    const auto knots = d.Number("speed_through_water");
    if (!knots) return;
    out.push_back(FramedSentence("IIVHW," + Optional(TrueFromMagnetic(headingMagnetic_), 1) +
                                 ",T," + Optional(headingMagnetic_, 1) + ",M," + Fixed(*knots, 1) +
                                 ",N," + Fixed(*knots * kKilometresPerNauticalMile, 1) + ",K"));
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

namespace {

// "ddmm.mmmm,N" or "dddmm.mmmm,E"; nullopt for parts out of range (a sender's
// nonsense is not passed on as a position).
std::optional<std::string> CoordinateText(double degrees, double minutes, char hemisphere,
                                          int degreeDigits, double maxDegrees) {
    if (degrees < 0 || degrees > maxDegrees || minutes < 0 || minutes >= 60) return std::nullopt;
    std::string minuteText = Fixed(minutes, 4, 2);
    if (minuteText.starts_with("60")) return std::nullopt;
    return Fixed(degrees, 0, degreeDigits) + minuteText + "," + std::string(1, hemisphere);
}

}  // namespace

void Nmea0183Translator::Position(const DatagramDecode& d, std::vector<std::string>& out) {
    auto read = [&](std::string_view key, double maxDegrees) -> std::optional<Coordinate> {
        const std::string k(key);
        const auto degrees = d.Number(k + "_degrees");
        const auto minutes = d.Number(k + "_minutes");
        const auto hemisphere = Text(d, k + "_hemisphere");
        if (!degrees || !minutes || !hemisphere || hemisphere->size() != 1) return std::nullopt;
        if (*degrees > maxDegrees || *minutes >= 60) return std::nullopt;
        return Coordinate{*degrees, *minutes, (*hemisphere)[0]};
    };
    const auto latitude = read("latitude", 90);
    const auto longitude = read("longitude", 180);
    if (latitude) latitude_ = latitude;
    if (longitude) longitude_ = longitude;
    // 0x50 (latitude) is followed by 0x51 (longitude): one GLL per fix.
    if (d.command == 0x50 || !latitude_ || !longitude_) return;
    out.push_back(FramedSentence(GllBody()));
}

std::string Nmea0183Translator::GllBody() const {
    const auto lat =
        CoordinateText(latitude_->degrees, latitude_->minutes, latitude_->hemisphere, 2, 90);
    const auto lon =
        CoordinateText(longitude_->degrees, longitude_->minutes, longitude_->hemisphere, 3, 180);
    std::string clock;
    if (time_) {
        clock =
            TwoDigits(time_->hour) + TwoDigits(time_->minute) + TwoDigits(time_->second) + ".00";
    }
    return "IIGLL," + lat.value_or(",") + "," + lon.value_or(",") + "," + clock + ",A,A";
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
    // The km/h field straight from the knots, not through an optional of its
    // own: g++ 12 for arm64 takes such a copy for maybe uninitialized.
    const std::string kmh =
        speedOverGround_ ? Fixed(*speedOverGround_ * kKilometresPerNauticalMile, 1) : std::string();
    return "IIVTG," + Optional(TrueFromMagnetic(courseMagnetic_), 1) + ",T," +
           Optional(courseMagnetic_, 1) + ",M," + Optional(speedOverGround_, 1) + ",N," + kmh +
           ",K,A";
}

// 0x54 (time) refreshes ZDA once the date is known and RMC once the position
// is known too; 0x56 (date) only updates the date.
void Nmea0183Translator::Time(const DatagramDecode& d, std::vector<std::string>& out) {
    if (d.command == 0x56) {
        const auto year = d.Number("year"), month = d.Number("month"), day = d.Number("day");
        if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return;
        date_ = Day{static_cast<unsigned>(*year), static_cast<unsigned>(*month),
                    static_cast<unsigned>(*day)};
        return;
    }
    const auto hour = d.Number("hour"), minute = d.Number("minute"), second = d.Number("second");
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 60) return;
    time_ = Clock{static_cast<unsigned>(*hour), static_cast<unsigned>(*minute),
                  static_cast<unsigned>(*second)};
    if (!date_) return;
    if (latitude_ && longitude_) out.push_back(FramedSentence(RmcBody()));
    out.push_back(FramedSentence("IIZDA," + TwoDigits(time_->hour) + TwoDigits(time_->minute) +
                                 TwoDigits(time_->second) + ".00," + TwoDigits(date_->day) + "," +
                                 TwoDigits(date_->month) + "," + std::to_string(date_->year) +
                                 ",,"));
}

// RMC: time, status, position, SOG (kn), COG true, date ddmmyy, variation E/W, mode.
std::string Nmea0183Translator::RmcBody() const {
    const auto lat =
        CoordinateText(latitude_->degrees, latitude_->minutes, latitude_->hemisphere, 2, 90);
    const auto lon =
        CoordinateText(longitude_->degrees, longitude_->minutes, longitude_->hemisphere, 3, 180);
    std::string variation = ",";
    if (variationEast_) {
        variation = Fixed(std::fabs(*variationEast_), 1) + (*variationEast_ < 0 ? ",W" : ",E");
    }
    return "IIRMC," + TwoDigits(time_->hour) + TwoDigits(time_->minute) + TwoDigits(time_->second) +
           ".00,A," + lat.value_or(",") + "," + lon.value_or(",") + "," +
           Optional(speedOverGround_, 1) + "," + Optional(TrueFromMagnetic(courseMagnetic_), 1) +
           "," + TwoDigits(date_->day) + TwoDigits(date_->month) + TwoDigits(date_->year % 100) +
           "," + variation + ",A";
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

// RSA: one rudder, reported as the starboard (single) rudder; negative is to port.
void Nmea0183Translator::Rudder(const DatagramDecode& d, std::vector<std::string>& out) {
    const auto angle = d.Number("rudder_angle");
    if (!angle) return;
    if (d.Find("rudder_angle_valid") != nullptr && !Flag(d, "rudder_angle_valid")) return;
    out.push_back(FramedSentence("IIRSA," + Fixed(*angle, 1) + ",A,,V"));
}

// XTE: magnitude in nautical miles and the direction to steer, only when the
// navigator says the cross-track error is there.
void Nmea0183Translator::CrossTrack(const DatagramDecode& d, std::vector<std::string>& out) {
    const auto xte = d.Number("cross_track_error");
    if (!xte || !Flag(d, "cross_track_error_valid")) return;
    out.push_back(
        FramedSentence("IIXTE,A,A," + Fixed(std::fabs(*xte), 2) + "," + SteerLetter(d) + ",N"));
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
// 0xA1), position (0x9E of the same name) and arrival (0xA2) when heard.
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
    out.push_back(FramedSentence("IIRMB,A," + xteText + "," + steer + ",," + id + "," +
                                 destination + "," + Optional(distance, 2) + "," +
                                 Optional(bearingTrueValue, 1) + ",," +
                                 status(arrivalCircleEntered_) + ",A"));
    if (!xteValid) return;
    std::string bearingText = ",";
    if (bearing) bearingText = Fixed(Normalized360(*bearing), 1) + (bearingTrue ? ",T" : ",M");
    out.push_back(FramedSentence(
        "IIAPB,A,A," + xteText + "," + steer + ",N," + status(arrivalCircleEntered_) + "," +
        status(perpendicularPassed_) + ",,," + id + "," + bearingText + ",,,A"));
}

}  // namespace skerrow
