// The lines skerrow-log and the window send: each format's lines for the same
// datagrams, in order, each whole, handed on as its datagram completes.
#include "seatalk/output/line_formatter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace skerrow {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct FormatCase {
    LineFormat format;
    std::vector<std::string> lines;
};

TEST(LineFormatter, EachFormatsLinesInTheOrderOfTheDatagrams) {
    // Depth 31.9 ft, then a damaged depth (wrong length), then an unknown
    // command byte: NMEA 0183 passes on only the first, $STALK and JSON all.
    const std::vector<Bytes> datagrams{
        {0x00, 0x02, 0x60, 0x3F, 0x01}, {0x00, 0x01, 0x60, 0x3F}, {0xF7, 0x00, 0x12}};
    const auto at = std::chrono::sys_days(std::chrono::year(2026) / 5 / 1) +
                    std::chrono::hours(12) + std::chrono::milliseconds(250);
    const std::vector<FormatCase> cases{
        {LineFormat::Nmea0183, {"$IIDBT,31.9,f,9.72,M,5.32,F*22\r\n", "$IIDPT,9.72,*52\r\n"}},
        {LineFormat::Stalk,
         {"$STALK,00,02,60,3F,01*1D\r\n", "$STALK,00,01,60,3F*33\r\n", "$STALK,F7,00,12*1F\r\n"}},
        {LineFormat::Json, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        std::vector<std::size_t> afterDatagram;
        LineFormatter formatter(c.format, [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(formatter.Format(), c.format);
        formatter.SetTime(at);
        for (const auto& d : datagrams) {
            formatter.OnDatagram(d);
            afterDatagram.push_back(lines.size());
        }
        if (c.format != LineFormat::Json) {
            EXPECT_EQ(lines, c.lines);
            continue;
        }
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(afterDatagram, (std::vector<std::size_t>{1, 2, 3}));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(lines[i].starts_with("{\"time\":\"2026-05-01T12:00:00.250Z\","))
                << lines[i];
            EXPECT_EQ(lines[i].find('\n'), lines[i].size() - 1) << "one object a line";
        }
        EXPECT_NE(lines[0].find("\"bytes\":\"00 02 60 3F 01\""), std::string::npos);
        EXPECT_NE(lines[1].find("\"damaged\":"), std::string::npos);
        EXPECT_NE(lines[2].find("\"command\":247"), std::string::npos);
    }
}

}  // namespace
}  // namespace skerrow
