#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace skerrow {

// The boat's track as GPX 1.1:
//   <trk><trkseg><trkpt lat="50.1234567" lon="-1.2345678"><time>...</time>
//   <extensions><gpxtpx:TrackPointExtension><gpxtpx:speed>2.57</gpxtpx:speed>
//   <gpxtpx:course>123.5</gpxtpx:course></gpxtpx:TrackPointExtension></extensions>
//   </trkpt>...</trkseg></trk>
// A point for each change of position, at most one a second (a change within
// the second waits and is written when the second is over, or at the end).
// The position comes from 0x58 while it is heard (its minutes have three
// decimals) and from 0x50 with 0x51 otherwise. A point is timed by the bus's
// own clock once both 0x54 (time) and 0x56 (date) have been heard, carried
// forward by the chunk times between them; before that by the chunk's time.
// A silence of more than 60 s in the positions starts a new segment. Speed
// over ground (0x52, in m/s as the Garmin extension has it) and the true
// course (0x53's magnetic course plus the variation of 0x99) are given when
// heard within their staleness limit. Damaged datagrams are left out.
class GpxTrack {
public:
    GpxTrack();

    void Add(std::span<const std::uint8_t> datagram, std::chrono::system_clock::time_point time);
    // Writes the waiting point and closes the document.
    void Finish();

    // The text so far; the caller takes and clears it.
    std::string& Text() { return text_; }

private:
    using Time = std::chrono::system_clock::time_point;
    struct Point {
        double latitude;
        double longitude;
        Time time;     // what the point says: the bus's clock or the chunk's
        Time heardAt;  // the chunk's time
        std::optional<double> speedKnots;
        std::optional<double> courseTrue;
    };
    // A value heard on the bus with the chunk time it came.
    struct Heard {
        double value = 0;
        std::optional<Time> at;
        std::optional<double> Fresh(Time now, double staleSeconds) const;
    };

    void OnPosition(double latitude, double longitude, Time now);
    void OnBusTime(unsigned hours, unsigned minutes, unsigned seconds, Time now);
    void OnBusDate(unsigned year, unsigned month, unsigned day);
    void WriteDueOrWaiting(Time now);
    void Write(const Point& point);
    Time PointTime(Time now) const;

    Heard latitude50_;
    Heard longitude51_;
    std::optional<Time> last58_;
    Heard speed_;
    Heard course_;
    Heard variation_;

    // The bus clock: the last 0x54's time of day in seconds, the chunk time it
    // came at, the last 0x56's day, and the days the time has wrapped past
    // midnight since that date was heard.
    std::optional<int> busSecondOfDay_;
    Time busClockAt_{};
    std::optional<std::chrono::sys_days> busDate_;
    int busDaysAfterDate_ = 0;

    std::optional<Point> written_;  // the last point written
    std::optional<Point> waiting_;  // a change not yet written
    std::optional<Time> lastPositionAt_;
    bool segmentOpen_ = false;
    bool finished_ = false;
    std::string text_;
};

}  // namespace skerrow
