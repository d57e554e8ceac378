/*
 * Finds which other processes have a character device open by walking /proc, and words the result
 * for a message. OtherHoldersOf checks the target, then tests each numeric /proc entry except its
 * own with HoldsDevice, which compares device numbers. Whatever cannot be read is skipped, so an
 * empty result does not prove that nobody else holds the device.
 */
#include "serial/device_holders.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <memory>

namespace skerrow {
namespace {

using Directory = std::unique_ptr<DIR, int (*)(DIR*)>;

Directory OpenDirectory(const std::string& path) {
    return {::opendir(path.c_str()), [](DIR* d) { return d ? ::closedir(d) : 0; }};
}

// Tells process and descriptor entries from names such as "." and "self"; an empty name is no
// number.
bool IsNumber(const char* name) {
    if (!*name) return false;
    for (; *name; ++name) {
        if (!std::isdigit(static_cast<unsigned char>(*name))) return false;
    }
    return true;
}

bool HoldsDevice(const std::string& process, dev_t device) {
    const Directory fds = OpenDirectory(process + "/fd");
    if (!fds) return false;  // gone, or another user's
    while (const dirent* entry = ::readdir(fds.get())) {
        if (!IsNumber(entry->d_name)) continue;
        struct stat info {};
        const std::string link = process + "/fd/" + entry->d_name;
        // stat follows the fd link to the open file, and comparing st_rdev finds the device even
        // when it was opened through another path or a symlink.
        if (::stat(link.c_str(), &info) == 0 && S_ISCHR(info.st_mode) && info.st_rdev == device) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<DeviceHolder> OtherHoldersOf(const std::string& path) {
    std::vector<DeviceHolder> holders;
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0 || !S_ISCHR(target.st_mode)) return holders;
    // Major 5 is /dev/tty, /dev/console and /dev/ptmx: each open is its own
    // line (or none), so the other holders share nothing with this one.
    if (major(target.st_rdev) == 5) return holders;
    const Directory proc = OpenDirectory("/proc");
    if (!proc) return holders;
    const std::string self = std::to_string(::getpid());
    while (const dirent* entry = ::readdir(proc.get())) {
        if (!IsNumber(entry->d_name) || entry->d_name == self) continue;
        const std::string process = std::string("/proc/") + entry->d_name;
        if (!HoldsDevice(process, target.st_rdev)) continue;
        DeviceHolder holder;
        holder.pid = static_cast<pid_t>(std::stol(entry->d_name));
        std::ifstream comm(process + "/comm");
        std::getline(comm, holder.command);
        // The process may exit between the descriptor check and this read, which leaves the name
        // empty.
        if (holder.command.empty()) holder.command = "?";
        holders.push_back(std::move(holder));
    }
    return holders;
}

std::string HoldersText(const std::vector<DeviceHolder>& holders) {
    std::string text;
    for (const DeviceHolder& holder : holders) {
        if (!text.empty()) text += ", ";
        text += holder.command + " (pid " + std::to_string(holder.pid) + ")";
    }
    return text;
}

}  // namespace skerrow
