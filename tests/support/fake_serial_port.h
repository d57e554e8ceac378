#pragma once

#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "serial/basic_serial_control.h"

namespace skerrow::testing {

// A scripted serial control: each Deliver* call raises one event whose bytes
// are then read by the handler. It records opening and closing, and can be told
// to fail when a named property is set.
class FakeSerialControl : public BasicSerialControl {
public:
    bool PortOpen() const override { return open_; }
    void SetPortOpen(bool open) override;
    void SetCommPort(std::int16_t port) override;
    void SetSettings(const std::string& settings) override;

    std::int16_t CommEvent() const override { return event_; }
    std::vector<std::uint8_t> Input() override;
    std::int16_t InBufferCount() const override {
        return static_cast<std::int16_t>(waiting_.size());
    }

    // Raises one event of the given kind with these bytes waiting.
    void Deliver(std::int16_t event, std::vector<std::uint8_t> bytes = {});
    void DeliverParityError() { Deliver(kCommEventParityError); }
    void DeliverReceive(std::vector<std::uint8_t> bytes) {
        Deliver(kCommEventReceive, std::move(bytes));
    }
    // A command byte as a bus port delivers it: parity event, then a receive
    // event starting with that byte.
    void DeliverCommand(std::uint8_t command, std::vector<std::uint8_t> following = {});
    // The device goes away: the port closes and the lost event is raised.
    void DeliverDeviceLost(const std::string& reason) {
        open_ = false;
        RaiseDeviceLost(reason);
    }

    std::string DriverName() const override { return driver; }
    // What DriverName reports.
    std::string driver;

    // The next setting of this property ("PortOpen", "CommPort", "Settings")
    // throws SerialError with the description.
    void FailOn(std::string property, std::string description);
    // Every property set, in order ("CommPort=2", "PortOpen=1", ...).
    std::vector<std::string> log;

private:
    void MaybeFail(const std::string& property);

    bool open_ = false;
    std::int16_t event_ = 0;
    std::deque<std::uint8_t> waiting_;
    std::optional<std::pair<std::string, std::string>> failure_;
};

}  // namespace skerrow::testing
