/*
 * Turns plain bytes and commands into marked chunks handed over whole through DeliverData, and
 * keeps the scripted outcome of the next opening.
 */
#include "tests/support/fake_serial_port.h"

namespace skerrow::testing {
namespace {

// FF starts a mark, so a data byte FF is doubled: 41 FF becomes 41 FF FF.
void AppendPlain(std::vector<std::uint8_t>& marked, std::uint8_t value) {
    marked.push_back(value);
    if (value == 0xFF) marked.push_back(0xFF);
}

}  // namespace

std::optional<PortError> FakeSerialPort::Open(const PortRequest& request) {
    requests.push_back(request);
    open_ = false;
    if (failure_) {
        PortError error{*failure_};
        // One failure is used once; the next opening succeeds.
        failure_.reset();
        return error;
    }
    open_ = true;
    return std::nullopt;
}

void FakeSerialPort::DeliverReceive(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> marked;
    for (const std::uint8_t value : bytes) AppendPlain(marked, value);
    DeliverData(marked);
}

void FakeSerialPort::DeliverCommand(std::uint8_t command,
                                    const std::vector<std::uint8_t>& following) {
    // Only the following bytes are escaped: command 20 with 01 FF gives FF 00 20 01 FF FF.
    std::vector<std::uint8_t> marked{0xFF, 0x00, command};
    for (const std::uint8_t value : following) AppendPlain(marked, value);
    DeliverData(marked);
}

}  // namespace skerrow::testing
