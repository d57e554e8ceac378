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
        {{{0x20, 0x01, 0xAF, 0x01}}, {"$IIVHW,,T,,M,43.1,N,79.8,K*55\r\n"}},
        {{{0x25, 0x04, 0xCB, 0x1D, 0x3B, 0x13, 0x00}}, {"$IIVLW,762.7,N,49.23,N*45\r\n"}},
        {{{0x27, 0x01, 0x31, 0x01}}, {"$IIMTW,20.5,C*14\r\n"}},
        {{{0x85, 0x56, 0x10, 0x42, 0x16, 0x20, 0x1F, 0x00, 0xE0}},
         {"$IIXTE,A,A,2.61,L,N*7C\r\n", "$IIRMB,A,2.61,L,,,,,,,5.13,,,,A*13\r\n",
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

// RMC waits for position, time and date; fields not yet heard stay empty;
// true course needs the variation.
TEST(Nmea0183Sentences, RmcOnceTimeDateAndPositionAreKnown) {
    Nmea0183Translator translator;
    EXPECT_TRUE(translator.Translate(Bytes{0x54, 0x71, 0x96, 0x0E}).empty());
    EXPECT_TRUE(translator.Translate(Bytes{0x56, 0x11, 0x1F, 0x18}).empty());
    EXPECT_EQ(translator.Translate(Bytes{0x54, 0x71, 0x96, 0x0E}),
              std::vector<std::string>{FramedSentence("IIZDA,143739.00,31,01,2024,,")});
    EXPECT_TRUE(translator.Translate(Bytes{0x50, 0x02, 0x33, 0xD4, 0x84}).empty());  // 51 12.36 S
    EXPECT_EQ(
        translator.Translate(Bytes{0x51, 0x02, 0x01, 0x70, 0x07}),  // 1 19.04 W
        std::vector<std::string>{FramedSentence("IIGLL,5112.3600,S,00119.0400,W,143739.00,A,A")});
    Feed(translator, {{0x53, 0x10, 0x05}});
    const auto noVariation = translator.Translate(Bytes{0x54, 0x71, 0x96, 0x0E});
    ASSERT_EQ(noVariation.size(), 2u);
    EXPECT_EQ(noVariation[0],
              FramedSentence("IIRMC,143739.00,A,5112.3600,S,00119.0400,W,,,310124,,,A"));
    Feed(translator, {{0x99, 0x00, 0xFB}, {0x52, 0x01, 0x41, 0x00}});  // 5 E, 6.5 kn
    EXPECT_EQ(
        translator.Translate(Bytes{0x54, 0x71, 0x96, 0x0E})[0],
        FramedSentence("IIRMC,143739.00,A,5112.3600,S,00119.0400,W,6.5,105.0,310124,5.0,E,A"));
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
