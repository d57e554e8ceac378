// The GPX track: points per change of position at most once a second, the
// bus's own clock over midnight, segments after a silence, speed and true
// course, the preferred position source, damage left out.
#include "seatalk/export/gpx_track.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "seatalk/simulate/encoders.h"
#include "seatalk/simulate/extra_encoders.h"

namespace skerrow {
namespace {

using namespace std::chrono;
using Time = system_clock::time_point;

const Time kStart = sys_days(year(2026) / 12 / 15) + hours(10);

Time At(double second) {
    return kStart + duration_cast<microseconds>(duration<double>(second));
}

// 0x58 at 50 deg N, 1 deg W plus `minutes` of latitude.
DatagramVector Position(double minutes) {
    return EncodePosition58({50, minutes}, false, {1, 0}, false);
}

struct Heard {
    double second;
    DatagramVector bytes;
};

std::string Track(const std::vector<Heard>& heard) {
    GpxTrack track;
    for (const auto& h : heard) track.Add(h.bytes, At(h.second));
    track.Finish();
    return track.Text();
}

// Each point as "lat lon time [speed] [course]", and "|" between segments.
std::vector<std::string> Points(const std::string& gpx) {
    std::vector<std::string> points;
    const std::regex piece(
        R"re(<trkseg>|<trkpt lat="([^"]+)" lon="([^"]+)"><time>([^<]+)</time>(?:<extensions><gpxtpx:TrackPointExtension>(?:<gpxtpx:speed>([^<]+)</gpxtpx:speed>)?(?:<gpxtpx:course>([^<]+)</gpxtpx:course>)?)?)re");
    for (std::sregex_iterator it(gpx.begin(), gpx.end(), piece), end; it != end; ++it) {
        const auto& m = *it;
        if (m.str(0) == "<trkseg>") {
            if (!points.empty()) points.push_back("|");
            continue;
        }
        std::string point = m.str(1) + " " + m.str(2) + " " + m.str(3);
        if (m[4].matched) point += " speed " + m.str(4);
        if (m[5].matched) point += " course " + m.str(5);
        points.push_back(point);
    }
    return points;
}

TEST(GpxTrack, APointPerChangeAtMostOnceASecond) {
    const auto gpx = Track({
        {0.0, Position(0)},
        {0.2, Position(0.6)},      // within the second: waits
        {0.4, Position(1.2)},      // replaces the waiting one
        {1.1, EncodeDepth00(10)},  // the second is over: the waiting point goes out
        {2.0, Position(1.2)},      // no change, no point
        {3.0, Position(1.8)},
        {3.5, Position(2.4)},  // waits until the end
    });
    EXPECT_TRUE(
        gpx.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\""));
    EXPECT_TRUE(gpx.ends_with("    </trkseg>\n  </trk>\n</gpx>\n")) << gpx;
    EXPECT_EQ(Points(gpx), (std::vector<std::string>{
                               "50.0000000 -1.0000000 2026-12-15T10:00:00.000Z",
                               "50.0200000 -1.0000000 2026-12-15T10:00:00.400Z",
                               "50.0300000 -1.0000000 2026-12-15T10:00:03.000Z",
                               "50.0400000 -1.0000000 2026-12-15T10:00:03.500Z",
                           }));
    // Without a position: a valid document with an empty track.
    EXPECT_TRUE(
        Track({{0, EncodeDepth00(3)}}).ends_with("<name>SeaTalk track</name>\n  </trk>\n</gpx>\n"));
}

TEST(GpxTrack, FilteredPositionOnlyWhileTheRawOneIsSilent) {
    const auto gpx = Track({
        {0.0, EncodeLatitude50({51, 0}, false)},
        {0.1, EncodeLongitude51({2, 30}, true)},  // 51 N, 2.5 E
        {1.0, Position(0)},                       // 50 N, 1 W: 0x58 leads now
        {2.0, EncodeLatitude50({51, 6}, false)},  // ignored while 0x58 is fresh
        {2.1, EncodeLongitude51({2, 30}, true)},
        {9.0, EncodeLatitude50({51, 12}, false)},  // 0x58 silent for 8 s
        {9.1, EncodeLongitude51({2, 30}, true)},
    });
    EXPECT_EQ(Points(gpx), (std::vector<std::string>{
                               "51.0000000 2.5000000 2026-12-15T10:00:00.100Z",
                               "50.0000000 -1.0000000 2026-12-15T10:00:01.000Z",
                               "51.2000000 2.5000000 2026-12-15T10:00:09.000Z",
                           }));
}

TEST(GpxTrack, TimedByTheBusClockAcrossMidnight) {
    const auto gpx = Track({
        {0.0, Position(0)},  // no bus clock yet: the chunk's time
        {0.5, EncodeTime54(23, 59, 58)},
        {1.0, Position(1)},  // time alone is not enough
        {1.5, EncodeDate56(2025, 6, 30)},
        {2.0, Position(2)},            // 23:59:58 + 1.5 s
        {2.5, EncodeTime54(0, 0, 0)},  // the date has not caught up yet
        {3.0, Position(3)},
        {4.0, EncodeDate56(2025, 7, 1)},
        {4.5, EncodeTime54(0, 0, 2)},
        {5.0, Position(4)},
    });
    EXPECT_EQ(Points(gpx), (std::vector<std::string>{
                               "50.0000000 -1.0000000 2026-12-15T10:00:00.000Z",
                               "50.0166667 -1.0000000 2026-12-15T10:00:01.000Z",
                               "50.0333333 -1.0000000 2025-06-30T23:59:59.500Z",
                               "50.0500000 -1.0000000 2025-07-01T00:00:00.500Z",
                               "50.0666667 -1.0000000 2025-07-01T00:00:02.500Z",
                           }));
}

TEST(GpxTrack, NewSegmentAfterMoreThanAMinuteWithoutPosition) {
    const auto gpx = Track({
        {0, Position(0)},
        {60, Position(1)},  // exactly a minute: same segment
        {121, Position(2)},
        {122, Position(3)},
    });
    EXPECT_EQ(Points(gpx), (std::vector<std::string>{
                               "50.0000000 -1.0000000 2026-12-15T10:00:00.000Z",
                               "50.0166667 -1.0000000 2026-12-15T10:01:00.000Z",
                               "|",
                               "50.0333333 -1.0000000 2026-12-15T10:02:01.000Z",
                               "50.0500000 -1.0000000 2026-12-15T10:02:02.000Z",
                           }));
}

TEST(GpxTrack, SpeedInMetresPerSecondAndTrueCourseWhenKnown) {
    const auto gpx = Track({
        {0.0, EncodeSpeedOverGround52(10)},
        {0.1, EncodeMagneticCourse53(90)},
        {0.2, Position(0)},            // speed; course only with a variation
        {1.0, EncodeVariation99(-3)},  // 3 deg W
        {1.5, Position(1)},
        {20, Position(2)},  // speed and course stale after 7 s, the variation after 30 s
    });
    EXPECT_EQ(Points(gpx), (std::vector<std::string>{
                               "50.0000000 -1.0000000 2026-12-15T10:00:00.200Z speed 5.144",
                               "50.0166667 -1.0000000 2026-12-15T10:00:01.500Z speed 5.144 "
                               "course 87.0",
                               "50.0333333 -1.0000000 2026-12-15T10:00:20.000Z",
                           }));
}

TEST(GpxTrack, DamagedDatagramsAreLeftOut) {
    DatagramVector shortPosition = Position(5);
    shortPosition.pop_back();
    const auto gpx = Track({
        {0, Position(0)},
        {2, shortPosition},
        {3, DatagramVector{0x54, 0x01, 0x00}},  // a time a byte short
        {4, Position(1)},
    });
    EXPECT_EQ(Points(gpx), (std::vector<std::string>{
                               "50.0000000 -1.0000000 2026-12-15T10:00:00.000Z",
                               "50.0166667 -1.0000000 2026-12-15T10:00:04.000Z",
                           }));
}

}  // namespace
}  // namespace skerrow
