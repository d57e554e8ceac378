/*
 * Sorts serial drivers by how they report parity errors and words a log note to match.
 * ParityReportingOf makes the choice by exact driver name, and AdapterParityNote builds its text
 * from that, adding the low-latency remark where WantsLowLatency agrees.
 */
#include "serial/adapter_notes.h"

namespace skerrow {

ParityReporting ParityReportingOf(const std::string& driver) {
    if (driver == "ftdi_sio" || driver == "pl2303") return ParityReporting::kPerTransfer;
    if (driver == "ch341" || driver == "cdc_acm") return ParityReporting::kNone;
    // A name not listed above, an empty one included, counts as per byte and so produces no note.
    return ParityReporting::kPerByte;
}

bool WantsLowLatency(const std::string& driver) {
    return driver == "ftdi_sio";
}

std::string AdapterParityNote(const std::string& driver) {
    switch (ParityReportingOf(driver)) {
        case ParityReporting::kPerTransfer:
            return "Note: this adapter (driver " + driver +
                   ") reports parity errors per USB transfer, not per byte, so a datagram "
                   "start may be marked on a neighbouring byte or missed" +
                   (WantsLowLatency(driver) ? "; low-latency mode was asked for to keep "
                                              "transfers short"
                                            : "") +
                   ".";
        case ParityReporting::kNone:
            return "Note: this adapter (driver " + driver +
                   ") does not report parity errors, so no datagram start is marked; only the "
                   "Instrument Bus mode finds starts, by their odd number of one bits.";
        case ParityReporting::kPerByte:
            break;
    }
    // Reached only for per-byte drivers, as the other two cases return their text.
    return {};
}

}  // namespace skerrow
