// The GPS's sentences: GGA, RMC and GLL for each position passed on, ZDA for
// each time, and what GGA takes from the satellite datagrams (0x57, 0xA5).
#include <cmath>
#include <utility>

#include "seatalk/output/nmea0183_sentences.h"
#include "seatalk/output/nmea_checksum.h"
#include "seatalk/output/nmea_fields.h"

namespace skerrow {

using nmea::CoordinateText;
using nmea::Fixed;
using nmea::Optional;
using nmea::Text;
using nmea::TwoDigits;

// 0x50 latitude, 0x51 longitude (0.01'), 0x58 both (0.001'). The source rule
// is described with the class.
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
    if (d.command == 0x58) {
        filteredWithoutRaw_ = 0;
        if (latitude && longitude) FixSentences(Fix{*latitude, *longitude}, out);
        return;
    }
    if (d.command == 0x50) {
        filteredLatitude_ = latitude;
        return;
    }
    // 0x51 completes the pair begun by 0x50: one fix per pair.
    const auto pairedLatitude = std::exchange(filteredLatitude_, std::nullopt);
    if (filteredWithoutRaw_ < kFilteredFixesWithoutRaw) {
        ++filteredWithoutRaw_;
        return;
    }
    if (pairedLatitude && longitude) FixSentences(Fix{*pairedLatitude, *longitude}, out);
}

// 0x57 and 0xA5 57: satellites and HDOP from either, whichever spoke last;
// fix quality, antenna altitude, geoid separation and the differential
// station from 0xA5 57, each only where its sender marks it available.
void Nmea0183Translator::GpsDetail(const DatagramDecode& d) {
    auto whole = [&](std::string_view key) -> std::optional<unsigned> {
        const auto value = d.Number(key);
        if (!value || *value < 0) return std::nullopt;
        return static_cast<unsigned>(*value);
    };
    if (const auto sats = whole("satellites"); sats && nmea::Available(d, "satellites_available")) {
        satellites_ = sats;
    }
    if (const auto hdop = d.Number("hdop"); hdop && nmea::Available(d, "hdop_available")) {
        hdop_ = hdop;
    }
    if (d.command != 0xA5 || d.Find("fix_quality") == nullptr) return;
    if (nmea::Flag(d, "fix_quality_available")) fixQuality_ = whole("fix_quality");
    altitude_ = d.Number("antenna_height");
    geoidSeparation_ = d.Number("geoid_separation");
    differentialAge_ =
        nmea::Flag(d, "differential_age_available") ? d.Number("differential_age") : std::nullopt;
    differentialStation_ = nmea::Flag(d, "differential_station_available")
                               ? whole("differential_station")
                               : std::nullopt;
}

// 0x54 (time) gives ZDA once the date is known and dates the next position;
// 0x56 (date) only updates the date.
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
    timeFresh_ = true;
    if (!date_) return;
    out.push_back(FramedSentence("IIZDA," + TwoDigits(time_->hour) + TwoDigits(time_->minute) +
                                 TwoDigits(time_->second) + ".00," + TwoDigits(date_->day) + "," +
                                 TwoDigits(date_->month) + "," + std::to_string(date_->year) +
                                 ",,"));
}

// GGA (once the GPS has said its fix quality), RMC (with a time of this
// position and a date) and GLL, all for the same position.
void Nmea0183Translator::FixSentences(const Fix& fix, std::vector<std::string>& out) {
    std::string clock;
    if (timeFresh_ && time_) {
        clock =
            TwoDigits(time_->hour) + TwoDigits(time_->minute) + TwoDigits(time_->second) + ".00";
    }
    timeFresh_ = false;
    const auto lat =
        CoordinateText(fix.latitude.degrees, fix.latitude.minutes, fix.latitude.hemisphere, 2, 90);
    const auto lon = CoordinateText(fix.longitude.degrees, fix.longitude.minutes,
                                    fix.longitude.hemisphere, 3, 180);
    if (!lat || !lon) return;
    const std::string position = *lat + "," + *lon;
    if (fixQuality_) out.push_back(FramedSentence(GgaBody(position, clock)));
    if (!clock.empty() && date_) out.push_back(FramedSentence(RmcBody(position, clock)));
    out.push_back(FramedSentence("IIGLL," + position + "," + clock + ",A,A"));
}

// GGA: time, position, quality, satellites in use, HDOP, antenna altitude (m),
// geoid separation (m), differential age (s) and station. The bus gives the
// heights in whole metres; written so, the longest GGA the bus can fill stays
// within the 82 characters of a sentence.
std::string Nmea0183Translator::GgaBody(const std::string& position,
                                        const std::string& clock) const {
    return "IIGGA," + clock + "," + position + "," + std::to_string(*fixQuality_) + "," +
           (satellites_ ? TwoDigits(*satellites_) : std::string()) + "," + Optional(hdop_, 1) +
           "," + Optional(altitude_, 0) + ",M," + Optional(geoidSeparation_, 0) + ",M," +
           Optional(differentialAge_, 0) + "," +
           (differentialStation_ ? Fixed(*differentialStation_, 0, 4) : std::string());
}

// RMC: time, status, position, SOG (kn), COG true, date ddmmyy, variation E/W, mode.
std::string Nmea0183Translator::RmcBody(const std::string& position,
                                        const std::string& clock) const {
    std::string variation = ",";
    if (variationEast_) {
        variation = Fixed(std::fabs(*variationEast_), 1) + (*variationEast_ < 0 ? ",W" : ",E");
    }
    return "IIRMC," + clock + ",A," + position + "," + Optional(speedOverGround_, 1) + "," +
           Optional(TrueFromMagnetic(courseMagnetic_), 1) + "," + TwoDigits(date_->day) +
           TwoDigits(date_->month) + TwoDigits(date_->year % 100) + "," + variation + ",A";
}

}  // namespace skerrow
