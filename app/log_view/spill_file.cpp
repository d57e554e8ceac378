/*
 * Keeps log text in a file that is reached through open descriptors, not full paths, once its
 * folder has been checked. Opening goes from the base directory to the private folder inside it,
 * sweeps out files left by dead processes, then creates and locks a new file named after this
 * process. The resulting store owns the descriptors of both folder and file, reads and writes by
 * offset, and unlinks its file when destroyed. The pid in the name and the lock on the file
 * together decide whether a later sweep may delete it.
 */
#include "app/log_view/spill_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace skerrow {
namespace {

constexpr const char* kFolderName = "skerrow";

// Sole owner of a descriptor, which it closes on destruction. A negative value means none, while 0
// counts as a real descriptor. Moving leaves the source at -1, so no descriptor is closed twice.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.release();
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

std::string ErrorText(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

class SpillFile final : public SpillStore {
public:
    SpillFile(Fd folder, Fd file, std::string name)
        : folder_(std::move(folder)), file_(std::move(file)), name_(std::move(name)) {}
    // The members are destroyed after this body, so the name goes while file_ still holds its lock
    // and folder_ is still open for unlinkat.
    ~SpillFile() override { ::unlinkat(folder_.get(), name_.c_str(), 0); }

    int write(std::uint64_t offset, std::string_view bytes) override {
        // pwrite may take only part of the bytes, and the loop goes on from there: if 6 of 10
        // bytes at offset 100 are written, the next call writes 4 at 106.
        while (!bytes.empty()) {
            const ssize_t n =
                ::pwrite(file_.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            // A call without progress becomes an error, or the loop might never end.
            if (n == 0) return EIO;
            bytes.remove_prefix(static_cast<std::size_t>(n));
            offset += static_cast<std::uint64_t>(n);
        }
        return 0;
    }

    int read(std::uint64_t offset, std::span<char> out) const override {
        while (!out.empty()) {
            const ssize_t n =
                ::pread(file_.get(), out.data(), out.size(), static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return errno;
            if (n == 0) return EIO;  // the file is shorter than what was written
            out = out.subspan(static_cast<std::size_t>(n));
            offset += static_cast<std::uint64_t>(n);
        }
        return 0;
    }

    int truncate(std::uint64_t size) override {
        return ::ftruncate(file_.get(), static_cast<off_t>(size)) == 0 ? 0 : errno;
    }

private:
    Fd folder_;
    Fd file_;
    std::string name_;
};

// "<pid>-<n>.log"; the pid, or 0 for any other name.
pid_t PidOfSpillFileName(const std::string& name) {
    const std::size_t dash = name.find('-');
    const std::size_t dot = name.rfind(".log");
    // "812-3.log" passes: dash is 3, dot is 5, and 5 + 4 is the length. "812-.log" fails, as dot 4
    // is not past dash + 1. At most ten digits before the dash also keep strtoull from
    // overflowing.
    if (dash == 0 || dash == std::string::npos || dash > 10 || dot == std::string::npos ||
        dot + 4 != name.size() || dot <= dash + 1) {
        return 0;
    }
    for (std::size_t i = 0; i < dot; ++i) {
        if (i != dash && (name[i] < '0' || name[i] > '9')) return 0;
    }
    // strtoull stops at the dash, so the serial number is not read; the bound keeps the cast to
    // pid_t from changing the value.
    const unsigned long long pid = std::strtoull(name.c_str(), nullptr, 10);
    return pid > 0 && pid <= INT_MAX ? static_cast<pid_t>(pid) : 0;
}

bool ProcessIsGone(pid_t pid) {
    // Signal 0 is not delivered and only checks that the process exists. EPERM means that it does,
    // under another user, so ESRCH alone counts as gone.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The file's process is gone and nobody holds its lock (a process in another
// pid namespace may share the folder): then it can go.
bool RemoveIfStale(int folder, const std::string& name) {
    const pid_t pid = PidOfSpillFileName(name);
    if (pid == 0 || !ProcessIsGone(pid)) return false;
    // O_NONBLOCK keeps a FIFO of this name from stalling the open, and O_NOFOLLOW refuses a
    // symbolic link.
    const Fd file(
        ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat opened {};
    // The lock is tried last and without waiting. Once taken, it is held until file closes on
    // return, so it covers the unlink too.
    if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_uid != ::geteuid() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        return false;
    }
    // Still the same file under that name.
    struct stat named {};
    if (::fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
        return false;
    }
    return ::unlinkat(folder, name.c_str(), 0) == 0;
}

std::vector<std::string> RemoveStaleIn(int folder) {
    std::vector<std::string> removed;
    // closedir also closes the descriptor given to fdopendir, so the listing gets one of its own
    // and folder stays usable for the removals.
    const int listFd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return removed;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return removed;
    }
    // The names are gathered first, so that no file is removed while the directory is being read.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : names) {
        if (RemoveIfStale(folder, name)) removed.push_back(name);
    }
    return removed;
}

// Opens path as a folder that only its owner, this user, can change.
Fd OpenPrivateFolder(int at, const char* path, const std::string& shownPath, std::string& problem) {
    Fd folder(::openat(at, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        problem = ErrorText(shownPath, errno);
        return Fd();
    }
    struct stat info {};
    // The checks look at the opened descriptor, not at path, so they hold for the folder returned
    // even if path later leads elsewhere.
    if (::fstat(folder.get(), &info) != 0) {
        problem = ErrorText(shownPath, errno);
        return Fd();
    }
    // Only write permission for group or others is refused: mode 0755 passes, 0775 does not.
    if (info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        problem = shownPath + ": belongs to another user or is writable by others";
        return Fd();
    }
    return folder;
}

}  // namespace

// An unset, empty or relative variable falls through to the next one. Nothing here checks that the
// directory exists.
std::string DefaultSpillBaseDirectory() {
    // Relative paths in these variables are invalid and ignored.
    const auto absolute = [](const char* value) { return value && value[0] == '/'; };
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); absolute(cache)) return cache;
    if (const char* home = std::getenv("HOME"); absolute(home))
        return std::string(home) + "/.cache";
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); absolute(runtime)) return runtime;
    return {};
}

