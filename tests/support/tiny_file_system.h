#pragma once

#include <sys/mount.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace skerrow::testing {

// A small tmpfs (1 MiB unless told), where this process may mount one (as
// root): a disk that fills up.
class TinyFileSystem {
public:
    explicit TinyFileSystem(const std::string& size = "1m")
        : mounted_(::mount("tmpfs", dir_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                           ("size=" + size + ",mode=0700").c_str()) == 0) {}
    ~TinyFileSystem() {
        if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
    }
    TinyFileSystem(const TinyFileSystem&) = delete;
    TinyFileSystem& operator=(const TinyFileSystem&) = delete;
    bool mounted() const { return mounted_; }
    const std::string& path() const { return dir_.path(); }

private:
    TempDir dir_;
    bool mounted_;
};

}  // namespace skerrow::testing
