#include "network/line_queue.h"

#include <gtest/gtest.h>

namespace skerrow {
namespace {

std::string Drain(BoundedLineQueue& queue) {
    std::string all;
    while (!queue.Empty()) {
        all += queue.Pending();
        queue.Consume(queue.Pending().size());
    }
    return all;
}

TEST(BoundedLineQueue, DropsOldestWholeLinesAndCountsThem) {
    BoundedLineQueue queue(10);
    for (const char* line : {"aaa\n", "bbb\n", "ccc\n", "ddd\n"}) queue.Push(line);
    EXPECT_EQ(queue.DroppedLines(), 2u);
    EXPECT_LE(queue.QueuedBytes(), 10u);
    EXPECT_EQ(Drain(queue), "ccc\nddd\n");
}

TEST(BoundedLineQueue, KeepsAHalfSentLineWhole) {
    BoundedLineQueue queue(8);
    queue.Push("aaa\n");
    queue.Push("bbb\n");
    queue.Consume(2);  // "aa" is on the wire: the rest of the line must follow
    queue.Push("ccc\n");
    EXPECT_EQ(queue.DroppedLines(), 1u);
    EXPECT_EQ(Drain(queue), "a\nccc\n");
}

TEST(BoundedLineQueue, ALineLargerThanTheWholeQueueIsDropped) {
    BoundedLineQueue queue(4);
    queue.Push("ab\n");
    queue.Push("too long\n");
    EXPECT_EQ(queue.DroppedLines(), 1u);
    EXPECT_EQ(Drain(queue), "ab\n");
    EXPECT_EQ(queue.QueuedBytes(), 0u);
}

}  // namespace
}  // namespace skerrow
