#include "network/line_queue.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <memory>
#include <string>

#include "network/tcp_server.h"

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

// Room for two four-byte lines with their bookkeeping.
constexpr std::size_t kTwoLines = 2 * (4 + BoundedLineQueue::kLineOverhead);

TEST(BoundedLineQueue, DropsOldestWholeLinesAndCountsThem) {
    BoundedLineQueue queue(kTwoLines);
    for (const char* line : {"aaa\n", "bbb\n", "ccc\n", "ddd\n"}) queue.Push(line);
    EXPECT_EQ(queue.DroppedLines(), 2u);
    EXPECT_LE(queue.ChargedBytes(), kTwoLines);
    EXPECT_EQ(Drain(queue), "ccc\nddd\n");
}

TEST(BoundedLineQueue, KeepsAHalfSentLineWhole) {
    BoundedLineQueue queue(kTwoLines);
    queue.Push("aaa\n");
    queue.Push("bbb\n");
    queue.Consume(2);  // "aa" is on the wire: the rest of the line must follow
    queue.Push("ccc\n");
    EXPECT_EQ(queue.DroppedLines(), 1u);
    EXPECT_EQ(Drain(queue), "a\nccc\n");
}

TEST(BoundedLineQueue, ALineLargerThanTheWholeQueueIsDropped) {
    BoundedLineQueue queue(3 + BoundedLineQueue::kLineOverhead);
    queue.Push("ab\n");
    queue.Push("too long\n");
    EXPECT_EQ(queue.DroppedLines(), 1u);
    EXPECT_EQ(Drain(queue), "ab\n");
    EXPECT_EQ(queue.QueuedBytes(), 0u);
}

// A client that never reads costs what the README says, whatever its lines:
// measured on the heap, bookkeeping and the allocator's own overhead included
// (a string per line once cost 2.7 times the bytes of a short sentence).
TEST(BoundedLineQueue, AStalledClientCostsAtMostItsShareOfMemory) {
    const auto heapBytes = [] {
        const auto info = mallinfo2();
        return info.uordblks + info.hblkhd;  // small blocks and mapped ones
    };
    {
        const auto before = heapBytes();
        auto probe = std::make_unique<char[]>(1 << 20);
        probe[0] = 1;
        if (heapBytes() < before + (1 << 20) - 4096) {
            GTEST_SKIP() << "this allocator (a sanitizer's or valgrind's) keeps no heap totals";
        }
    }
    for (const std::size_t length : {12u, 36u, 82u, 700u, 3000u}) {
        const auto before = heapBytes();
        auto queue = std::make_unique<BoundedLineQueue>(TcpLineServer::kClientLineBytes);
        std::string line(length, 'x');
        line.back() = '\n';
        for (int i = 0; i < 50'000; ++i) queue->Push(line);
        EXPECT_GT(queue->DroppedLines(), 0u);
        // A kilobyte left for the client's own record (socket, name, flags).
        EXPECT_LE(heapBytes() - before + 1024, TcpLineServer::kClientQueueBytes)
            << length << "-byte lines";
    }
}

}  // namespace
}  // namespace skerrow
