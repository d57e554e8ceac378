#pragma once

namespace skerrow {

// SIGINT and SIGTERM ask the replay and simulation loops to finish cleanly
// (flush, close the network, report) instead of killing the process. A
// blocking read(2) returns EINTR; the loops then check StopRequested().
void CatchStopSignals();
bool StopRequested();

}  // namespace skerrow
