#include "seatalk/output/value_text.h"

#include <array>
#include <charconv>

namespace skerrow {

void AppendShortest(std::string& out, double value) {
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    out.append(text.data(), result.ptr);
}

}  // namespace skerrow
