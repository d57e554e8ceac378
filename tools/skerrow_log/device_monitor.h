#pragma once

#include <ostream>

#include "tools/skerrow_log/cli_options.h"
#include "tools/skerrow_log/record_file.h"
#include "tools/skerrow_log/signal_watch.h"
#include "tools/skerrow_log/tool_sinks.h"

namespace skerrow {

// Opens the serial device as the window opens a port and writes the log of
// what it receives to standard output until SIGINT or SIGTERM (exit 0) or
// until the device is lost or cannot be opened (exit 1, with the reason on
// `err`). Standard output never holds up the reading: what it does not take
// waits in a bounded queue, and text beyond the bound is dropped and counted
// (said on `err` at the end, exit 1). Plain poll(2), no event loop: a
// busy bus costs one wake-up per read interval.
int MonitorDevice(const CliOptions& options, std::ostream& err, RecordFile* record,
                  ToolSinks& sinks, const SignalWatch& stopSignals);

}  // namespace skerrow
