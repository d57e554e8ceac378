// Arbitrary bytes as an edge file, read in arbitrary pieces, and its events
// through the edge decoder, with the time advanced between events or not.
//
// Input: one byte n (low four bits), then n bytes of piece sizes (0..63, used
// in turn), then the file's text.
//
// Invariants: reading in pieces gives what reading at once gives, the same
// records and the same error; records written back as a file read back the
// same; the decoder's output is a well-formed marked stream, and advancing
// the time between events (as a live source does) changes nothing of it nor
// of the figures; no more framing errors than characters.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "seatalk/edges/edge_decoder.h"
#include "seatalk/edges/edge_file.h"
#include "well_formed_marks.h"

namespace {

using skerrow::EdgeRecord;

void Require(bool condition) {
    if (!condition) std::abort();
}

struct Read {
    bool ok = false;
    std::vector<EdgeRecord> records;
    std::string error;
};

Read ReadFile(std::string_view text, std::span<const std::uint8_t> sizes) {
    skerrow::EdgeFileReader reader;
    Read read;
    read.ok = true;
    std::size_t pos = 0;
    for (std::size_t turn = 0; read.ok && pos < text.size(); ++turn) {
        const std::size_t wanted =
            sizes.empty() ? text.size() : std::max<std::size_t>(1, sizes[turn % sizes.size()] % 64);
        const std::size_t n = std::min(wanted, text.size() - pos);
        read.ok = reader.Feed(text.substr(pos, n), read.records);
        pos += n;
    }
    if (read.ok) read.ok = reader.Finish(read.records);
    read.error = reader.Error();
    return read;
}

struct Decoded {
    std::vector<std::uint8_t> marked;
    skerrow::WireStatistics statistics;
};

Decoded Decode(const std::vector<EdgeRecord>& records, bool advance) {
    skerrow::EdgeDecoder decoder;
    Decoded decoded;
    std::int64_t last = 0;
    for (const EdgeRecord& record : records) {
        if (advance && record.kind == EdgeRecord::Kind::Edge && record.edge.timeNs > last) {
            // Somewhere between the last event and this one.
            decoder.Advance(last + (record.edge.timeNs - last) / 2, decoded.marked);
        }
        decoder.Feed(std::span(&record, 1), decoded.marked);
        if (record.kind == EdgeRecord::Kind::Edge) last = std::max(last, record.edge.timeNs);
    }
    decoder.Finish(decoded.marked);
    decoded.statistics = decoder.Statistics();
    return decoded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t sizeCount = data[0] & 0x0F;
    if (size < 1 + sizeCount) return 0;
    const std::span<const std::uint8_t> sizes(data + 1, sizeCount);
    const std::string_view text(reinterpret_cast<const char*>(data + 1 + sizeCount),
                                size - 1 - sizeCount);

    const Read whole = ReadFile(text, {});
    const Read pieces = ReadFile(text, sizes);
    Require(whole.ok == pieces.ok && whole.records == pieces.records &&
            whole.error == pieces.error);
    Require(whole.ok == whole.error.empty());
    if (!whole.ok) return 0;

    std::string written;
    skerrow::AppendEdgeFileHeader(written);
    for (const EdgeRecord& record : whole.records) {
        if (record.kind == EdgeRecord::Kind::Lost) {
            skerrow::AppendLostLine(written, record.lost);
        } else {
            skerrow::AppendEdgeLine(written, record.edge);
        }
    }
    const Read again = ReadFile(written, {});
    Require(again.ok && again.records == whole.records);

    const Decoded plain = Decode(whole.records, false);
    const Decoded advanced = Decode(whole.records, true);
    Require(WellFormedMarks(plain.marked));
    Require(plain.marked == advanced.marked);
    const auto& a = plain.statistics;
    const auto& b = advanced.statistics;
    Require(a.characters == b.characters && a.framingErrors == b.framingErrors &&
            a.glitches == b.glitches && a.edges == b.edges && a.lostEvents == b.lostEvents &&
            a.idleLevel == b.idleLevel && a.inverted == b.inverted);
    Require(a.framingErrors <= a.characters);
    return 0;
}
