#include "app/log_view/log_copy.h"

#include <sys/mman.h>

#include <QElapsedTimer>
#include <algorithm>
#include <string_view>

namespace skerrow {
namespace {

// Asks for the text's memory in huge pages where the kernel has them on
// request: the text is written once from start to end, and with 4 KiB pages
// most of a large copy's time went into the page faults (on a virtual machine
// 100 MB took 0.5 s of CPU, 0.05 s in huge pages). Only whole huge pages inside
// the block qualify; elsewhere, or where the kernel says no, nothing changes.
void PreferHugePages(QByteArray& bytes) {
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to =
        (start + static_cast<std::uintptr_t>(bytes.size())) & ~(kHugePage - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace

LogCopy::LogCopy(std::uint64_t begin, std::uint64_t end, std::size_t sliceBytes)
    : begin_(std::min(begin, end)),
      end_(end),
      sliceBytes_(std::max<std::size_t>(sliceBytes, 1)),
      next_(begin_),
      // Pages are only taken as they are written.
      text_(static_cast<qsizetype>(end_ - begin_), Qt::Uninitialized) {
    PreferHugePages(text_);
}

bool LogCopy::step(const LogBuffer& buffer, std::int64_t budgetNs) {
    QElapsedTimer clock;
    clock.start();
    const std::uint64_t to = std::min({end_, buffer.size(), next_ + kSlicesPerStep * sliceBytes_});
    buffer.forEachSlice(next_, to, sliceBytes_, [&](std::string_view slice) {
        written_ += lineEnds_.convert(slice, text_.data() + written_);
        next_ += slice.size();
        return clock.nsecsElapsed() < budgetNs;
    });
    // A range past the end of the log (it cannot be after a clear, which
    // drops the copy first) ends with the text there is.
    if (buffer.size() < end_ && next_ >= buffer.size()) next_ = end_;
    return done();
}

int LogCopy::percent() const {
    if (end_ == begin_) return 100;
    return static_cast<int>((next_ - begin_) * 100 / (end_ - begin_));
}

QByteArray LogCopy::takeText() {
    text_.resize(static_cast<qsizetype>(written_));
    // Gives back the room the removed CRs left; a large block shrinks in place.
    text_.squeeze();
    return std::move(text_);
}

}  // namespace skerrow
