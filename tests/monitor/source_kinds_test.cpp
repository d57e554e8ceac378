// The one table of source kinds: what SOURCE names, and a kind added later.
#include "sources/source_kinds.h"

#include <gtest/gtest.h>

#include "gpio/gpio_line.h"
#include "tests/support/fake_source_kind.h"

namespace skerrow {
namespace {

TEST(SourceKinds, TodaysKindsResolveAsSkerrowLogAlwaysDid) {
    const SourceKinds kinds = SourceKinds::Standard();
    const struct {
        std::string source;
        const char* kind;
    } cases[] = {
        {"-", kStandardInputKind},
        {"/dev/ttyUSB-not-plugged-in", kSerialDeviceKind},
        {"/dev/null", kSerialDeviceKind},
        {SKERROW_TEST_DATA "/handmade-gateway.bin", kRecordingKind},
        {"trip.rec", kRecordingKind},
        {"fake:3", kRecordingKind},  // no such kind yet: a file of that name
        {"gpio:GPIO4", kGpioKind},
        {"gpio:gpiochip0:4", kGpioKind},
        {"edges:wire.edges", kEdgeFileKind},
        {"stalk:/dev/ttyUSB0", kStalkSerialKind},
        {"tcp:192.168.4.1:10110", kTcpSentencesKind},
        {"udp:10110", kUdpSentencesKind},
        {"udp:239.2.1.1:2000", kUdpSentencesKind},
    };
    for (const auto& c : cases) {
        const SourceKind* kind = kinds.Resolve(c.source);
        ASSERT_NE(kind, nullptr) << c.source;
        EXPECT_EQ(kind->name, c.kind) << c.source;
    }
    EXPECT_NE(kinds.Find(kSimulatedBusKind), nullptr);
    // The window's one entry for every kind of converter, then the kinds that
    // ask before they open: "GPIO…" only where there is a chip.
    std::vector<std::string> entries;
    for (const PortEntry& entry : kinds.PortEntries()) entries.push_back(entry.name);
    std::vector<std::string> expected{kConverterEntryName};
    if (MachineHasGpioChip()) expected.push_back(kGpioEntryName);
    expected.push_back(kEdgeFileEntryName);
    EXPECT_EQ(entries, expected);
}

TEST(SourceKinds, AKindAddedLaterIsAskedFirstAndOffersItsPortEntry) {
    SourceKinds kinds = SourceKinds::Standard();
    kinds.Add(testing::FakeSourceKind());
    ASSERT_NE(kinds.Resolve("fake:3"), nullptr);
    EXPECT_EQ(kinds.Resolve("fake:3")->name, "fake bus");
    EXPECT_EQ(kinds.Resolve("trip.rec")->name, kRecordingKind);
    ASSERT_EQ(kinds.PortEntries().size(), SourceKinds::Standard().PortEntries().size() + 1);
    EXPECT_EQ(kinds.PortEntries()[0].name, "FAKE");
    EXPECT_EQ(kinds.PortEntries()[1].name, kConverterEntryName);
    EXPECT_EQ(kinds.OfPortEntry("FAKE"), kinds.Resolve("fake:3"));
    // The forms in one column as wide as the longest (udp:[ADDR:]PORT).
    EXPECT_NE(kinds.Help().find("  fake:N          N speed datagrams, then the end\n"),
              std::string::npos)
        << kinds.Help();

    SourceRequest request;
    request.name = "fake:2";
    const auto source = kinds.Resolve("fake:2")->make(request);
    ASSERT_TRUE(source->Open());
    int chunks = 0;
    while (source->Read([&](const ReadChunk&) { return ++chunks > 0; }) ==
           BusSource::Status::Reading) {
    }
    EXPECT_EQ(chunks, 2);
}

}  // namespace
}  // namespace skerrow
