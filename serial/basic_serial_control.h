/*
 * Keeps the serial control's properties in memory for a subclass that works the device. The port
 * number, settings and output are checked in their setters; the other setters store what they are
 * given.
 */
#pragma once

#include "serial/serial_control.h"
#include "serial/serial_settings.h"

namespace skerrow {

// Holds the control's plain properties; a subclass opens, closes and reads the
// device. Settings are parsed when set, so a malformed text fails at once.
class BasicSerialControl : public SerialControl {
public:
    std::int16_t CommPort() const override { return commPort_; }
    void SetCommPort(std::int16_t port) override;

    // The text is rebuilt from the parsed settings, so it may not match character for character
    // what was set.
    std::string Settings() const override { return settings_.ToText(); }
    void SetSettings(const std::string& settings) override;

    std::string ParityReplace() const override { return parityReplace_; }
    // Setting this changes only the stored value; acting on it is left to the code that reads the
    // device.
    void SetParityReplace(const std::string& replacement) override { parityReplace_ = replacement; }

    std::int16_t InputMode() const override { return inputMode_; }
    void SetInputMode(std::int16_t mode) override { inputMode_ = mode; }

    std::int16_t Handshaking() const override { return handshaking_; }
    void SetHandshaking(std::int16_t handshaking) override { handshaking_ = handshaking; }

    std::int16_t InputLen() const override { return inputLen_; }
    void SetInputLen(std::int16_t length) override { inputLen_ = length; }

    std::int16_t RThreshold() const override { return rThreshold_; }
    void SetRThreshold(std::int16_t threshold) override { rThreshold_ = threshold; }

    void SetOutput(const std::string& text) override;

protected:
    // Read-only for subclasses, so changes to the settings go through the parsing in SetSettings.
    const SerialSettings& LineSettings() const { return settings_; }

private:
    std::int16_t commPort_ = 1;
    SerialSettings settings_;
    std::string parityReplace_ = "?";
    std::int16_t inputMode_ = 0;
    std::int16_t handshaking_ = 0;
    std::int16_t inputLen_ = 0;
    std::int16_t rThreshold_ = 0;
};

}  // namespace skerrow
