#pragma once

#include <optional>
#include <string>
#include <vector>

#include "serial/serial_port.h"

namespace skerrow::testing {

// A scripted serial port: each Deliver* call hands one chunk to the owner as
// one read() would. It records the requests it was opened with, and can be
// told to fail the next opening.
class FakeSerialPort : public SerialPort {
public:
    std::optional<PortError> Open(const PortRequest& request) override;
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    std::string DriverName() const override { return driver; }

    // One read's worth of the marked stream.
    void DeliverChunk(const std::vector<std::uint8_t>& marked) { DeliverData(marked); }
    // Plain bytes in one read (a data byte FF escaped as FF FF).
    void DeliverReceive(const std::vector<std::uint8_t>& bytes);
    // A byte that arrived with a parity error, then more bytes, in one read.
    void DeliverCommand(std::uint8_t command, const std::vector<std::uint8_t>& following = {});
    // The device goes away: the port closes and the loss is reported.
    void DeliverDeviceLost(const std::string& reason) {
        open_ = false;
        ReportDeviceLost(reason);
    }

    // The next opening fails with this description.
    void FailNextOpen(std::string description) { failure_ = std::move(description); }

    // What DriverName reports.
    std::string driver;
    // Every successful or failed opening, in order.
    std::vector<PortRequest> requests;

private:
    bool open_ = false;
    std::optional<std::string> failure_;
};

}  // namespace skerrow::testing
