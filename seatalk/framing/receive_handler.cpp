/*
 * Turns one control event into log text: ReceiveInput fills InputTrace and returns a datagram line
 * or empty text, and the display options decide what reaches addText.
 */
#include "seatalk/framing/receive_handler.h"

#include "seatalk/framing/receive_input.h"

namespace skerrow {
namespace {
const std::string kCrLf = "\r\n";
constexpr std::int16_t kChecked = 1;
constexpr std::int16_t kCleared = 0;
constexpr std::int16_t kEventsPerTraceLine = 16;
}  // namespace

void ReceiveHandler::OnComm(CommInput& comm, std::int16_t mode, const LogOptions& options,
                            const AddTextFn& addText) {
    const std::string datagramLine =
        ReceiveInput(comm, mode, InputTrace, receiveState, decodeContext);

    // Every counted event appends its trace, even an empty one; the hex trace
    // continues the current line.
    if (options.showInputHex == kChecked) {
        addText(InputTrace, "");
        ++TraceEventCount;
    }
    // Cleared even when not shown, or hidden entries would pile up.
    InputTrace.clear();

    if (TraceEventCount >= kEventsPerTraceLine) {
        addText("", kCrLf);
        TraceEventCount = 0;
    }

    if (!datagramLine.empty() && options.showDecoded == kChecked) {
        if (options.showDatagrams == kCleared) {
            // The hex column holds only digits, A to F and spaces, so the first "m:" is the one
            // that ends it.
            addText(datagramLine.substr(datagramLine.find("m:") + 2), kCrLf);
        } else {
            addText(datagramLine, kCrLf);
        }
        // Keeps the next event's trace off the datagram's line.
        if (options.showInputHex == kChecked) addText("", kCrLf);
        TraceEventCount = 0;
    }
}

}  // namespace skerrow
