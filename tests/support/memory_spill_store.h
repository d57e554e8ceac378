#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "app/log_view/spill_store.h"

namespace skerrow::testing {

// What a MemorySpillStore holds and how it fails, shared with the test after
// the log took the store.
struct MemorySpillState {
    std::string bytes;
    // Writes past this size store what fits, then fail with ENOSPC, as a full
    // disk does.
    std::size_t capacity = std::string::npos;
    int readError = 0;  // every read fails with this, when not 0
    int failedWrites = 0;
};

// A spill store in memory that can run out of room or fail its reads.
class MemorySpillStore final : public SpillStore {
public:
    explicit MemorySpillStore(std::shared_ptr<MemorySpillState> state) : state_(std::move(state)) {}

    int write(std::uint64_t offset, std::string_view bytes) override {
        std::string& stored = state_->bytes;
        if (offset != stored.size()) return EINVAL;  // the log writes in order
        const std::size_t room =
            state_->capacity > stored.size() ? state_->capacity - stored.size() : 0;
        stored.append(bytes.substr(0, room));
        if (room >= bytes.size()) return 0;
        ++state_->failedWrites;
        return ENOSPC;
    }

    int read(std::uint64_t offset, std::span<char> out) const override {
        if (state_->readError != 0) return state_->readError;
        if (offset + out.size() > state_->bytes.size()) return EIO;
        std::memcpy(out.data(), state_->bytes.data() + offset, out.size());
        return 0;
    }

    int truncate(std::uint64_t size) override {
        state_->bytes.resize(std::min<std::size_t>(state_->bytes.size(), size));
        return 0;
    }

private:
    std::shared_ptr<MemorySpillState> state_;
};

}  // namespace skerrow::testing
