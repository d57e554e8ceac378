// NMEA 0183 and $STALK sentences from datagrams. Expected checksums are the
// datagram reference's worked examples (and, for RMB, APB and HDG, which it
// does not show, XOR sums computed apart with Python), never this code.
#include "seatalk/output/nmea0183_sentences.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "seatalk/output/nmea_checksum.h"
#include "seatalk/output/stalk_sentences.h"

namespace skerrow {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<std::string> Feed(Nmea0183Translator& t, const std::vector<Bytes>& datagrams) {
    std::vector<std::string> all;
    for (const auto& d : datagrams) {
        for (auto& s : t.Translate(d)) all.push_back(std::move(s));
    }
    return all;
}

struct WorkedCase {
    std::vector<Bytes> datagrams;
    std::vector<std::string> sentences;
};

TEST(Nmea0183Sentences, WorkedExamplesOfTheReference) {
    const std::vector<WorkedCase> cases{
        {{{0x00, 0x02, 0x60, 0x3F, 0x01}},
         {"$IIDBT,31.9,f,9.72,M,5.32,F*22\r\n", "$IIDPT,9.72,*52\r\n"}},
        {{{0x10, 0x01, 0x01, 0x28}, {0x11, 0x01, 0x0C, 0x03}}, {"$IIMWV,148.0,R,12.3,N,A*00\r\n"}},
        {{{0x20, 0x01, 0xAF, 0x01}}, {"$IIVHW,,T,,M,43.1,N,79.8212,K*64\r\n"}},
        {{{0x25, 0x04, 0xCB, 0x1D, 0x3B, 0x13, 0x00}}, {"$IIVLW,762.7,N,49.23,N*45\r\n"}},
        {{{0x27, 0x01, 0x31, 0x01}}, {"$IIMTW,20.5,C*14\r\n"}},
        {{{0x85, 0x56, 0x10, 0x42, 0x16, 0x20, 0x1F, 0x00, 0xE0}},
         {"$IIXTE,A,A,2.61,L,N,A*11\r\n", "$IIRMB,A,2.61,L,,,,,,,5.13,,,,A*13\r\n",
          "$IIAPB,A,A,2.61,L,N,,,,,,230.0,M,,,A*45\r\n"}},
        {{{0x9C, 0xC1, 0x2D, 0xFB}},
         {"$IIHDM,91.5,M*1F\r\n", "$IIHDG,91.5,,,,*74\r\n", "$IIRSA,-5.0,A,,V*51\r\n"}},
    };
    for (const auto& c : cases) {
        Nmea0183Translator translator;
        EXPECT_EQ(Feed(translator, c.datagrams), c.sentences) << c.sentences.front();
    }
}

TEST(Nmea0183Sentences, StalkCarriesEveryByteInTwoUpperCaseDigits) {
    EXPECT_EQ(StalkSentence(Bytes{0x00, 0x02, 0x60, 0x3F, 0x01}), "$STALK,00,02,60,3F,01*1D\r\n");
    EXPECT_EQ(StalkSentence(Bytes{0x85, 0x56, 0x10, 0x42, 0x16, 0x20, 0x1F, 0x00, 0xE0}),
              "$STALK,85,56,10,42,16,20,1F,00,E0*63\r\n");
    EXPECT_EQ(StalkSentence(Bytes{0x0E, 0xFF}), FramedSentence("STALK,0E,FF"));
}

TEST(Nmea0183Sentences, DamagedUnknownAndEmptyDatagramsGiveNothing) {
    Nmea0183Translator translator;
    const std::vector<Bytes> nothing{
        {},
        {0x85, 0x56, 0x10, 0x42, 0x16, 0x20, 0x1F, 0x00, 0xE1},  // complement broken
        {0x00, 0x02, 0x60, 0x3F},                                // too short
        {0x61, 0x03, 0x03, 0x00, 0x00, 0x00},                    // unknown meaning
        {0x99, 0x00, 0x05},                                      // stored only
    };
    for (const auto& d : nothing) EXPECT_TRUE(translator.Translate(d).empty());
}

TEST(Nmea0183Sentences, WindWaitsForBothAngleAndSpeed) {
    Nmea0183Translator translator;
    EXPECT_TRUE(translator.Translate(Bytes{0x11, 0x01, 0x0C, 0x03}).empty());
    EXPECT_EQ(translator.Translate(Bytes{0x10, 0x01, 0x00, 0x00}),
              std::vector<std::string>{FramedSentence("IIMWV,0.0,R,12.3,N,A")});
}

// A position goes out with the time sent before it, once: a second position
// without a new time in between has an empty time field. RMC needs a time of
// its own position and a date; fields not yet heard stay empty; true course
// needs the variation.
TEST(Nmea0183Sentences, APositionCarriesTheTimeSentBeforeIt) {
    const Bytes time{0x54, 0x71, 0x96, 0x0E};             // 14:37:39
    const Bytes latitude{0x50, 0x02, 0x33, 0xD4, 0x84};   // 51 12.36 S
    const Bytes longitude{0x51, 0x02, 0x01, 0x70, 0x07};  // 1 19.04 W
    const std::string position = "5112.3600,S,00119.0400,W";
    Nmea0183Translator translator;
    EXPECT_TRUE(Feed(translator, {time, {0x56, 0x11, 0x1F, 0x18}}).empty());  // 2024-01-31
    EXPECT_EQ(translator.Translate(time),
              std::vector<std::string>{FramedSentence("IIZDA,143739.00,31,01,2024,,")});
    EXPECT_EQ(
        Feed(translator, {latitude, longitude}),
        (std::vector<std::string>{FramedSentence("IIRMC,143739.00,A," + position + ",,,310124,,,A"),
                                  FramedSentence("IIGLL," + position + ",143739.00,A,A")}));
    EXPECT_EQ(Feed(translator, {latitude, longitude}),
              std::vector<std::string>{FramedSentence("IIGLL," + position + ",,A,A")});
    Feed(translator, {{0x53, 0x10, 0x05}, {0x99, 0x00, 0xFB}, {0x52, 0x01, 0x41, 0x00}, time});
    EXPECT_EQ(Feed(translator, {latitude, longitude}).front(),
              FramedSentence("IIRMC,143739.00,A," + position + ",6.5,105.0,310124,5.0,E,A"));
}

// Both positions on one bus: the raw 0x58 (0.001') wins from the first time it
// is heard; the filtered 0x50/0x51 pairs come back only once the raw position
// has been missing for ten of them.
TEST(Nmea0183Sentences, OnePositionSourceAtATime) {
    const Bytes raw{0x58, 0x15, 0x04, 0x0E, 0x74, 0x0C, 0xAB, 0xB4};    // 4 03.700 S, 12 43.956 W
    const std::vector<Bytes> filtered{{0x50, 0x02, 0x04, 0x71, 0x81},   // 4 03.69 S
                                      {0x51, 0x02, 0x0C, 0x2F, 0x11}};  // 12 43.99 W
    const std::string rawGll = FramedSentence("IIGLL,0403.7000,S,01243.9560,W,,A,A");
    const std::string filteredGll = FramedSentence("IIGLL,0403.6900,S,01243.9900,W,,A,A");
    Nmea0183Translator translator;
    EXPECT_EQ(Feed(translator, filtered), std::vector<std::string>{filteredGll});
    EXPECT_EQ(translator.Translate(raw), std::vector<std::string>{rawGll});
    for (int i = 0; i < Nmea0183Translator::kFilteredFixesWithoutRaw; ++i) {
        EXPECT_TRUE(Feed(translator, filtered).empty()) << i;
    }
    EXPECT_EQ(Feed(translator, filtered), std::vector<std::string>{filteredGll});
    EXPECT_EQ(translator.Translate(raw), std::vector<std::string>{rawGll});
    EXPECT_TRUE(Feed(translator, filtered).empty());
}

// GGA once the GPS has said its fix quality (0xA5), with the satellites and
// HDOP of whichever of 0x57 and 0xA5 spoke last, and the differential fields
// only where the GPS marks them available.
TEST(Nmea0183Sentences, GgaFromWhatTheGpsSaid) {
    const Bytes time{0x54, 0x71, 0x96, 0x0E};
    const Bytes raw{0x58, 0x15, 0x04, 0x0E, 0x74, 0x0C, 0xAB, 0xB4};
    const std::string position = "0403.7000,S,01243.9560,W";
    Nmea0183Translator translator;
    EXPECT_TRUE(Feed(translator, {{0x57, 0x30, 0x02},
                                  {0xA5, 0x57, 0x31, 0x09, 0x00, 0x05, 0x02, 0x00, 0x00, 0x00}})
                    .empty());
    // Fix 1; the A5's satellites and HDOP not marked available: those of 0x57.
    EXPECT_EQ(Feed(translator, {time, raw}).front(),
              FramedSentence("IIGGA,143739.00," + position + ",1,03,2.0,5,M,32,M,,"));
    // 3 satellites, HDOP 2, antenna 5 m, geoid 32 m; DGPS age 21 s from station 7.
    Feed(translator, {{0xA5, 0x57, 0x32, 0x8B, 0x00, 0x05, 0x02, 0x20, 0x35, 0x07}});
    EXPECT_EQ(Feed(translator, {time, raw}).front(),
              FramedSentence("IIGGA,143739.00," + position + ",2,03,2.0,5,M,32,M,21,0007"));
    Feed(translator, {{0x57, 0x70, 0x01}});
    EXPECT_EQ(translator.Translate(raw).front(),
              FramedSentence("IIGGA,," + position + ",2,07,1.0,5,M,32,M,21,0007"));
}

// Every field at its widest: still within the 82 characters of a sentence.
TEST(Nmea0183Sentences, TheLongestGgaFitsInASentence) {
    Nmea0183Translator translator;
    Feed(translator, {{0xA5, 0x57, 0xF2, 0xFF, 0xFF, 0xFF, 0x80, 0xE0, 0xFF, 0xFF},
                      {0x57, 0xF0, 0xFF},          // 15 satellites, HDOP 255
                      {0x54, 0xB1, 0xEF, 0x17}});  // 23:59:59
    const auto out = translator.Translate(Bytes{0x58, 0x15, 0x3B, 0xEA, 0x5F, 0xB3, 0xEA, 0x5F});
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), FramedSentence("IIGGA,235959.00,5959.9990,S,17959.9990,W,2,15,255.0,"
                                          "255,M,-2048,M,127,1023"));
    EXPECT_LE(out.front().size(), 82u);
}

