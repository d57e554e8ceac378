/*
 * Opens a converter's port at one of the listed speeds and passes on what it reads with the port's
 * error marks undone.
 */
#include "serial/sentence_serial_line.h"

#include <algorithm>

#include "serial/serial_error.h"

namespace skerrow {

bool SentenceSerialLine::IsConverterBaud(int baud) {
    return std::find(kBauds.begin(), kBauds.end(), baud) != kBauds.end();
}

std::optional<std::string> SentenceSerialLine::Open(const std::string& path, int baud) {
    if (!IsConverterBaud(baud)) {
        return "A converter's port runs at 4800, 9600, 38400, 57600 or 115200 baud, not " +
               std::to_string(baud) + ".";
    }
    try {
        device_.Open(path);
        device_.Configure(SerialSettings{baud, 'N', 8, "1"});
    } catch (const SerialError& error) {
        // Configure can fail after Open succeeded, so the device is closed here and a failed call
        // leaves no port held.
        device_.Close();
        return error.what();
    }
    marks_.Reset();
    return std::nullopt;
}

ReadOutcome SentenceSerialLine::Read() {
    ReadOutcome outcome = device_.ReadAvailable();
    received_.clear();
    marks_.Feed(outcome.bytes, received_);
    // Decoding never lengthens the data: FF FF 41 arrives as three bytes and leaves as the two
    // characters FF 41.
    outcome.bytes.resize(received_.size());
    std::transform(received_.begin(), received_.end(), outcome.bytes.begin(),
                   [](const ReceivedByte& received) { return received.value; });
    return outcome;
}

}  // namespace skerrow
