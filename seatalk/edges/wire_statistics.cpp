#include "seatalk/edges/wire_statistics.h"

#include <cmath>
#include <cstdio>

namespace skerrow {
namespace {

// Beyond this the sender's clock is worth a word: a UART still reads it, but
// it is on its way out of the ±4 % the bit timing tolerates.
constexpr double kBaudHintPercent = 2.0;

double BaudOffsetPercent(double baud) {
    return (baud / kBusBaud - 1.0) * 100.0;
}

std::string BaudText(const std::optional<double>& baud) {
    if (!baud) return "baud not measured";
    char text[64];
    const double offset = BaudOffsetPercent(*baud);
    // "+0.0 %" rather than "-0.0 %" for an offset that rounds to nothing.
    const double shown = std::round(offset * 10.0) / 10.0;
    std::snprintf(text, sizeof text, "baud %.0f (%+.1f %%)", *baud, shown == 0.0 ? 0.0 : shown);
    return text;
}

std::string InversionText(const WireStatistics& statistics) {
    std::string text = "inverted ";
    if (!statistics.inverted) {
        text += "undecided";
    } else {
        text += *statistics.inverted ? "yes" : "no";
    }
    text += statistics.setting == Inversion::Auto ? " (auto)" : " (forced)";
    return text;
}

}  // namespace

std::string WireLine(const WireStatistics& statistics) {
    std::string line = "wire: " + BaudText(statistics.baud);
    line += ", idle ";
    if (!statistics.idleLevel) {
        line += "unknown";
    } else {
        line += *statistics.idleLevel ? "high" : "low";
    }
    line += ", " + InversionText(statistics);
    line += ", glitches " + std::to_string(statistics.glitches);
    line += ", framing errors " + std::to_string(statistics.framingErrors);
    line += ", lost events " + std::to_string(statistics.lostEvents);
    return line;
}

std::vector<std::string> WireHints(const WireStatistics& statistics) {
    std::vector<std::string> hints;
    if (statistics.edges == 0) {
        hints.emplace_back("no signal: check the wire and the pin");
        return hints;
    }
    if (statistics.idleLevel && statistics.inverted) {
        // The bus idles high: the pin, turned over or not as forced or decided
        // earlier, must too.
        if ((*statistics.idleLevel != 0) == *statistics.inverted) {
            hints.emplace_back(*statistics.inverted ? "the input does not look inverted"
                                                    : "the input looks inverted");
        }
    }
    if (statistics.baud && std::fabs(BaudOffsetPercent(*statistics.baud)) > kBaudHintPercent) {
        char text[96];
        std::snprintf(text, sizeof text, "the sender's clock is %.1f %% off 4800 baud",
                      std::fabs(BaudOffsetPercent(*statistics.baud)));
        hints.emplace_back(text);
    }
    const std::uint64_t noise = statistics.glitches + statistics.framingErrors;
    // More than one glitch or framing error in 1,000 characters.
    if (noise > 0 && noise * 1000 > statistics.characters) {
        hints.emplace_back("noise on the wire: check the ground and the optocoupler's resistor");
    }
    if (statistics.lostEvents > 0) hints.emplace_back("the computer could not keep up");
    return hints;
}

}  // namespace skerrow
