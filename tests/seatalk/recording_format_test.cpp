// The timed recording format: written, read back in pieces of any size, and
// told apart from a bare marked stream.
#include "seatalk/recording/recording_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "seatalk/recording/recording_reader.h"

namespace skerrow {
namespace {

using Bytes = std::vector<std::uint8_t>;

const RecordingHeader kHeader{1'765'792'800'123'456, "/dev/ttyUSB0", "ftdi_sio"};

// Two chunks share the offset 208,333 and must come back as two, not merged. The pair 0xFF 0xFF
// must come back unchanged too, since the format stores marks without reading them.
const std::vector<RecordedChunk> kChunks{
    {0, {0xFF, 0x00, 0x20, 0x01, 0x41, 0x00}},
    {208'333, {0xFF, 0xFF}},
    {208'333, {0x00}},
    {5'000'000'000, {0x11}},  // more than 32 bits of microseconds
};

// Builds a whole recording in memory. The cast keeps the bits of the offset, so tests can also
// write offsets that the reader has to refuse.
Bytes Encode(const RecordingHeader& header, const std::vector<RecordedChunk>& chunks) {
    Bytes out = EncodeRecordingHeader(header);
    for (const auto& chunk : chunks) {
        AppendRecordedChunks(out, static_cast<std::uint64_t>(chunk.offsetMicros), chunk.bytes);
    }
    return out;
}

// Feeds `bytes` in pieces of `piece` bytes, taking chunks as they become whole.
struct ReadBack {
    RecordingReader::Kind kind;
    std::optional<RecordingHeader> header;
    std::vector<RecordedChunk> chunks;
    Bytes bare;
    std::size_t unread;
    std::string error;
};

// Plays a whole input through one reader. Next is drained after each Feed, because one piece can
// complete several chunks or none. TakeBare hands over only what has gathered since the last take,
// so its results are appended. piece must be above zero, or the loop never ends.
ReadBack Read(const Bytes& bytes, std::size_t piece) {
    RecordingReader reader;
    ReadBack back;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::size_t n = std::min(piece, bytes.size() - at);
        reader.Feed(std::span(bytes).subspan(at, n));
        while (auto chunk = reader.Next()) back.chunks.push_back(std::move(*chunk));
        const Bytes bare = reader.TakeBare();
        back.bare.insert(back.bare.end(), bare.begin(), bare.end());
    }
    // Only the end of the input settles a start too short to hold the magic, so Finish has to run
    // before the last TakeBare and before the kind is read. An empty input skips the loop and is
    // judged here alone.
    reader.Finish();
    const Bytes bare = reader.TakeBare();
    back.bare.insert(back.bare.end(), bare.begin(), bare.end());
    back.kind = reader.GetKind();
    back.header = reader.Header();
    back.unread = reader.UnreadBytes();
    back.error = reader.Error();
    return back;
}

TEST(RecordingFormat, HeaderLayoutIsAsDocumented) {
    // Numbers are little-endian. Eight magic bytes and the version byte 1 come first, so the start
    // time fills indexes 9 to 16 with its low byte 0x08 in front. Each name follows its own
    // two-byte length.
    const Bytes header = EncodeRecordingHeader({0x0102030405060708, "ab", "c"});
    const Bytes expected{0x89, 'S',  'K',  'E',  'R',  'R', 'O', 'W', 1,   0x08, 0x07, 0x06,
                         0x05, 0x04, 0x03, 0x02, 0x01, 2,   0,   'a', 'b', 1,    0,    'c'};
    EXPECT_EQ(header, expected);
    Bytes chunk;
    // A chunk is an eight-byte offset, a four-byte length and the bytes: 0x1234 is written as 34
    // 12 and six zeros, the length 1 as 01 and three zeros.
    AppendRecordedChunks(chunk, 0x1234, Bytes{0xAB});
    EXPECT_EQ(chunk, (Bytes{0x34, 0x12, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0xAB}));
}

TEST(RecordingFormat, RoundTripsWhateverThePiecesTheInputComesIn) {
    const Bytes file = Encode(kHeader, kChunks);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{13}, file.size()}) {
        const ReadBack back = Read(file, piece);
        EXPECT_EQ(back.kind, RecordingReader::Kind::Timed) << piece;
        EXPECT_EQ(back.header, kHeader) << piece;
        EXPECT_EQ(back.chunks, kChunks) << piece;
        EXPECT_TRUE(back.bare.empty());
        EXPECT_EQ(back.unread, 0u);
    }
}

TEST(RecordingFormat, LongChunksAreSplitAtTheSameTime) {
    // Two chunks at the limit leave 5 bytes over, so a third is needed, and all three keep the
    // offset 77.
    const Bytes big(kMaxRecordedChunkBytes * 2 + 5, 0x42);
    const ReadBack back = Read(Encode(kHeader, {{77, big}}), 4096);
    ASSERT_EQ(back.chunks.size(), 3u);
    Bytes joined;
    for (const auto& chunk : back.chunks) {
        EXPECT_EQ(chunk.offsetMicros, 77);
        joined.insert(joined.end(), chunk.bytes.begin(), chunk.bytes.end());
    }
    EXPECT_EQ(joined, big);
}

TEST(RecordingFormat, ACutShortLastChunkIsLeftOut) {
    const Bytes whole = Encode(kHeader, kChunks);
    // The last chunk is a 12-byte head and one data byte. Cutting off 1, 5 or 12 bytes leaves 12,
    // 8 or 1 of them, which the reader reports as unread and not as damage.
    const std::size_t lastChunk = kRecordedChunkHeadBytes + kChunks.back().bytes.size();
    // Cut inside the last chunk's bytes, inside its head, and right after it.
    for (const std::size_t cut : {std::size_t{1}, std::size_t{5}, lastChunk - 1}) {
        const Bytes file(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(cut));
        const ReadBack back = Read(file, 7);
        EXPECT_EQ(back.kind, RecordingReader::Kind::Timed) << cut;
        EXPECT_EQ(back.chunks, std::vector(kChunks.begin(), kChunks.end() - 1)) << cut;
        EXPECT_EQ(back.unread, lastChunk - cut) << cut;
    }
}

TEST(RecordingFormat, AnythingWithoutTheMagicIsABareMarkedStream) {
    const Bytes magicStart(std::begin(kRecordingMagic), std::begin(kRecordingMagic) + 5);
    Bytes almost(std::begin(kRecordingMagic), std::end(kRecordingMagic));
    // Seven of the eight magic bytes match before the last one fails, so the reader has to give
    // back all it held while deciding.
    almost.back() = 'w';
    almost.push_back(1);
    const std::vector<Bytes> cases{
        {0xFF, 0x00, 0x20, 0x01, 0x41, 0x00},
        {},
        magicStart,  // too short to be a recording at the end of the input
        almost,
        {0x89},
    };
    for (const Bytes& bytes : cases) {
        const ReadBack back = Read(bytes, 2);
        EXPECT_EQ(back.kind, RecordingReader::Kind::Bare) << bytes.size();
        EXPECT_EQ(back.bare, bytes);
        EXPECT_TRUE(back.chunks.empty());
    }
}

TEST(RecordingFormat, ABareStreamIsHandedOnBeforeItsEnd) {
    // 0xFF cannot begin the magic, whose first byte is 0x89, so the first Feed already settles the
    // kind. The second TakeBare returns 0x01 alone, because the first one emptied the store.
    RecordingReader reader;
    reader.Feed(Bytes{0xFF, 0x00, 0x20});
    EXPECT_EQ(reader.GetKind(), RecordingReader::Kind::Bare);
    EXPECT_EQ(reader.TakeBare(), (Bytes{0xFF, 0x00, 0x20}));
    reader.Feed(Bytes{0x01});
    EXPECT_EQ(reader.TakeBare(), Bytes{0x01});
}

// The latest times a recording may hold are read as they are.
TEST(RecordingFormat, TimesUpToTheYear2200AreRead) {
    // With a start of 0 the offset is the absolute time, so this chunk lies exactly on the limit,
    // which is still allowed.
    const Bytes file = Encode({0, "SIM", ""}, {{kLatestRecordingMicros, {0x11}}});
    const ReadBack back = Read(file, 7);
    EXPECT_EQ(back.kind, RecordingReader::Kind::Timed) << back.error;
    ASSERT_EQ(back.chunks.size(), 1u);
    EXPECT_EQ(back.chunks[0].offsetMicros, kLatestRecordingMicros);
}

TEST(RecordingFormat, DamageIsNamedInOneLine) {
    Bytes otherVersion = Encode(kHeader, kChunks);
    otherVersion[8] = 2;
    Bytes hugeChunk = EncodeRecordingHeader(kHeader);
    AppendRecordedChunks(hugeChunk, 0, Bytes{1});
    // The last byte is the chunk's data and the four before it are the length, so 1 becomes
    // 0x7F000001, which is 2130706433.
    hugeChunk[hugeChunk.size() - 2] = 0x7F;  // the length's top byte
    Bytes emptyChunk = EncodeRecordingHeader(kHeader);
    emptyChunk.insert(emptyChunk.end(), 12, 0);
    const Bytes header = EncodeRecordingHeader(kHeader);
    const Bytes cutHeader(header.begin(), header.end() - 3);
    // Times whose nanoseconds pass 64 bits, or that clocks cannot show.
    const auto withStart = [](std::int64_t start, std::uint64_t offset) {
        return Encode({start, "SIM", ""}, {{static_cast<std::int64_t>(offset), {0x11}}});
    };
    const std::int64_t latest = kLatestRecordingMicros;
    struct Case {
        Bytes file;
        const char* says;
    };
    // The limit applies to start plus offset: latest - 10 with offset 11 is one microsecond past
    // it, though each value alone is within range.
    const Case cases[] = {
        {otherVersion, "version 2, this program reads version 1"},
        {hugeChunk, "damaged: a chunk of 2130706433 bytes"},
        {emptyChunk, "damaged: a chunk of 0 bytes"},
        {cutHeader, "ends inside its header"},
        {withStart(kHeader.startMicros, 1ULL << 62), "4611686018427387904 microseconds after"},
        {withStart(0, static_cast<std::uint64_t>(latest) + 1), "past the year 2200"},
        {withStart(latest - 10, 11), "past the year 2200"},
        {withStart(latest + 1, 0), "start time is not between 1970 and 2200"},
        {withStart(INT64_MIN, 0), "start time is not between 1970 and 2200"},
        {withStart(INT64_MAX, 0), "start time is not between 1970 and 2200"},
        {withStart(-1, 0), "start time is not between 1970 and 2200"},
    };
    for (const Case& c : cases) {
        // Read goes on feeding after damage is found, so the kind and the error must outlast the
        // later Feed and Finish calls.
        const ReadBack back = Read(c.file, 5);
        EXPECT_EQ(back.kind, RecordingReader::Kind::Damaged) << c.says;
        EXPECT_NE(back.error.find(c.says), std::string::npos) << back.error;
        EXPECT_EQ(back.error.find('\n'), std::string::npos);
    }
}

// Recordings joined end to end (cat a b) read as one: the chunks after the
// second header count from the first start, earlier or later.
TEST(RecordingFormat, JoinedRecordingsReadAsOne) {
    const RecordingHeader later{kHeader.startMicros + 3'000'000, "SIM", ""};
    const RecordingHeader earlier{kHeader.startMicros - 60'000'000, "/dev/ttyS0", "serial"};
    for (const RecordingHeader& second : {later, earlier}) {
        Bytes joined = Encode(kHeader, {{5, {0x01}}});
        const Bytes tail = Encode(second, {{10, {0x02}}, {20, {0x03}}});
        joined.insert(joined.end(), tail.begin(), tail.end());
        // Offsets are signed because shift can be negative: -60,000,000 turns the offset 10 into
        // -59,999,990, which is before the start in the first header.
        const std::int64_t shift = second.startMicros - kHeader.startMicros;
        const std::vector<RecordedChunk> expected{
            {5, {0x01}}, {shift + 10, {0x02}}, {shift + 20, {0x03}}};
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
            const ReadBack back = Read(joined, piece);
            EXPECT_EQ(back.kind, RecordingReader::Kind::Timed) << back.error;
            EXPECT_EQ(back.header, kHeader);
            EXPECT_EQ(back.chunks, expected) << shift << " in pieces of " << piece;
            EXPECT_EQ(back.unread, 0u);
        }
    }
    // A joined header is checked as the first is.
    Bytes otherVersion = Encode(kHeader, {{5, {0x01}}});
    Bytes tail = Encode(later, {{10, {0x02}}});
    tail[8] = 2;
    otherVersion.insert(otherVersion.end(), tail.begin(), tail.end());
    const ReadBack back = Read(otherVersion, 3);
    EXPECT_EQ(back.kind, RecordingReader::Kind::Damaged);
    // The chunk ahead of the bad header is still handed out; later damage does not take back what
    // was whole.
    EXPECT_EQ(back.chunks, (std::vector<RecordedChunk>{{5, {0x01}}}));
    EXPECT_NE(back.error.find("version 2"), std::string::npos) << back.error;
}

}  // namespace
}  // namespace skerrow