// Knots to the sender's precision and km/h from that same value, exactly.
TEST(Nmea0183Sentences, KilometresPerHourAgreeWithTheKnots) {
    Nmea0183Translator translator;
    EXPECT_EQ(translator.Translate(Bytes{0x52, 0x01, 0x41, 0x00}),
              std::vector<std::string>{FramedSentence("IIVTG,,T,,M,6.5,N,12.0380,K,A")});
    EXPECT_EQ(translator.Translate(Bytes{0x26, 0x04, 0x85, 0x02, 0x00, 0x00, 0x40}),
              std::vector<std::string>{FramedSentence("IIVHW,,T,,M,6.45,N,11.94540,K")});
}

// RMB's closing velocity from speed and course against the bearing; APB's
// heading to steer from the autopilot while it steers, empty in standby.
TEST(Nmea0183Sentences, NavigationFieldsTheBusCanFill) {
    const Bytes navigation{0x85, 0x56, 0x10, 0x42, 0x16, 0x20, 0x1F, 0x00, 0xE0};  // 230 M
    Nmea0183Translator translator;
    // 6.0 kn over ground on 170 magnetic: 60 degrees off the bearing, 3.0 kn closing.
    Feed(translator, {{0x52, 0x01, 0x3C, 0x00}, {0x53, 0x10, 0x28}});
    // Autopilot in auto on 225.5 degrees, then in standby.
    Feed(translator, {{0x84, 0x06, 0x80, 0x5B, 0x02, 0x00, 0x00, 0x00, 0x00}});
    auto out = translator.Translate(navigation);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1], FramedSentence("IIRMB,A,2.61,L,,,,,,,5.13,,3.0,,A"));
    EXPECT_EQ(out[2], FramedSentence("IIAPB,A,A,2.61,L,N,,,,,,230.0,M,225.5,M,A"));
    Feed(translator, {{0x84, 0x06, 0x80, 0x5B, 0x00, 0x00, 0x00, 0x00, 0x00}});
    EXPECT_EQ(translator.Translate(navigation)[2],
              FramedSentence("IIAPB,A,A,2.61,L,N,,,,,,230.0,M,,,A"));
}

