#include "gpio/gpio_event_parser.h"

#include <linux/gpio.h>

#include <algorithm>
#include <cstring>

namespace skerrow {

void GpioEventParser::Feed(std::span<const std::uint8_t> bytes, std::vector<EdgeRecord>& out) {
    constexpr std::size_t kSize = sizeof(gpio_v2_line_event);
    if (!partial_.empty()) {
        const std::size_t taken = std::min(kSize - partial_.size(), bytes.size());
        partial_.insert(partial_.end(), bytes.begin(), bytes.begin() + static_cast<long>(taken));
        bytes = bytes.subspan(taken);
        if (partial_.size() < kSize) return;
        Record(partial_.data(), out);
        partial_.clear();
    }
    while (bytes.size() >= kSize) {
        Record(bytes.data(), out);
        bytes = bytes.subspan(kSize);
    }
    partial_.assign(bytes.begin(), bytes.end());
}

void GpioEventParser::Record(const std::uint8_t* bytes, std::vector<EdgeRecord>& out) {
    gpio_v2_line_event event{};
    std::memcpy(&event, bytes, sizeof event);
    // A jump in the line's numbers: the kernel's buffer ran over and dropped
    // the events between. A number from before (not seen from a kernel) is
    // taken as it comes.
    if (event.line_seqno > expectedSeqno_) {
        out.push_back({EdgeRecord::Kind::Lost, {}, event.line_seqno - expectedSeqno_});
    }
    expectedSeqno_ = static_cast<std::uint64_t>(event.line_seqno) + 1;
    const std::uint8_t level = event.id == GPIO_V2_LINE_EVENT_RISING_EDGE ? 1 : 0;
    out.push_back(
        {EdgeRecord::Kind::Edge, {static_cast<std::int64_t>(event.timestamp_ns), level}, 0});
}

}  // namespace skerrow
