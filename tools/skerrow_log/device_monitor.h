#pragma once

#include <ostream>

#include "tools/skerrow_log/cli_options.h"
#include "tools/skerrow_log/output_sink.h"

namespace skerrow {

// Opens the serial device as the window opens a port and writes the log of
// what it receives to standard output until SIGINT or SIGTERM (exit 0) or
// until the device is lost or cannot be opened (exit 1, with the reason on
// `err`). What it writes (log or sentences, network) is `writer`'s choice.
// Needs a QCoreApplication.
int MonitorDevice(const CliOptions& options, std::ostream& err, std::ostream* record,
                  OutputSink& writer);

}  // namespace skerrow