// On failure the returned file stays null and problem says why. Only the last component of baseDir
// is created, so a missing parent ends in an error.
SpillFileOpening OpenSpillFile(const std::string& baseDir) {
    SpillFileOpening opening;
    if (baseDir.empty()) {
        opening.problem = "no cache directory: HOME is not set";
        return opening;
    }
    // The base may be missing (a fresh ~/.cache) and may be a link the user
    // made; the folder inside it must be the user's own.
    if (::mkdir(baseDir.c_str(), 0700) != 0 && errno != EEXIST) {
        opening.problem = ErrorText(baseDir, errno);
        return opening;
    }
    const Fd base(::open(baseDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (base.get() < 0) {
        opening.problem = ErrorText(baseDir, errno);
        return opening;
    }
    const std::string folderPath = baseDir + "/" + kFolderName;
    if (::mkdirat(base.get(), kFolderName, 0700) != 0 && errno != EEXIST) {
        opening.problem = ErrorText(folderPath, errno);
        return opening;
    }
    Fd folder = OpenPrivateFolder(base.get(), kFolderName, folderPath, opening.problem);
    if (folder.get() < 0) return opening;

    RemoveStaleIn(folder.get());

    // Several windows of one process each get their own file.
    static std::atomic<unsigned> serial{0};
    const std::string pid = std::to_string(::getpid());
    // O_EXCL refuses a name already present, such as one left under a reused pid, which the sweep
    // keeps because that pid is now alive: process 812 finding 812-0.log goes on to 812-1.log.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = pid + "-" + std::to_string(serial++) + ".log";
        Fd file(::openat(folder.get(), name.c_str(),
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
        if (file.get() < 0 && errno == EEXIST) continue;
        if (file.get() < 0) {
            opening.problem = ErrorText(folderPath + "/" + name, errno);
            return opening;
        }
        // The lock tells a later start that this file is in use; where the
        // file system has no locks, the pid in the name still does.
        ::flock(file.get(), LOCK_EX | LOCK_NB);
        opening.path = folderPath + "/" + name;
        // The store takes over both descriptors, since closing file here would drop its lock.
        opening.file = std::make_unique<SpillFile>(std::move(folder), std::move(file), name);
        return opening;
    }
    opening.problem = folderPath + ": no free file name";
    return opening;
}

// An empty result means either that nothing was stale or that the folder could not be opened or
// failed its checks; the reason is not passed on.
std::vector<std::string> RemoveStaleSpillFiles(const std::string& folder) {
    std::string problem;
    const Fd opened = OpenPrivateFolder(AT_FDCWD, folder.c_str(), folder, problem);
    if (opened.get() < 0) return {};
    return RemoveStaleIn(opened.get());
}

}  // namespace skerrow
