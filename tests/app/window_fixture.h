#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/log_view/log_view.h"
#include "app/main_window/main_window.h"
#include "seatalk/framing/hex_text.h"
#include "tests/support/fake_serial_port.h"
#include "tests/support/recording_message_boxes.h"

namespace skerrow::testing {

inline const std::string kPrompt = "Select SeaTalk Mode and Com Port, then click Open button";
// The fixed date and time that test windows put in their status lines.
inline const std::string kNow = "15.12.26 04:30:00";

// A datagram line with an empty reading: the hex column padded to 30, then "m:".
inline std::string DatagramLine(const std::string& hex) {
    return PadToWidth(hex, 30) + "m:";
}

inline bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A started window on a scripted serial port, with recorded message boxes
// and a fixed clock for status lines.
class WindowFixture {
public:
    WindowFixture() {
        auto fake = std::make_unique<FakeSerialPort>();
        comm = fake.get();
        window = std::make_unique<MainWindow>(std::move(fake), boxes, TextLocale{});
        window->SetDateTimeSource([] { return kNow; });
        window->Load(15360, 11520);
    }

    std::string Log() const { return window->txtSeaTalk->text(); }
    // The log after the start-up prompt.
    std::string Added() const { return Log().substr(kPrompt.size()); }

    // Plain bytes, each read on its own, as a port at bus pace delivers them.
    void Bytes(const std::vector<std::uint8_t>& bytes) {
        for (auto b : bytes) comm->DeliverReceive({b});
    }
    // A datagram as a bus at bus pace delivers it: the command byte with its
    // parity error, then one read per byte.
    void Datagram(const std::vector<std::uint8_t>& bytes) {
        if (bytes.empty()) return;
        comm->DeliverCommand(bytes.front());
        Bytes({bytes.begin() + 1, bytes.end()});
    }

    RecordingMessageBoxes boxes;
    FakeSerialPort* comm = nullptr;
    std::unique_ptr<MainWindow> window;
};

}  // namespace skerrow::testing
