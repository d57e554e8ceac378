#include "tests/support/fake_serial_control.h"

namespace skerrow::testing {

void FakeSerialControl::MaybeFail(const std::string& property) {
    if (failure_ && failure_->first == property) {
        const std::string description = failure_->second;
        failure_.reset();
        throw SerialError(description);
    }
}

void FakeSerialControl::SetPortOpen(bool open) {
    log.push_back(std::string("PortOpen=") + (open ? "1" : "0"));
    MaybeFail("PortOpen");
    open_ = open;
}

void FakeSerialControl::SetCommPort(std::int16_t port) {
    log.push_back("CommPort=" + std::to_string(port));
    MaybeFail("CommPort");
    BasicSerialControl::SetCommPort(port);
}

void FakeSerialControl::SetSettings(const std::string& settings) {
    log.push_back("Settings=" + settings);
    MaybeFail("Settings");
    BasicSerialControl::SetSettings(settings);
}

std::vector<std::uint8_t> FakeSerialControl::Input() {
    if (waiting_.empty()) return {};
    const std::uint8_t value = waiting_.front();
    waiting_.pop_front();
    return {value};
}

void FakeSerialControl::Deliver(std::int16_t event, std::vector<std::uint8_t> bytes) {
    event_ = event;
    waiting_.assign(bytes.begin(), bytes.end());
    RaiseOnComm();
    waiting_.clear();
}

void FakeSerialControl::DeliverCommand(std::uint8_t command, std::vector<std::uint8_t> following) {
    DeliverParityError();
    following.insert(following.begin(), command);
    DeliverReceive(std::move(following));
}

void FakeSerialControl::FailOn(std::string property, std::string description) {
    failure_ = {{std::move(property), std::move(description)}};
}

}  // namespace skerrow::testing
