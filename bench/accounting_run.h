#pragma once

// A long run of a fully loaded bus through the real receive path, counting
// every byte and datagram on the way in and on the way out.
//
// The bus: datagrams from the seeded BusGenerator, second after second, sent
// back to back with no idle time (4800 baud, 11 bits a character: about 436
// characters a second) until the wire has carried as many characters as the
// simulated time allows. A writer thread puts them, as the marked stream a port
// delivers, on the master of a pseudo-terminal as fast as the line takes them;
// the LinuxSerialPort reads the slave on the event loop and raises its
// events; the receive pipeline (simulation mode, every check box checked) writes
// into a LogBuffer. A second generator with the same seed tells what must come
// out, so every traced byte and every datagram line is checked against what was
// sent, without keeping the stream in memory. The log keeps only its newest
// text in memory and the rest in a spill file; at the end the whole log is read
// back and held against what was appended (a running hash, the number of lines
// and a sample of datagram lines found by their line number).

#include <cstdint>
#include <string>
#include <vector>

namespace skerrow {

struct AccountingOptions {
    std::uint64_t busSeconds = 86400;  // simulated time at full load
    std::uint64_t seed = 1;
    // Peak resident memory allowed, whatever the log's size.
    std::uint64_t rssAllowanceMb = 96;
    // Text the log keeps in memory; the rest goes to its spill file.
    std::uint64_t logMemoryMb = 8;
    // Where the log's spill file goes ("<dir>/skerrow/"); empty: the user's cache.
    std::string spillDir;
    // A replay that makes no progress for this long has hung.
    int stallSeconds = 20;
};

struct AccountingResult {
    std::uint64_t bytesSent = 0;     // wire characters put on the bus
    std::uint64_t bytesIn = 0;       // bytes the control delivered in its events
    std::uint64_t bytesTraced = 0;   // trace entries in the log
    std::uint64_t datagramsIn = 0;   // complete datagrams sent
    std::uint64_t datagramsCut = 0;  // datagrams cut short by a collision
    std::uint64_t linesOut = 0;      // datagram lines in the log
    std::uint64_t logBytes = 0;
    std::uint64_t peakRssMb = 0;
    std::uint64_t logMemoryMb = 0;      // text, line index and caches in memory
    std::uint64_t spilledMb = 0;        // text in the spill file
    double seconds = 0;                 // wall time of the replay
    std::vector<std::string> problems;  // empty when everything adds up
};

// Needs a QCoreApplication.
AccountingResult RunAccounting(const AccountingOptions& options);

// "bytes_in=N bytes_traced=N datagrams_in=N lines_out=N peak_rss_mb=N seconds=N"
std::string SummaryLine(const AccountingResult& result);

}  // namespace skerrow
