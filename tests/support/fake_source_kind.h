#pragma once

// A kind of source the programs do not have, added to a table of source kinds
// in tests: "fake:N" delivers the marked datagram "speed through water
// 6.5 knots" N times, a read each, then ends. Its port list entry is "FAKE"
// (three datagrams).

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "monitor/bus_source.h"
#include "sources/source_kinds.h"

namespace skerrow::testing {

inline const std::vector<std::uint8_t> kFakeSpeedDatagram = {0xFF, 0x00, 0x20, 0x01, 0x41, 0x00};
inline constexpr const char* kFakeSpeedReading = "m:WS  20: 6.5 knots";

class FakeSource final : public BusSource {
public:
    explicit FakeSource(const SourceRequest& request) : name_(request.name) {}

    bool Open() override {
        const std::string count = name_.starts_with("fake:") ? name_.substr(5) : "3";
        if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos) {
            Fail("fake: takes a count, not: " + count);
            return false;
        }
        left_ = std::stoi(count);
        return true;
    }
    SourceTraits Traits() const override {
        SourceTraits traits;
        traits.header = {0, name_, "fake"};
        return traits;
    }
    // A read every 10 ms.
    SourceWait NextWait() const override {
        return {-1, std::chrono::steady_clock::now() + std::chrono::milliseconds(10)};
    }
    Status Read(const Deliver& deliver) override {
        if (left_ == 0) return Status::Ended;
        --left_;
        ++reads_;
        deliver({kFakeSpeedDatagram,
                 std::chrono::seconds(reads_),
                 std::chrono::system_clock::now(),
                 {}});
        return Status::Reading;
    }
    std::string Health() const override { return "fake: " + std::to_string(left_) + " to go"; }

private:
    std::string name_;
    int left_ = 0;
    int reads_ = 0;
};

inline SourceKind FakeSourceKind() {
    return {"fake bus",
            "fake:N",
            "N speed datagrams, then the end",
            [](const std::string& source) { return source.starts_with("fake:"); },
            {{"FAKE", "", "A fake bus of three speed datagrams", false, false}},
            [](const SourceRequest& request) { return std::make_unique<FakeSource>(request); }};
}

}  // namespace skerrow::testing
