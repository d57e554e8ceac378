/*
 * Builds a GPX track from position, speed, course, variation and clock datagrams. Add decodes
 * those it needs and stores their values with the arrival time; a new position goes through
 * OnPosition, which holds it as the one waiting point. WriteDueOrWaiting passes that point to
 * Write once the spacing allows. Finish writes what still waits and closes the elements the
 * constructor opened, so the text is a complete document only after it.
 */
#include "seatalk/export/gpx_track.h"

#include <cstdio>

#include "seatalk/dictionary/datagram_dictionary.h"
#include "seatalk/output/json_lines.h"

namespace skerrow {
namespace {

constexpr auto kMinimumSpacing = std::chrono::seconds(1);
constexpr auto kSegmentGap = std::chrono::seconds(60);
// A nautical mile is 1852 m, so one knot is about 0.5144 m/s and 5 knots are written as 2.572.
constexpr double kKnotInMetresPerSecond = 1852.0 / 3600.0;

double StaleSeconds(std::uint8_t command) {
    const DictionaryEntry* entry = FindDictionaryEntry(command);
    // With a limit of 0, a value from a command byte the dictionary lacks is stale as soon as any
    // time has passed.
    return entry ? entry->staleAfterSeconds : 0;
}

double Seconds(std::chrono::system_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

}  // namespace

std::optional<double> GpxTrack::Heard::Fresh(Time now, double staleSeconds) const {
    // A value exactly at its limit still counts as fresh; one never heard does not.
    if (!at || Seconds(now - *at) > staleSeconds) return std::nullopt;
    return value;
}

GpxTrack::GpxTrack() {
    text_ +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"Skerrow\" xmlns=\"http://www.topografix.com/GPX/1/1\"\n"
        "     xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\"\n"
        "     xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
        "     xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
        "http://www.topografix.com/GPX/1/1/gpx.xsd\">\n"
        "  <trk>\n"
        "    <name>SeaTalk track</name>\n";
}

void GpxTrack::Add(std::span<const std::uint8_t> datagram, Time time) {
    if (datagram.empty() || finished_) return;
    const std::uint8_t command = datagram[0];
    switch (command) {
        case 0x50:
        case 0x51:
        case 0x52:
        case 0x53:
        case 0x54:
        case 0x56:
        case 0x58:
        case 0x99:
            break;
        default:
            // Other datagrams still move the time on, so a waiting point can be written without a
            // new position.
            WriteDueOrWaiting(time);
            return;
    }
    const DatagramDecode decode = DescribeDatagram(datagram);
    if (decode.damaged) return;
    // 0x58 counts as heard while it is fresh; after that 0x50 and 0x51 lead.
    if (last58_ && Seconds(time - *last58_) > StaleSeconds(0x58)) last58_.reset();
    const auto number = [&](const char* key) { return decode.Number(key).value_or(0); };
    switch (command) {
        case 0x50:
            latitude50_ = {number("latitude"), time};
            // The latitude is stored even while 0x58 leads, so that it can be paired as soon as
            // 0x58 goes stale. The longitude below works the same way.
            if (auto lon = longitude51_.Fresh(time, StaleSeconds(0x51));
                lon && !last58_.has_value()) {
                OnPosition(latitude50_.value, *lon, time);
            }
            break;
        case 0x51:
            longitude51_ = {number("longitude"), time};
            if (auto lat = latitude50_.Fresh(time, StaleSeconds(0x50));
                lat && !last58_.has_value()) {
                OnPosition(*lat, longitude51_.value, time);
            }
            break;
        case 0x52:
            speed_ = {number("speed_over_ground"), time};
            break;
        case 0x53:
            course_ = {number("course_over_ground_magnetic"), time};
            break;
        case 0x54:
            OnBusTime(static_cast<unsigned>(number("hour")),
                      static_cast<unsigned>(number("minute")),
                      static_cast<unsigned>(number("second")), time);
            break;
        case 0x56:
            OnBusDate(static_cast<unsigned>(number("year")), static_cast<unsigned>(number("month")),
                      static_cast<unsigned>(number("day")));
            break;
        case 0x58:
            last58_ = time;
            OnPosition(number("latitude"), number("longitude"), time);
            break;
        case 0x99:
            variation_ = {number("magnetic_variation"), time};
            break;
        default:
            break;
    }
    WriteDueOrWaiting(time);
}

void GpxTrack::OnPosition(double latitude, double longitude, Time now) {
    if (lastPositionAt_ && now - *lastPositionAt_ > kSegmentGap) {
        // The waiting point belongs before the silence, so it must be written while the old
        // segment is still open.
        if (waiting_) Write(*waiting_);
        waiting_.reset();
        if (segmentOpen_) text_ += "    </trkseg>\n";
        segmentOpen_ = false;
    }
    // Set even when the position has not changed, so a boat lying still but still sending does not
    // start a new segment.
    lastPositionAt_ = now;
    const auto at = [&](const std::optional<Point>& point) {
        return point && point->latitude == latitude && point->longitude == longitude;
    };
    if (at(waiting_) || (!waiting_ && at(written_))) return;  // no change
    if (at(written_)) {
        waiting_.reset();  // back where the last point was written
        return;
    }
    std::optional<double> course;
    if (auto magnetic = course_.Fresh(now, StaleSeconds(0x53))) {
        if (auto variation = variation_.Fresh(now, StaleSeconds(0x99))) {
            // Brings the sum into 0 to 360: 355 with a variation of 10 gives 365 and then 5, while
            // 2 with -5 gives -3 and then 357.
            double heading = *magnetic + *variation;
            while (heading >= 360) heading -= 360;
            while (heading < 0) heading += 360;
            course = heading;
        }
    }
    // Replaces any point already waiting, so the newest change wins. Time, speed and course are
    // taken now, as the position is heard, not when the point is written.
    waiting_ = Point{
        latitude, longitude, PointTime(now), now, speed_.Fresh(now, StaleSeconds(0x52)), course};
}

void GpxTrack::WriteDueOrWaiting(Time now) {
    if (!waiting_) return;
    // The spacing is measured in arrival times, so a jump of the bus clock cannot hold points
    // back. After a point heard at 10.0 s, a change at 10.4 s waits for a datagram at 11.0 s or
    // later. The first point of a segment does not wait.
    if (written_ && segmentOpen_ && now - written_->heardAt < kMinimumSpacing) return;
    // Write gets a reference into waiting_, so the reset has to come after it.
    Write(*waiting_);
    waiting_.reset();
}

void GpxTrack::Write(const Point& point) {
    // The segment is opened by its first point, so a silence at the end leaves no empty segment
    // behind.
    if (!segmentOpen_) text_ += "    <trkseg>\n";
    segmentOpen_ = true;
    char line[160];
    std::snprintf(line, sizeof line, "      <trkpt lat=\"%.7f\" lon=\"%.7f\"><time>%s</time>",
                  point.latitude, point.longitude, Iso8601Utc(point.time).c_str());
    text_ += line;
    if (point.speedKnots || point.courseTrue) {
        text_ += "<extensions><gpxtpx:TrackPointExtension>";
        if (point.speedKnots) {
            std::snprintf(line, sizeof line, "<gpxtpx:speed>%.3f</gpxtpx:speed>",
                          *point.speedKnots * kKnotInMetresPerSecond);
            text_ += line;
        }
        if (point.courseTrue) {
            std::snprintf(line, sizeof line, "<gpxtpx:course>%.1f</gpxtpx:course>",
                          *point.courseTrue);
            text_ += line;
        }
        text_ += "</gpxtpx:TrackPointExtension></extensions>";
    }
    text_ += "</trkpt>\n";
    written_ = point;
}

void GpxTrack::OnBusTime(unsigned hours, unsigned minutes, unsigned seconds, Time now) {
    if (hours > 23 || minutes > 59 || seconds > 59) return;
    const int second = static_cast<int>(hours * 3600 + minutes * 60 + seconds);
    // Past midnight before the date datagram has caught up: the time of day
    // runs backwards by most of a day.
    if (busSecondOfDay_ && second < *busSecondOfDay_ - 12 * 3600) ++busDaysAfterDate_;
    busSecondOfDay_ = second;
    busClockAt_ = now;
}

void GpxTrack::OnBusDate(unsigned year, unsigned month, unsigned day) {
    const std::chrono::year_month_day date{std::chrono::year(static_cast<int>(year)),
                                           std::chrono::month(month), std::chrono::day(day)};
    if (!date.ok()) return;
    const std::chrono::sys_days days(date);
    // A repeat of the same date must keep the count of days, or the old date sent again after
    // midnight would set the track back a day.
    if (busDate_ == days) return;
    busDate_ = days;
    busDaysAfterDate_ = 0;
}

GpxTrack::Time GpxTrack::PointTime(Time now) const {
    if (!busSecondOfDay_ || !busDate_) return now;
    // The time since the last 0x54 is added on top, so the result can run past midnight by itself:
    // second 86390 of 15 December and 15 s more give 00:00:05 on the 16th.
    return Time(*busDate_) + std::chrono::days(busDaysAfterDate_) +
           std::chrono::seconds(*busSecondOfDay_) + (now - busClockAt_);
}

void GpxTrack::Finish() {
    // A second call would close the document twice; the flag also makes Add ignore later
    // datagrams.
    if (finished_) return;
    finished_ = true;
    // Written whatever the spacing, since no later datagram will release it.
    if (waiting_) Write(*waiting_);
    waiting_.reset();
    if (segmentOpen_) text_ += "    </trkseg>\n";
    text_ += "  </trk>\n</gpx>\n";
}

}  // namespace skerrow
