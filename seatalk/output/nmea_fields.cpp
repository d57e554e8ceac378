/*
 * Turns numbers and dictionary fields into the texts that sentences are joined from. Rounding to
 * decimals ends in Fixed, which the optional, speed and coordinate texts build on, so padding and
 * the decimal point come out alike. The field readers check both presence and type, so a field of
 * another type doesn't throw.
 */
#include "seatalk/output/nmea_fields.h"

#include <array>
#include <charconv>
#include <cmath>

namespace skerrow::nmea {

namespace {
constexpr double kKilometresPerNauticalMile = 1.852;
}  // namespace

std::string Fixed(double value, int decimals, int integerDigits) {
    const double scale = std::pow(10.0, decimals);
    // Rounds halves away from zero before formatting, so 0.25 to one decimal gives 0.3; to_chars
    // alone would give 0.2.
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
    // fmod keeps the sign of its input: -10 stays -10 and becomes 350 below, while 370 gives 10.
    double d = std::fmod(degrees, 360.0);
    if (d < 0) d += 360.0;
    return d;
}

std::string KnotsAndKilometres(std::optional<double> knots, int decimals) {
    if (!knots) return ",N,,K";
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(*knots * scale) / scale;
    // 5.04 knots at one decimal become 5.0, then 9.2600 km/h, not the 9.3341 of the unrounded
    // speed.
    return Fixed(rounded, decimals) + ",N," +
           Fixed(rounded * kKilometresPerNauticalMile, decimals + 3) + ",K";
}

std::optional<std::string> CoordinateText(double degrees, double minutes, char hemisphere,
                                          int degreeDigits, double maxDegrees) {
    if (degrees < 0 || degrees > maxDegrees || minutes < 0 || minutes >= 60) return std::nullopt;
    std::string minuteText = Fixed(minutes, 4, 2);
    // 59.99996 passes the range check but rounds to "60.0000"; it is refused, not carried into the
    // next degree.
    if (minuteText.starts_with("60")) return std::nullopt;
    return Fixed(degrees, 0, degreeDigits) + minuteText + "," + std::string(1, hemisphere);
}

std::optional<std::string> Text(const DatagramDecode& d, std::string_view key) {
    const DatagramField* field = d.Find(key);
    if (field == nullptr) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&field->value)) return *text;
    return std::nullopt;
}

bool Flag(const DatagramDecode& d, std::string_view key) {
    const DatagramField* field = d.Find(key);
    if (field == nullptr) return false;
    const auto* flag = std::get_if<bool>(&field->value);
    return flag != nullptr && *flag;
}

bool Available(const DatagramDecode& d, std::string_view key) {
    // A field that is present but isn't a flag counts as unavailable, since Flag returns false for
    // it.
    return d.Find(key) == nullptr || Flag(d, key);
}

}  // namespace skerrow::nmea
