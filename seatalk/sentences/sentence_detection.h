#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace skerrow {

// Whether a file or standard input holds a converter's sentences rather than
// a recording or a marked stream: its first non-empty line begins with '$',
// '!' or '\' (a tag block). Blanks and line ends before it are skipped;
// nullopt while the bytes so far hold nothing else (read more, or, at the end
// of the input, it is not sentences).
std::optional<bool> LooksLikeSentences(std::span<const std::uint8_t> start);

}  // namespace skerrow
