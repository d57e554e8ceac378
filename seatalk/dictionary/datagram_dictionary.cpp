/*
 * Turns a raw SeaTalk datagram into named fields by looking up its command byte in one constant
 * table and calling that entry's decode function. The table must stay sorted by command byte,
 * because the lookup is a binary search, and a compile-time check enforces this. A datagram first
 * has its length tested against the entry, then against the length its own attribute byte
 * announces, and only then do its bytes reach a decode function. The result object can be used
 * again: per-decode state is reset at the start and leftover fields are cut off at the end.
 */
#include "seatalk/dictionary/datagram_dictionary.h"

#include <algorithm>
#include <array>

#include "seatalk/dictionary/families.h"

namespace skerrow {
namespace {

using namespace dictionary;

// Staleness: 5 s for what instruments send every second; 7 s for GPS data
// (an ST70 raises "GPS lost" after 7 s without 0x58); about three send
// intervals for what comes every few seconds; kNeverStale for events,
// set-up, modes and power-on messages.
constexpr double kEverySecond = 5;
constexpr double kGps = 7;
// The value is 0, so code that compares silence with a limit has to test for it first, or such an
// entry would count as stale at once.
constexpr double kNever = kNeverStale;

// One entry per command byte, in command byte order.
// clang-format off
constexpr std::array kEntries = std::to_array<DictionaryEntry>({
    {0x00, "Depth below transducer",               5, 0,  kEverySecond, DescribeDepth00},
    {0x01, "Equipment ID",                         8, 0,  kNever,       DescribeEquipmentId01},
    {0x05, "Engine RPM and pitch",                 6, 0,  10,           DescribeEngine05},
    {0x10, "Apparent wind angle",                  4, 0,  kEverySecond, DescribeApparentWindAngle10},
    {0x11, "Apparent wind speed",                  4, 0,  kEverySecond, DescribeApparentWindSpeed11},
    {0x20, "Speed through water",                  4, 0,  kEverySecond, DescribeSpeedThroughWater20},
    {0x21, "Trip mileage",                         5, 0,  30,           DescribeTripLog21},
    {0x22, "Total mileage",                        5, 0,  30,           DescribeTotalLog22},
    {0x23, "Water temperature, whole degrees",     4, 0,  kEverySecond, DescribeWaterTemperature23},
    {0x24, "Display units, distance and speed",    5, 0,  kNever,       DescribeDisplayUnits24},
    {0x25, "Total and trip log",                   7, 0,  30,           DescribeTotalAndTrip25},
    {0x26, "Speed through water, hundredths",      7, 0,  kEverySecond, DescribeSpeedThroughWater26},
    {0x27, "Water temperature, tenths",            4, 0,  kEverySecond, DescribeWaterTemperature27},
    {0x30, "Lamp intensity",                       3, 0,  kNever,       DescribeLamp},
    {0x36, "Cancel man overboard",                 3, 0,  kNever,       DescribeNothing},
    {0x38, "Codelock data",                        4, 0,  kNever,       DescribeCodelock38},
    {0x50, "Latitude (filtered)",                  5, 0,  kGps,         DescribeLatitude50},
    {0x51, "Longitude (filtered)",                 5, 0,  kGps,         DescribeLongitude51},
    {0x52, "Speed over ground",                    4, 0,  kGps,         DescribeSpeedOverGround52},
    {0x53, "Course over ground (magnetic)",        3, 0,  kGps,         DescribeCourseOverGround53},
    // Some Raystar GPS units send the time only every 10 s.
    {0x54, "UTC time",                             4, 0,  30,           DescribeTime54},
    {0x55, "TRACK key on GPS",                     4, 0,  kNever,       DescribeTrackKey55},
    {0x56, "Date",                                 4, 0,  30,           DescribeDate56},
    {0x57, "Satellite count and HDOP",             3, 0,  15,           DescribeSatelliteInfo57},
    {0x58, "Position (raw)",                       8, 0,  kGps,         DescribePosition58},
    // An idle E80 sends a 4-byte form.
    {0x59, "Countdown timer",                      5, 4,  kNever,       DescribeCountdownTimer59},
    // Meaning unknown; seen every ~5 s on a bus of depth, wind and log instruments.
    {0x60, "Undocumented (15 bytes)",             15, 0,  20,           DescribeNothing},
    {0x61, "E-80 status",                          6, 0,  30,           DescribeNothing},
    {0x65, "Fathom display units",                 3, 0,  kNever,       DescribeFathomUnits65},
    {0x66, "Wind alarm",                           3, 0,  kNever,       DescribeWindAlarm66},
    {0x68, "Alarm acknowledge key",                4, 0,  kNever,       DescribeAlarmAcknowledge68},
    {0x6C, "Second equipment ID",                  8, 0,  kNever,       DescribeSecondEquipmentId6C},
    {0x6E, "Man overboard",                       10, 0,  kNever,       DescribeNothing},
    {0x70, "ST60 Maxiview remote key",             3, 0,  kNever,       DescribeRemoteKey70},
    {0x80, "Lamp intensity",                       3, 0,  kNever,       DescribeLamp},
    {0x81, "Course computer setup",                4, 3,  kNever,       DescribeNothing},
    {0x82, "Target waypoint name",                 8, 0,  15,           DescribeWaypointName82},
    {0x83, "Course computer status",              10, 0,  kNever,       DescribeCourseComputerStatus83},
    {0x84, "Heading, autopilot course and rudder", 9, 0,  kEverySecond, DescribeHeading84},
    {0x85, "Navigation to waypoint",               9, 0,  10,           DescribeNavigationToWaypoint85},
    {0x86, "Keystroke",                            4, 0,  kNever,       DescribeKeystroke86},
    {0x87, "Response level",                       3, 0,  kNever,       DescribeResponseLevel87},
    {0x88, "Autopilot parameter",                  6, 0,  kNever,       DescribeAutopilotParameter88},
    {0x89, "Compass heading",                      5, 0,  kEverySecond, DescribeCompassHeading89},
    {0x90, "Device identification",                3, 0,  30,           DescribeDeviceIdentification90},
    {0x91, "Set rudder gain",                      3, 0,  kNever,       DescribeSetRudderGain91},
    {0x92, "Set autopilot parameter",              5, 0,  kNever,       DescribeSetAutopilotParameter92},
    {0x93, "Enter autopilot setup",                3, 0,  kNever,       DescribeNothing},
    {0x95, "Heading in value-setting mode",        9, 0,  kNever,       DescribeValueSettingHeading95},
    {0x97, "Autopilot probe (undocumented)",       3, 0,  kNever,       DescribeNothing},
    {0x98, "Autopilot probe reply (undocumented)", 3, 0,  kNever,       DescribeNothing},
    {0x99, "Magnetic variation",                   3, 0,  30,           DescribeVariation99},
    {0x9A, "Version string",                      12, 0,  kNever,       DescribeVersionString9A},
    {0x9C, "Heading and rudder",                   4, 0,  kEverySecond, DescribeHeadingAndRudder9C},
    // An E80 once sent a 16-byte form.
    {0x9E, "Waypoint definition",                 15, 16, kNever,       DescribeWaypointDefinition9E},
    {0xA1, "Destination waypoint info",           16, 0,  30,           DescribeDestinationWaypointA1},
    {0xA2, "Arrival info",                         7, 0,  kNever,       DescribeArrivalA2},
    {0xA3, "Rudder angle, 0.05 degrees",           5, 0,  10,           DescribeRudderAngleA3},
    {0xA4, "Device query and answer",              5, 9,  kNever,       DescribeDeviceQueryA4},
    {0xA5, "GPS fix and satellite detail",         0, 0,  15,           DescribeGpsDetailA5},
    {0xA7, "GPS, meaning unknown",                12, 0,  30,           DescribeNothing},
    {0xA8, "Guard zone alarm",                     6, 0,  kNever,       DescribeGuardZoneAlarm},
    {0xAB, "Guard zone alarm",                     6, 0,  kNever,       DescribeGuardZoneAlarm},
    {0xAC, "Cross-track error, 0.001 nm",          5, 0,  10,           DescribeCrossTrackErrorAC},
    {0xAD, "Undocumented (E80)",                   0, 0,  kNever,       DescribeNothing},
});
// clang-format on

constexpr bool InCommandOrder() {
    // Starts at 1 because each entry is compared with the one before it.
    for (std::size_t i = 1; i < kEntries.size(); ++i) {
        // The comparison is strict, so a command byte entered twice fails just as a misplaced one
        // does.
        if (kEntries[i - 1].command >= kEntries[i].command) return false;
    }
    return true;
}
// A new entry put in the wrong place stops the build here instead of making FindDictionaryEntry
// miss commands at run time.
static_assert(InCommandOrder(), "one entry per command byte, in order");

std::string ExpectedLengths(const DictionaryEntry& entry) {
    // The attribute's low nibble runs from 0 to 15 and three bytes are added to it, which gives
    // the range 3 to 18.
    if (entry.length == 0) return "3 to 18";
    std::string text = std::to_string(entry.length);
    // For 0x59, with lengths 5 and 4, the text becomes "5 or 4".
    if (entry.otherLength != 0) text += " or " + std::to_string(entry.otherLength);
    return text;
}

// The damage of a datagram's length, if any.
std::optional<std::string> LengthDamage(const DictionaryEntry* entry, std::size_t size) {
    // The text only for a damaged one: every datagram of a stream comes here.
    if (size >= 3 && (!entry || entry->AcceptsLength(size))) return std::nullopt;
    const std::string length = "length " + std::to_string(size);
    // Below three bytes even an unknown command is damaged. This also guarantees that the
    // attribute byte exists before DescribeInto reads it.
    if (size < 3) return length + ", expected " + (entry ? ExpectedLengths(*entry) : "3 to 18");
    // The entry cannot be null here: with three bytes or more, an unknown command has already
    // returned without damage.
    return length + ", expected " + ExpectedLengths(*entry);
}

}  // namespace

bool DictionaryEntry::AcceptsLength(std::size_t size) const {
    if (length == 0) return size >= 3 && size <= 18;
    // A second length of 0 means there is none, so it has to be excluded or a size of 0 would
    // match it.
    return size == length || (otherLength != 0 && size == otherLength);
}

// The pointer leads into the fields vector, so it must not be kept across another decode into the
// same object, which may overwrite, move or drop that field.
const DatagramField* DatagramDecode::Find(std::string_view key) const {
    for (const auto& field : fields) {
        if (field.key == key) return &field;
    }
    return nullptr;
}

// A text or flag is not converted. After a countdown of 1:02:03, "timer_seconds" gives 3723, while
// "timer" holds text and gives nothing.
std::optional<double> DatagramDecode::Number(std::string_view key) const {
    const DatagramField* field = Find(key);
    if (!field || !std::holds_alternative<double>(field->value)) return std::nullopt;
    return std::get<double>(field->value);
}

// The span views the constant table, so it stays valid for the whole run of the program.
std::span<const DictionaryEntry> DictionaryEntries() {
    return kEntries;
}

const DictionaryEntry* FindDictionaryEntry(std::uint8_t command) {
    // Finds the first entry whose command is not below the one sought. For 0x02 that is the entry
    // of 0x05, so the match still has to be confirmed afterwards.
    const auto it = std::lower_bound(
        kEntries.begin(), kEntries.end(), command,
        [](const DictionaryEntry& entry, std::uint8_t c) { return entry.command < c; });
    // The end test comes first because a command above the last entry, such as 0xFF, leaves
    // nothing to dereference.
    return it != kEntries.end() && it->command == command ? &*it : nullptr;
}

namespace {
// Declared ahead because DescribeDatagram calls it before its definition; both unnamed namespace
// blocks are the same namespace within this source file.
void DescribeInto(std::span<const std::uint8_t> datagram, DatagramDecode& out);
}  // namespace

DatagramDecode DescribeDatagram(std::span<const std::uint8_t> datagram) {
    DatagramDecode out;
    DescribeDatagram(datagram, out);
    return out;
}

// The labels setting is left as the caller put it, so it carries over from one decode to the next.
void DescribeDatagram(std::span<const std::uint8_t> datagram, DatagramDecode& out) {
    out.command = 0;
    // Only the count goes back to zero. The old fields stay in the vector for now, so that their
    // strings can be written over.
    out.filled = 0;
    out.damaged.reset();
    DescribeInto(datagram, out);
    // Drops what an earlier, longer decode left behind: with five old fields and two filled now,
    // the last three go. After an early return the count is still 0, so no stale fields survive
    // beside the damage text.
    out.fields.resize(out.filled);
}
namespace {

void DescribeInto(std::span<const std::uint8_t> datagram, DatagramDecode& out) {
    // The name is a view, which is sound because it refers to a literal or to a name in the
    // constant table.
    out.name = "unknown";
    if (datagram.empty()) {
        out.damaged = "empty datagram";
        return;
    }
    // Set before the length checks, so a damaged datagram still shows which command it carried.
    out.command = datagram[0];
    const DictionaryEntry* entry = FindDictionaryEntry(out.command);
    if (entry) out.name = entry->name;

    if (auto damage = LengthDamage(entry, datagram.size())) {
        out.damaged = std::move(damage);
        return;
    }
    // The attribute's low nibble announces the length; a datagram that
    // contradicts its own attribute cannot be placed.
    const std::size_t announced = 3u + (datagram[1] & 0x0Fu);
    // Applies to unknown commands too, and catches an accepted length that the attribute
    // contradicts. A 4-byte 0x59 with attribute 0x22 fits the table, but 3 + 2 announces 5, so it
    // is damaged.
    if (datagram.size() != announced) {
        out.damaged = "length " + std::to_string(datagram.size()) + ", attribute announces " +
                      std::to_string(announced);
        return;
    }
    // Both length checks have passed, which lets a decode function index bytes by position; one
    // whose entry accepts two lengths must itself allow for the shorter. An unknown command with a
    // consistent length ends with no fields and no damage.
    if (entry) entry->decode(datagram, out);
}

}  // namespace

}  // namespace skerrow
