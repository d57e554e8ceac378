/*
 * Checks how edge records are made from the raw bytes of kernel line events. Hand-built events go
 * through a real pipe, or straight into Feed as byte spans, and the resulting records are compared
 * whole. The parser holds unfinished bytes from one Feed to the next, so one stream must stay with
 * one parser and a new stream starts with a new one.
 */
#include "gpio/gpio_event_parser.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/gpio.h>
#include <unistd.h>

#include <vector>

namespace skerrow {
namespace {

using Kind = EdgeRecord::Kind;

gpio_v2_line_event Event(std::uint64_t timeNs, bool rising, std::uint32_t lineSeqno) {
    gpio_v2_line_event event{};
    event.timestamp_ns = timeNs;
    event.id = rising ? GPIO_V2_LINE_EVENT_RISING_EDGE : GPIO_V2_LINE_EVENT_FALLING_EDGE;
    event.offset = 4;
    // A parser that counted by this field would be caught at once: line number 1 would read as
    // 101, or 100 events lost.
    event.seqno = lineSeqno + 100;  // the request's numbers, not the line's
    event.line_seqno = lineSeqno;
    return event;
}

// Writes the records into a pipe and reads them back in reads of `readSize`
// bytes, as a reader of the line's descriptor would, parsing each read.
std::vector<EdgeRecord> ThroughAPipe(const std::vector<gpio_v2_line_event>& events,
                                     std::size_t readSize, GpioEventParser& parser) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(events.data());
    const std::size_t size = events.size() * sizeof(gpio_v2_line_event);
    // The whole list is written before anything is read, so it must fit in the pipe's buffer.
    EXPECT_EQ(::write(ends[1], bytes, size), static_cast<ssize_t>(size));
    ::close(ends[1]);
    std::vector<EdgeRecord> records;
    std::vector<std::uint8_t> buffer(readSize);
    for (;;) {
        // With the write end closed, an emptied pipe gives 0 here; were it still open, the last
        // read would block.
        const ssize_t got = ::read(ends[0], buffer.data(), buffer.size());
        if (got <= 0) break;
        parser.Feed(std::span(buffer).first(static_cast<std::size_t>(got)), records);
    }
    ::close(ends[0]);
    return records;
}

TEST(GpioEventParser, EdgesFromRecordsWhateverTheReadSize) {
    const std::vector<gpio_v2_line_event> events{Event(1'000, false, 1), Event(209'333, true, 2),
                                                 Event(417'666, false, 3)};
    const std::vector<EdgeRecord> expected{
        {Kind::Edge, {1'000, 0}, 0}, {Kind::Edge, {209'333, 1}, 0}, {Kind::Edge, {417'666, 0}, 0}};
    // Three records of 48 bytes make 144: one read takes them whole, 21 reads of 7 cut them in the
    // middle, and reads of 53 end 5, then 10 bytes into the next record.
    for (const std::size_t readSize :
         {sizeof(gpio_v2_line_event) * 1024, std::size_t{7}, sizeof(gpio_v2_line_event) + 5}) {
        GpioEventParser parser;
        EXPECT_EQ(ThroughAPipe(events, readSize, parser), expected) << "reads of " << readSize;
        EXPECT_EQ(parser.PartialBytes(), 0u);
    }
}

// The count is the gap in line numbers: a first number of 3 gives 3 - 1 = 2, and 4 followed by 8
// gives 8 - 4 - 1 = 3.
TEST(GpioEventParser, SequenceJumpsAreLostEventsBeforeTheNextEdge) {
    // Events 1 and 2 were dropped before the first read, 5 to 7 later.
    const std::vector<gpio_v2_line_event> events{Event(10, true, 3), Event(20, false, 4),
                                                 Event(90, true, 8), Event(95, false, 9)};
    GpioEventParser parser;
    EXPECT_EQ(ThroughAPipe(events, 4096, parser),
              (std::vector<EdgeRecord>{{Kind::Lost, {}, 2},
                                       {Kind::Edge, {10, 1}, 0},
                                       {Kind::Edge, {20, 0}, 0},
                                       {Kind::Lost, {}, 3},
                                       {Kind::Edge, {90, 1}, 0},
                                       {Kind::Edge, {95, 0}, 0}}));
}

TEST(GpioEventParser, ARecordCutShortWaitsForItsRest) {
    const auto event = Event(5, true, 1);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&event);
    GpioEventParser parser;
    std::vector<EdgeRecord> records;
    // Twenty bytes hold the time and the direction but stop just before line_seqno, so no edge can
    // be given out yet.
    parser.Feed(std::span(bytes, 20), records);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(parser.PartialBytes(), 20u);
    parser.Feed(std::span(bytes + 20, sizeof event - 20), records);
    EXPECT_EQ(records, (std::vector<EdgeRecord>{{Kind::Edge, {5, 1}, 0}}));
}

}  // namespace
}  // namespace skerrow
