#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "serial/serial_settings.h"

namespace skerrow {

// Which port to open and how: port n is the n-th entry of the port list.
struct PortRequest {
    std::int16_t number = 1;
    SerialSettings settings;
};

// Why a port could not be opened, in words a user can act on.
struct PortError {
    std::string description;
};

// A serial port that only listens. While open, it hands every chunk of the
// marked stream to the data handler exactly as read() returned it, and tells
// the lost handler once when the device goes away (the port is closed by
// then). It never sends a byte and never calls back into its owner otherwise.
class SerialPort {
public:
    using DataHandler = std::function<void(std::span<const std::uint8_t> chunk)>;
    using LostHandler = std::function<void(const std::string& reason)>;

    virtual ~SerialPort() = default;

    // Opens and sets up the port, closing it first when open.
    virtual std::optional<PortError> Open(const PortRequest& request) = 0;
    // Harmless when closed.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The kernel driver of the open port ("ftdi_sio", ...); empty when unknown.
    virtual std::string DriverName() const { return {}; }
    // How the open source is doing when it is not a serial device (a GPIO
    // wire's figures, a converter's connection and sentence counts), for the
    // overview; empty otherwise.
    virtual std::string SourceHealth() const { return {}; }

    void SetOnData(DataHandler handler) { onData_ = std::move(handler); }
    void SetOnDeviceLost(LostHandler handler) { onDeviceLost_ = std::move(handler); }

protected:
    void DeliverData(std::span<const std::uint8_t> chunk) {
        if (onData_) onData_(chunk);
    }
    void ReportDeviceLost(const std::string& reason) {
        if (onDeviceLost_) onDeviceLost_(reason);
    }

private:
    DataHandler onData_;
    LostHandler onDeviceLost_;
};

}  // namespace skerrow
