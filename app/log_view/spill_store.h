#pragma once

// Where the log puts the text that no longer fits its memory budget: a store
// of bytes addressed by their offset in the log. The log only ever writes each
// offset once, in order, and reads back what it wrote.
//
// Failures come back as an errno value (0 for success) so that the caller can
// tell a full disk from other faults and name the cause.

#include <cstdint>
#include <span>
#include <string_view>

namespace skerrow {

class SpillStore {
public:
    virtual ~SpillStore() = default;

    // Writes all of bytes at offset.
    virtual int write(std::uint64_t offset, std::string_view bytes) = 0;
    // Fills out with the bytes at offset; a store that holds fewer fails.
    virtual int read(std::uint64_t offset, std::span<char> out) const = 0;
    // Drops everything at and after size.
    virtual int truncate(std::uint64_t size) = 0;
};

}  // namespace skerrow
