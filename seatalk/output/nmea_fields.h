#pragma once

// Field texts shared by the NMEA 0183 sentences: numbers with a fixed count of
// decimals whatever the locale, two-digit clock parts, coordinates, and the
// dictionary's fields read by key.

#include <optional>
#include <string>
#include <string_view>

#include "seatalk/dictionary/datagram_dictionary.h"

namespace skerrow::nmea {

// A number with a fixed count of decimals, whatever the process's locale (a
// chart plotter reads a point, never a comma). Minus zero is written "0".
std::string Fixed(double value, int decimals, int integerDigits = 1);
std::string Optional(std::optional<double> value, int decimals);
std::string TwoDigits(unsigned value);
double Normalized360(double degrees);

// "knots,N,km/h,K": the knots to `decimals`, the km/h from that same rounded
// value with three more decimals, the exact product with 1.852, so that a
// reader of either field gets the same speed.
std::string KnotsAndKilometres(std::optional<double> knots, int decimals);

// "ddmm.mmmm,N" or "dddmm.mmmm,E"; nullopt for parts out of range (a sender's
// nonsense is not passed on as a position).
std::optional<std::string> CoordinateText(double degrees, double minutes, char hemisphere,
                                          int degreeDigits, double maxDegrees);

std::optional<std::string> Text(const DatagramDecode& d, std::string_view key);
// A flag that is absent counts as not set.
bool Flag(const DatagramDecode& d, std::string_view key);
// A flag that is absent counts as set (fields without an availability bit).
bool Available(const DatagramDecode& d, std::string_view key);

}  // namespace skerrow::nmea
