/*
 * Repeats write(2) from where the last one stopped until all is out; on failure the text stays
 * whole, including any part already written.
 */
#include "tools/skerrow_log/text_output.h"

#include <unistd.h>

#include <cerrno>

namespace skerrow {

bool TextOutput::Write(std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        if (interrupted_ && interrupted_()) {
            errno = EINTR;
            return false;
        }
        const ssize_t written = ::write(fd_, text.data() + done, text.size() - done);
        if (written < 0) {
            // Back to the loop's top, where interrupted_ is asked again.
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    text.clear();
    return true;
}

}  // namespace skerrow
