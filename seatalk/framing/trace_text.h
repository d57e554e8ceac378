#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace skerrow {

// The trace entries waiting to be handed on: a buffer that only grows, written
// in place a few characters at a time. A std::string would check and move its
// terminator on every three-character entry, which is most of the work of a
// byte's trace.
class TraceText {
public:
    // Room for `count` more characters at the end; the caller writes all of them.
    char* Extend(std::size_t count) {
        if (size_ + count > capacity_) Grow(size_ + count);
        char* at = data_.get() + size_;
        size_ += count;
        return at;
    }
    std::string_view View() const { return {data_.get(), size_}; }
    bool Empty() const { return size_ == 0; }
    void Clear() { size_ = 0; }

private:
    void Grow(std::size_t needed) {
        std::size_t capacity = capacity_ == 0 ? 256 : capacity_ * 2;
        while (capacity < needed) capacity *= 2;
        auto data = std::make_unique_for_overwrite<char[]>(capacity);
        if (size_ > 0) std::char_traits<char>::copy(data.get(), data_.get(), size_);
        data_ = std::move(data);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace skerrow
