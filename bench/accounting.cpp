// skerrow_accounting [--seconds N] [--seed N] [--rss-allowance-mb N] [--log-memory-mb N]
//                    [--spill-dir DIR]
//
// Replays N seconds (default: one day) of a fully loaded bus through a
// pseudo-terminal, the serial control, the receive path and the log, as fast as
// they go, and checks that every byte and every complete datagram came out once.
// The last line is the summary; the exit status is 1 when anything disagrees.
#include <QCoreApplication>
#include <cstdlib>
#include <iostream>
#include <string>

#include "bench/accounting_run.h"

namespace {

bool ParseNumber(const char* text, std::uint64_t& value) {
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || text[0] == '-') return false;
    value = parsed;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    skerrow::AccountingOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--spill-dir" && i + 1 < argc) {
            options.spillDir = argv[++i];
            continue;
        }
        std::uint64_t* target = nullptr;
        if (arg == "--seconds") target = &options.busSeconds;
        if (arg == "--seed") target = &options.seed;
        if (arg == "--rss-allowance-mb") target = &options.rssAllowanceMb;
        if (arg == "--log-memory-mb") target = &options.logMemoryMb;
        if (!target || i + 1 == argc || !ParseNumber(argv[i + 1], *target)) {
            std::cerr << "usage: skerrow_accounting [--seconds N] [--seed N] "
                         "[--rss-allowance-mb N] [--log-memory-mb N] [--spill-dir DIR]\n";
            return 2;
        }
        ++i;
    }

    const skerrow::AccountingResult result = skerrow::RunAccounting(options);
    for (const std::string& problem : result.problems) std::cerr << "FAIL: " << problem << "\n";
    std::cout << "bus_seconds=" << options.busSeconds << " wire_characters=" << result.bytesSent
              << " datagrams_cut_short=" << result.datagramsCut << " log_bytes=" << result.logBytes
              << " log_memory_mb=" << result.logMemoryMb << " spilled_mb=" << result.spilledMb
              << "\n"
              << skerrow::SummaryLine(result) << std::endl;
    return result.problems.empty() ? 0 : 1;
}
