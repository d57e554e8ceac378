// The command-line parser of skerrow-log on arbitrary argument lists: NUL
// bytes in the input separate the arguments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/skerrow_log/cli_options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            args.emplace_back();
        } else {
            args.back() += static_cast<char>(data[i]);
        }
    }
    const auto result = skerrow::ParseCliOptions(args);
    // Exactly one of a result and an error.
    if (result.options.has_value() == !result.error.empty()) std::abort();
    return 0;
}
