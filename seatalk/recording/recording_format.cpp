/*
 * Serialises a recording into bytes: the output of EncodeRecordingHeader comes first, then
 * AppendRecordedChunks adds the data of each arrival. Both write integers through
 * AppendLittleEndian, so the layout does not depend on the machine's byte order.
 */
#include "seatalk/recording/recording_format.h"

#include <algorithm>

namespace skerrow {
namespace {

// Writes the low `bytes` bytes, lowest first: 300 in two bytes gives 2C 01. Higher bits are
// dropped, so callers keep the value in range.
void AppendLittleEndian(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value & 0xFF));
        value >>= 8;
    }
}

void AppendName(std::vector<std::uint8_t>& out, const std::string& name) {
    const std::size_t length = std::min<std::size_t>(name.size(), 0xFFFF);
    AppendLittleEndian(out, length, 2);
    out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length));
}

}  // namespace

std::vector<std::uint8_t> EncodeRecordingHeader(const RecordingHeader& header) {
    std::vector<std::uint8_t> out(std::begin(kRecordingMagic), std::end(kRecordingMagic));
    out.push_back(kRecordingVersion);
    AppendLittleEndian(out, static_cast<std::uint64_t>(header.startMicros), 8);
    AppendName(out, header.port);
    AppendName(out, header.driver);
    return out;
}

void AppendRecordedChunks(std::vector<std::uint8_t>& out, std::uint64_t offsetMicros,
                          std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // 70000 bytes become chunks of 65536 and 4464.
        const std::size_t length = std::min(bytes.size(), kMaxRecordedChunkBytes);
        AppendLittleEndian(out, offsetMicros, 8);
        AppendLittleEndian(out, length, 4);
        out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        bytes = bytes.subspan(length);
    }
}

}  // namespace skerrow
