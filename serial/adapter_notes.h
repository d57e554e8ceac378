#pragma once

#include <string>

namespace skerrow {

// How a USB adapter's driver reports parity errors, which on SeaTalk mark the
// datagram starts. 16550-class UARTs and CP210x report them byte by byte.
enum class ParityReporting { kPerByte, kPerTransfer, kNone };

ParityReporting ParityReportingOf(const std::string& driver);

// The driver asks for low-latency mode (1 ms USB transfers), which keeps the
// transfers, and so the spread of a parity error, short.
bool WantsLowLatency(const std::string& driver);

// A line for the log after opening a port whose driver does not report
// parity errors byte by byte; empty for the others.
std::string AdapterParityNote(const std::string& driver);

}  // namespace skerrow
