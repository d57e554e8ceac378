#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "seatalk/framing/comm_input.h"

namespace skerrow {

// A failed property change of the serial control; what() is the description
// shown to the user.
class SerialError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The serial communications control the window holds as MSComm1. Setters may
// throw SerialError. The control never sends a byte.
class SerialControl : public CommInput {
public:
    using CommHandler = std::function<void()>;
    using LostHandler = std::function<void(const std::string& reason)>;

    virtual bool PortOpen() const = 0;
    // True opens the port named by CommPort with the current settings; false closes it.
    virtual void SetPortOpen(bool open) = 0;

    virtual std::int16_t CommPort() const = 0;
    virtual void SetCommPort(std::int16_t port) = 0;

    // "baud,parity,data bits,stop bits", such as "4800,S,8,1".
    virtual std::string Settings() const = 0;
    virtual void SetSettings(const std::string& settings) = 0;

    virtual std::string ParityReplace() const = 0;
    virtual void SetParityReplace(const std::string& replacement) = 0;

    // 1: Input yields bytes.
    virtual std::int16_t InputMode() const = 0;
    virtual void SetInputMode(std::int16_t mode) = 0;

    // 0: no handshaking.
    virtual std::int16_t Handshaking() const = 0;
    virtual void SetHandshaking(std::int16_t handshaking) = 0;

    // 1: each read of Input takes one byte.
    virtual std::int16_t InputLen() const = 0;
    virtual void SetInputLen(std::int16_t length) = 0;

    // 1: a receive event as soon as one byte waits.
    virtual std::int16_t RThreshold() const = 0;
    virtual void SetRThreshold(std::int16_t threshold) = 0;

    // Sends the text; the monitor only ever passes empty text, which sends nothing.
    virtual void SetOutput(const std::string& text) = 0;

    // The kernel driver of the open port ("ftdi_sio", ...); empty when unknown.
    virtual std::string DriverName() const { return {}; }

    // Called once for every event of the control, on the window's thread.
    void SetOnComm(CommHandler handler) { onComm_ = std::move(handler); }
    // Called when the open port's device goes away (an adapter unplugged). The
    // port is already closed then; the reason is a short text for the log.
    void SetOnDeviceLost(LostHandler handler) { onDeviceLost_ = std::move(handler); }

protected:
    void RaiseOnComm() {
        if (onComm_) onComm_();
    }
    void RaiseDeviceLost(const std::string& reason) {
        if (onDeviceLost_) onDeviceLost_(reason);
    }

private:
    CommHandler onComm_;
    LostHandler onDeviceLost_;
};

}  // namespace skerrow