TEST(Nmea0183Sentences, WholeDegreeTemperatureGivesWayToTenths) {
    Nmea0183Translator translator;
    EXPECT_EQ(translator.Translate(Bytes{0x23, 0x01, 0xF6, 0x0E}),  // -10 C, signed
              std::vector<std::string>{FramedSentence("IIMTW,-10.0,C")});
    EXPECT_TRUE(translator.Translate(Bytes{0x23, 0x41, 0x14, 0x44}).empty());  // sensor defective
    Feed(translator, {{0x27, 0x01, 0x31, 0x01}});
    EXPECT_TRUE(translator.Translate(Bytes{0x23, 0x01, 0x14, 0x44}).empty());
}

TEST(Nmea0183Sentences, NoTemperatureFromTenthsWithoutASensor) {
    Nmea0183Translator translator;
    EXPECT_TRUE(translator.Translate(Bytes{0x27, 0x01, 0x00, 0xF8}).empty());
    EXPECT_TRUE(translator.Translate(Bytes{0x27, 0x01, 0xFF, 0xFF}).empty());
    EXPECT_EQ(translator.Translate(Bytes{0x27, 0x01, 0xFF, 0xF7}),
              std::vector<std::string>{FramedSentence("IIMTW,6338.7,C")});
}

TEST(Nmea0183Sentences, CrossTrackOnlyWhenTheNavigatorMarksItPresent) {
    Nmea0183Translator translator;
    // F = 6: bearing and distance present, no cross-track error; steer right flag set.
    const auto out =
        translator.Translate(Bytes{0x85, 0x56, 0x10, 0x4A, 0x16, 0x20, 0x56, 0x00, 0xA9});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], FramedSentence("IIRMB,A,,,,,,,,,5.13,230.0,,,A"));
}

// The converter's 0xA3 says whether its rudder reading is valid.
TEST(Nmea0183Sentences, ConverterRudderOnlyWhenValid) {
    Nmea0183Translator translator;
    EXPECT_EQ(translator.Translate(Bytes{0xA3, 0x02, 0x14, 0x80, 0x69}),  // 0x14 * 2 / 40
              std::vector<std::string>{FramedSentence("IIRSA,1.0,A,,V")});
    EXPECT_TRUE(translator.Translate(Bytes{0xA3, 0x02, 0x14, 0x00, 0xE9}).empty());
}

}  // namespace
}  // namespace skerrow
