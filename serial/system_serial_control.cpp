#include "serial/system_serial_control.h"

#include "serial/basic_serial_control.h"

namespace skerrow {
namespace {

// Until the termios control lands: every opening fails with a description.
class UnavailableSerialControl : public BasicSerialControl {
public:
    bool PortOpen() const override { return false; }
    void SetPortOpen(bool open) override {
        if (open) throw SerialError("Serial ports are not supported in this build.");
    }
    std::int16_t CommEvent() const override { return 0; }
    std::vector<std::uint8_t> Input() override { return {}; }
    std::int16_t InBufferCount() const override { return 0; }
};

}  // namespace

std::unique_ptr<SerialControl> MakeSystemSerialControl() {
    return std::make_unique<UnavailableSerialControl>();
}

}  // namespace skerrow
