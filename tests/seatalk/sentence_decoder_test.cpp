/*
 * Checks how NMEA text lines that carry datagrams become the marked byte chunks a serial port
 * would deliver. ReadSentenceLine sorts a line by kind and extracts its bytes. SentenceDecoder
 * gathers lines from pieces of any size, counts them by kind and passes one chunk for each Stalk
 * or Psmdst line to a callback; Finish must follow the last Feed if the text may lack a final line
 * end. The log test runs such chunks through a ReceivePipeline and compares the log with that of
 * serial chunks, and LooksLikeSentences judges from the start of an input whether it is sentence
 * text.
 */
#include "seatalk/sentences/sentence_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seatalk/framing/log_text_writer.h"
#include "seatalk/framing/receive_pipeline.h"
#include "seatalk/sentences/sentence_detection.h"

namespace skerrow {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct LineCase {
    const char* line;
    SentenceKind kind;
    Bytes bytes;  // Stalk and Psmdst: the datagram as read
};

TEST(SentenceLine, ReadsEachFormAndRejectsTheRest) {
    using enum SentenceKind;
    // The checksum is the XOR of the characters between the first one and the star. A leading !
    // therefore changes nothing, and lower case flips 0x20 once a letter: six letters in the
    // $stalk line cancel out and leave 1D, nine in the $psmdst line turn 76 into 56. The checksum
    // inside a leading backslash block is not verified: s:mux1 comes to 18, yet *00 is accepted.
    const std::vector<LineCase> cases = {
        {"$STALK,00,02,60,3F,01*1D", Stalk, {0x00, 0x02, 0x60, 0x3F, 0x01}},
        {"$STALK,85,56,10,42,16,20,1F,00,E0*63",
         Stalk,
         {0x85, 0x56, 0x10, 0x42, 0x16, 0x20, 0x1F, 0x00, 0xE0}},
        {"$stalk,00,02,60,3f,01*1d", Stalk, {0x00, 0x02, 0x60, 0x3F, 0x01}},
        {"$STALK,0,2,60,3F,1*2D", Stalk, {0x00, 0x02, 0x60, 0x3F, 0x01}},
        {"$STALK,00,02,60,3F,01", Stalk, {0x00, 0x02, 0x60, 0x3F, 0x01}},
        {"!STALK,00,02,60,3F,01*1D", Stalk, {0x00, 0x02, 0x60, 0x3F, 0x01}},
        {"\\s:mux1,c:1700000000*6B\\$STALK,00,02,60,3F,01*1D",
         Stalk,
         {0x00, 0x02, 0x60, 0x3F, 0x01}},
        {"\\s:mux1*00\\\\g:1-2-3\\!STALK,00,02,60,3F,01", Stalk, {0x00, 0x02, 0x60, 0x3F, 0x01}},
        {"  $STALK,00,02,60,3F,01*1D \t", Stalk, {0x00, 0x02, 0x60, 0x3F, 0x01}},
        {"$STALK,00,02,60", Stalk, {0x00, 0x02, 0x60}},
        {"$PSMDST,20,01,AF,01*08", Psmdst, {0x20, 0x01, 0xAF, 0x01}},
        {"$PSMDST,R,20,01,AF,01*76", Psmdst, {0x20, 0x01, 0xAF, 0x01}},
        {"$psmdst,r,20,01,af,01*56", Psmdst, {0x20, 0x01, 0xAF, 0x01}},
        {"$PSMDST,R,20,01,AF,01", Psmdst, {0x20, 0x01, 0xAF, 0x01}},
        {"$PSMDST,C,20,01,AF,01*67", SentByConverter, {}},
        {"$PSMDST,C", SentByConverter, {}},
        // The checksum, when written, must match and be two hex digits.
        {"$STALK,00,02,60,3F,01*1E", BadChecksum, {}},
        {"$STALK,00,02,60,3F,01*1", BadChecksum, {}},
        {"$STALK,00,02,60,3F,01*", BadChecksum, {}},
        {"$STALK,00,02,60,3F,01*1D1", BadChecksum, {}},
        {"$PSMDST,C,20,01,AF,01*00", BadChecksum, {}},
        // Other sentences are not checked: they are only counted.
        {"$GPRMC,1*56", OtherNmea, {}},
        {"$GPRMC,1*00", OtherNmea, {}},
        {"!AIVDM,1,1,,A,13aG?P0P00PD;88MD5MTDww@2<0L,0*3E", OtherNmea, {}},
        {"$PSMDSX,R,20,01", OtherNmea, {}},
        {"$STALKX,00,02", OtherNmea, {}},
        {"", Blank, {}},
        {" \t ", Blank, {}},
        {"hello", NotNmea, {}},
        {"$", NotNmea, {}},
        {"$ GPRMC,1", NotNmea, {}},
        {"\\s:mux1", NotNmea, {}},
        {"\\s:mux1\\", NotNmea, {}},
        {"$STALK", NotNmea, {}},
        {"$STALK,", NotNmea, {}},
        {"$STALK*41", NotNmea, {}},
        {"$STALK,00,02,,3F,01", NotNmea, {}},
        {"$STALK,00,02,60,3F,01,", NotNmea, {}},
        {"$STALK,000,02,60", NotNmea, {}},
        {"$STALK,0G,02,60", NotNmea, {}},
        {"$STALK,0x00,02,60", NotNmea, {}},
        {"$STALK,00 ,02,60", NotNmea, {}},
        {"$PSMDST,R", NotNmea, {}},
        {"$PSMDST,X,20,01,AF,01", NotNmea, {}},
    };
    // A matching checksum does not rescue a line without bytes: the one in $STALK*41 is correct,
    // and the line is still NotNmea.
    for (const auto& c : cases) {
        const SentenceLine line = ReadSentenceLine(c.line);
        EXPECT_EQ(line.kind, c.kind) << c.line;
        const Bytes read(line.bytes.begin(), line.bytes.begin() + line.byteCount);
        EXPECT_EQ(read, c.bytes) << c.line;
    }
}

TEST(SentenceLine, KeepsTheFirstBytesOfAnOverlongDatagram) {
    std::string text = "$STALK";
    // The fields are the decimal texts 10 to 34 and are read as hex, so index 17 holds 0x27.
    // byteCount still says 25, above the 18 bytes a datagram can have, which lets a caller see
    // that the line was too long.
    for (int i = 0; i < 25; ++i) text += "," + std::to_string(10 + i);
    const SentenceLine line = ReadSentenceLine(text);
    ASSERT_EQ(line.kind, SentenceKind::Stalk);
    EXPECT_EQ(line.byteCount, 25u);
    EXPECT_EQ(line.bytes[0], 0x10);
    EXPECT_EQ(line.bytes[17], 0x27);
}

// Everything one decoder hands on: the chunks, and the counts at the end.
struct Decoded {
    std::vector<Bytes> chunks;
    SentenceCounts counts;
};

// Runs a text through one decoder in pieces of pieceLength, which must be above zero. A span owns
// nothing, so collect copies each chunk. Counts is read after Finish, since Finish can still
// complete a last line and add to it.
Decoded DecodeInPieces(std::string_view text, std::size_t pieceLength) {
    SentenceDecoder decoder;
    Decoded decoded;
    const auto collect = [&](std::span<const std::uint8_t> chunk) {
        decoded.chunks.emplace_back(chunk.begin(), chunk.end());
    };
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    for (std::size_t at = 0; at < text.size(); at += pieceLength) {
        decoder.Feed({bytes + at, std::min(pieceLength, text.size() - at)}, collect);
    }
    decoder.Finish(collect);
    decoded.counts = decoder.Counts();
    return decoded;
}

struct MarkCase {
    const char* name;
    const char* text;
    std::vector<Bytes> chunks;
    std::uint64_t lengthDisagrees = 0;
};

TEST(SentenceDecoder, MarksEachDatagramAsASerialPortDelivers) {
    // FF 00 stands before the command byte, which then goes out as it is, while 0xFF among the
    // data is doubled so that it is not read as a mark. A datagram too long for its attribute is
    // stopped one byte early: 20 01 asks for four bytes, so of five only three go out, and 20 0F
    // asks for 18, so 17 of 19 go out. The receiver is left waiting for one more byte.
    const std::vector<MarkCase> cases = {
        {"the command byte after FF 00",
         "$STALK,00,02,60,3F,01*1D\r\n",
         {{0xFF, 0x00, 0x00, 0x02, 0x60, 0x3F, 0x01}}},
        {"a data byte FF doubled",
         "$STALK,00,02,FF,FF,01*6E\r\n",
         {{0xFF, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}}},
        {"a command byte FF stays single",
         "$STALK,FF,00,FF\n",
         {{0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF}}},
        {"one chunk a sentence",
         "$STALK,20,01,AF,01\n$PSMDST,R,10,01,00,20\n",
         {{0xFF, 0x00, 0x20, 0x01, 0xAF, 0x01}, {0xFF, 0x00, 0x10, 0x01, 0x00, 0x20}}},
        {"a short one as it came", "$STALK,00,02,60\n", {{0xFF, 0x00, 0x00, 0x02, 0x60}}, 1},
        {"a lone command byte", "$STALK,84\n", {{0xFF, 0x00, 0x84}}, 1},
        {"a long one stops a byte short of its attribute",
         "$STALK,20,01,AF,01,55\n",
         {{0xFF, 0x00, 0x20, 0x01, 0xAF}},
         1},
        {"past any attribute",
         "$STALK,20,0F,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F,10,11\n",
         {{0xFF, 0x00, 0x20, 0x0F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF}},
         1},
        {"a last line without a line end",
         "$STALK,20,01,AF,01",
         {{0xFF, 0x00, 0x20, 0x01, 0xAF, 0x01}}},
        {"no chunk for other lines",
         "$GPRMC,1*56\r\nhello\r\n$PSMDST,C,20,01,AF,01*67\r\n$STALK,20,01,AF,01*00\r\n",
         {}},
    };
    for (const auto& c : cases) {
        const Decoded decoded = DecodeInPieces(c.text, 4096);
        EXPECT_EQ(decoded.chunks, c.chunks) << c.name;
        // A datagram whose length disagrees is counted and still passed on, not dropped.
        EXPECT_EQ(decoded.counts.lengthDisagrees, c.lengthDisagrees) << c.name;
    }
}

TEST(SentenceDecoder, CountsEveryLineByKindWhateverThePieces) {
    const std::string text =
        "$STALK,00,02,60,3F,01*1D\r\n"    // stalk
        "\r\n"                            // blank
        "$PSMDST,R,20,01,AF,01*76\n"      // psmdst, LF alone
        "$PSMDST,C,20,01,AF,01*67\r"      // sent by the converter, CR alone
        "$STALK,00,02,60,3F,01*1E\r\n"    // bad checksum
        "$GPRMC,1*56\r\n"                 // other NMEA
        "\x01\x02garbage\xFF\r\n"         // not NMEA
        "$STALK,20,01,AF\r\n"             // stalk, length disagrees
        "\\s:mux1*00\\$stalk,10,1,0,20";  // stalk, no line end at the end
    // Each line adds to one kind only: the $STALK line with the bad checksum is not among the
    // three stalk. lengthDisagrees comes on top, for a line already counted in stalk. The single
    // blank also shows that CR LF ends one line and not two.
    SentenceCounts expected;
    expected.stalk = 3;
    expected.psmdst = 1;
    expected.sentByConverter = 1;
    expected.badChecksum = 1;
    expected.otherNmea = 1;
    expected.notNmea = 1;
    expected.blank = 1;
    expected.lengthDisagrees = 1;

    const Decoded whole = DecodeInPieces(text, text.size());
    EXPECT_EQ(whole.counts, expected);
    EXPECT_EQ(whole.chunks.size(), 4u);
    // The first line is 26 bytes with its line end, so pieces of 26 cut right after it and pieces
    // of 27 cut between the CR and LF of the blank line. The decoder must remember a CR across
    // Feed calls, or the LF would count as another blank line.
    for (const std::size_t piece : {1u, 2u, 3u, 7u, 26u, 27u}) {
        const Decoded pieces = DecodeInPieces(text, piece);
        EXPECT_EQ(pieces.counts, expected) << "pieces of " << piece;
        EXPECT_EQ(pieces.chunks, whole.chunks) << "pieces of " << piece;
    }
    // blank and lengthDisagrees are both 1 here but do not appear in the health line.
    EXPECT_EQ(SentenceHealthLine(expected),
              "sentences: stalk 3, psmdst 1, bad checksum 1, other NMEA 1, not NMEA 1, sent by "
              "the converter 1");
}

TEST(SentenceDecoder, CutsALineAtAThousandCharactersInBoundedMemory) {
    const std::string good = "$STALK,00,02,60,3F,01*1D\n";
    struct LongCase {
        const char* name;
        std::string text;
        std::size_t piece;
        std::uint64_t tooLong;
        std::uint64_t notNmea;
    };
    const std::string limit(SentenceDecoder::kMaxLineLength, 'x');
    // The line end is not part of the length: good has 24 characters before its LF, so
    // kMaxLineLength - 24 spaces in front make a line of exactly the limit. A line that is cut
    // counts as tooLong and not also as notNmea.
    const std::vector<LongCase> cases = {
        {"a thousand characters is a line", limit + "\n" + good, 4096, 0, 1},
        {"one more is cut", limit + "x\n" + good, 4096, 1, 0},
        {"one more is cut, in pieces", limit + "x\n" + good, 7, 1, 0},
        {"a sentence at the limit is read",
         std::string(SentenceDecoder::kMaxLineLength - good.size() + 1, ' ') + good, 100, 0, 0},
        {"cut at the end of the stream", good + limit + "x", 64, 1, 0},
    };
    for (const auto& c : cases) {
        const Decoded decoded = DecodeInPieces(c.text, c.piece);
        EXPECT_EQ(decoded.counts.tooLong, c.tooLong) << c.name;
        EXPECT_EQ(decoded.counts.notNmea, c.notNmea) << c.name;
        EXPECT_EQ(decoded.counts.stalk, 1u) << c.name;
        EXPECT_EQ(decoded.chunks.size(), 1u) << c.name;
    }

    // 100 kB without a line end, as a stream brings it: held no further than
    // the limit, counted once, and the next line is read.
    SentenceDecoder decoder;
    const Bytes kilobyte(1024, '$');
    std::size_t chunks = 0;
    const auto count = [&](std::span<const std::uint8_t>) { ++chunks; };
    for (int i = 0; i < 100; ++i) {
        decoder.Feed(kilobyte, count);
        EXPECT_LE(decoder.HeldCapacity(), SentenceDecoder::kMaxLineLength + 64);
    }
    const std::string end = "\n" + good;
    decoder.Feed({reinterpret_cast<const std::uint8_t*>(end.data()), end.size()}, count);
    EXPECT_EQ(decoder.Counts().tooLong, 1u);
    EXPECT_EQ(decoder.Counts().notNmea, 0u);
    EXPECT_EQ(chunks, 1u);
}

// The log of a marked stream, read as one read() a chunk.
class LogOfChunks : private LogTextWriter {
public:
    // The object is its own writer: the LogTextWriter base is built before pipeline_, so *this can
    // be handed over here. With PerRead the grouping follows the Feed calls, so the tests must
    // feed chunk by chunk.
    LogOfChunks() : pipeline_(*this, TextLocale{}, EventGrouping::PerRead) {}
    void Feed(std::span<const std::uint8_t> chunk) { pipeline_.Feed(chunk); }
    // Hides the base Text in order to finish the pipeline before the log is taken. Call it after
    // the last Feed.
    std::string Text() {
        pipeline_.Finish();
        return LogTextWriter::Text();
    }
    int cuts = 0;

private:
    void OnDatagramCut() override { ++cuts; }
    ReceivePipeline pipeline_;
};

TEST(SentenceDecoder, ADatagramOfTheWrongLengthIsCutAsOneFromASerialPort) {
    // Depth, then a wind angle one byte short, then depth again: on a serial
    // port the short one is cut off by the next command byte.
    const Bytes serial = {0xFF, 0x00, 0x00, 0x02, 0x60, 0x3F, 0x01, 0xFF, 0x00, 0x10,
                          0x01, 0x00, 0xFF, 0x00, 0x00, 0x02, 0x60, 0x3F, 0x01};
    LogOfChunks fromSerial;
    fromSerial.Feed({serial.data(), 7});
    fromSerial.Feed({serial.data() + 7, 5});
    fromSerial.Feed({serial.data() + 12, 7});
    const std::string serialLog = fromSerial.Text();
    ASSERT_EQ(fromSerial.cuts, 1);

    // Both forms come out as FF 00 10 01 00: 10 01 asks for four bytes, so the three-byte one
    // passes unchanged and the five-byte one is stopped at three. The next command byte then cuts
    // either of them.
    for (const char* damaged : {"$STALK,10,01,00", "$STALK,10,01,00,20,99"}) {
        const std::string text =
            std::string("$STALK,00,02,60,3F,01\r\n") + damaged + "\r\n$STALK,00,02,60,3F,01\r\n";
        LogOfChunks fromSentences;
        SentenceDecoder decoder;
        decoder.Feed({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()},
                     [&](std::span<const std::uint8_t> chunk) { fromSentences.Feed(chunk); });
        EXPECT_EQ(fromSentences.Text(), serialLog) << damaged;
        EXPECT_EQ(fromSentences.cuts, 1) << damaged;
    }
}

TEST(SentenceDetection, TheFirstNonEmptyLineDecides) {
    struct Case {
        std::string start;
        std::optional<bool> sentences;
    };
    // nullopt means that only blanks have come so far, which decides nothing. A single $ after
    // blanks is already enough. The marked stream is given its length of 4 because it holds zero
    // bytes, at which a plain literal would end.
    const std::vector<Case> cases = {
        {"$STALK,00,02,60,3F,01*1D\r\n", true},
        {"\r\n\r\n  !AIVDM,1", true},
        {"\\s:mux*00\\$STALK", true},
        {"\n\t$", true},
        {"\x89SKERROW", false},                       // a timed recording
        {std::string("\xFF\x00\x00\x02", 4), false},  // a marked stream
        {"STALK,00", false},
        {"", std::nullopt},
        {"\r\n \t\n", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.start.data());
        EXPECT_EQ(LooksLikeSentences({bytes, c.start.size()}), c.sentences) << c.start;
    }
}

}  // namespace
}  // namespace skerrow
