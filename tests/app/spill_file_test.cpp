// The log's file on disk: where and how it is made, that it goes with its
// window, and that a start removes what dead instances left, and nothing else.
#include "app/log_view/spill_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

// POSIX leaves the declaration of this variable to the program. The signal test copies it for the
// process it starts.
extern char** environ;

namespace skerrow {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// The pid of a process that has ended and been reaped.
pid_t DeadPid() {
    const pid_t child = ::fork();
    // _exit skips the exit handlers and stream buffers copied from the parent, which would
    // otherwise run or be written twice.
    if (child == 0) ::_exit(0);
    // Until it is waited for, an ended child stays a zombie whose pid still counts as existing.
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

void Touch(const fs::path& path) {
    std::ofstream(path) << "older log text";
}

mode_t ModeOf(const fs::path& path) {
    // lstat describes a link itself and not its target, so a link can't pass for a regular file.
    // If the call fails, the zeroed struct gives mode 0.
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

TEST(SpillFile, PrivateFileInAPrivateFolderThatGoesWithItsOwner) {
    TempDir base;
    const fs::path folder = fs::path(base.path()) / "skerrow";
    std::string path;
    {
        // The inner block ends the life of the opening, and the file must go with it; the path is
        // copied out for the check afterwards.
        SpillFileOpening opening = OpenSpillFile(base.path());
        ASSERT_TRUE(opening.file) << opening.problem;
        path = opening.path;
        EXPECT_EQ(fs::path(path).parent_path(), folder);
        EXPECT_EQ(fs::path(path).filename().string().rfind(std::to_string(::getpid()) + "-", 0), 0u)
            << path;
        EXPECT_EQ(ModeOf(folder) & 0777, 0700u);
        EXPECT_TRUE(S_ISREG(ModeOf(path)));
        EXPECT_EQ(ModeOf(path) & 0777, 0600u);

        // Writes, reads back, and gives back room.
        SpillStore& file = *opening.file;
        EXPECT_EQ(file.write(0, "0123456789"), 0);
        EXPECT_EQ(file.write(10, "abc"), 0);
        std::string back(6, ' ');
        // The file holds the 13 bytes "0123456789abc", so six bytes from offset 7 end exactly at
        // its end.
        EXPECT_EQ(file.read(7, back), 0);
        EXPECT_EQ(back, "789abc");
        // Offsets 10 to 15 reach beyond byte 12. Three bytes could be had, but a short read is
        // reported as an error.
        EXPECT_EQ(file.read(10, back), EIO);  // past what was written
        EXPECT_EQ(file.truncate(4), 0);
        EXPECT_EQ(fs::file_size(path), 4u);
    }
    EXPECT_FALSE(fs::exists(path));
}

// The window ended by a signal, as a session's end or `kill` does, removes its
// log file as a normal close does, instead of leaving it to the next start.
TEST(SpillFile, TheWindowEndedByASignalRemovesItsFile) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        TempDir cache;
        const fs::path folder = fs::path(cache.path()) / "skerrow";
        std::vector<std::string> env{"XDG_CACHE_HOME=" + cache.path(), "QT_QPA_PLATFORM=offscreen"};
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            // The two variables set above are left out of the copy, so that each appears once with
            // the test's value.
            if (!entry.starts_with("XDG_CACHE_HOME=") && !entry.starts_with("QT_QPA_PLATFORM=")) {
                env.push_back(entry);
            }
        }
        std::vector<char*> envp;
        // The pointers refer to the strings in env, so they are taken only once env is complete: a
        // later push_back could move the strings.
        for (auto& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string binary = SKERROW_APP_BINARY;
        char* argv[] = {binary.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(::posix_spawn(&pid, binary.c_str(), nullptr, nullptr, argv, envp.data()), 0);

        const auto files = [&] {
            std::vector<fs::path> found;
            // The folder doesn't exist until the program makes it; with an error code, the
            // iterator is then simply at its end and the list empty.
            std::error_code ignored;
            for (const auto& entry : fs::directory_iterator(folder, ignored)) {
                found.push_back(entry.path());
            }
            return found;
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (files().empty() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // Taken before the signal but checked after waitpid, so a failed check doesn't leave the
        // process running.
        const auto whileRunning = files();
        ::kill(pid, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_EQ(whileRunning.size(), 1u) << "signal " << signal;
        // A signal left to its default action would end the process without an exit status, so
        // this shows that it was caught and led to a normal exit.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "signal " << signal << ", status " << status;
        EXPECT_TRUE(files().empty()) << "signal " << signal << ": " << whileRunning.front();
    }
}

TEST(SpillFile, EachWindowOfAProcessHasItsOwnFile) {
    TempDir base;
    SpillFileOpening first = OpenSpillFile(base.path());
    // The first file carries the pid of this same process, so the clean-up in the second opening
    // must not take it for a leftover.
    SpillFileOpening second = OpenSpillFile(base.path());
    ASSERT_TRUE(first.file && second.file);
    EXPECT_NE(first.path, second.path);
    EXPECT_TRUE(fs::exists(first.path));  // the second start left it alone
    first.file.reset();
    EXPECT_FALSE(fs::exists(first.path));
    EXPECT_TRUE(fs::exists(second.path));
}

TEST(SpillFile, StartRemovesOnlyTheFilesOfDeadInstances) {
    TempDir base;
    const fs::path folder = fs::path(base.path()) / "skerrow";
    fs::create_directory(folder);
    // The mode of a new directory depends on the umask, and a folder writable by others would be
    // refused.
    fs::permissions(folder, fs::perms::owner_all);
    const std::string dead = std::to_string(DeadPid());
    // The parent is a process that surely runs and is not this one.
    const std::string alive = std::to_string(::getppid());
    TempDir elsewhere;
    // Lies outside the folder, to show that clean-up neither follows the link to it nor deletes
    // it.
    const fs::path target = fs::path(elsewhere.path()) / "precious";
    Touch(target);

    struct Case {
        std::string name;
        bool removed;
    };
    const Case cases[] = {
        {dead + "-0.log", true},
        {dead + "-17.log", true},
        {alive + "-0.log", false},                         // a running instance's
        {std::to_string(::getpid()) + "-900.log", false},  // this process's own
        {dead + "-1.log", false},                          // locked: in use from elsewhere
        {dead + "-2.log", false},                          // a link, not a file of ours
        {dead + ".log", false},
        {dead + "-0.log.bak", false},
        {"notes.txt", false},
    };
    for (const Case& c : cases) {
        if (c.name == dead + "-2.log") {
            fs::create_symlink(target, folder / c.name);
        } else {
            Touch(folder / c.name);
        }
    }
    // A process in another pid namespace would hold the lock on its file.
    const int locked = ::open((folder / (dead + "-1.log")).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(locked, 0);
    // A flock lock belongs to the open file description, so it also blocks an attempt made through
    // another open in this same process.
    ASSERT_EQ(::flock(locked, LOCK_EX), 0);

    SpillFileOpening opening = OpenSpillFile(base.path());
    ASSERT_TRUE(opening.file) << opening.problem;
    for (const Case& c : cases) {
        // symlink_status looks at the link itself, so the link counts as present whatever its
        // target.
        EXPECT_EQ(!fs::exists(fs::symlink_status(folder / c.name)), c.removed) << c.name;
    }
    EXPECT_TRUE(fs::exists(target));
    ::close(locked);

    // Once its lock is released, the dead instance's file goes too.
    EXPECT_EQ(RemoveStaleSpillFiles(folder.string()), std::vector<std::string>{dead + "-1.log"});
}

TEST(SpillFile, RefusesAFolderThatIsALinkOrOpenToOthers) {
    TempDir base;
    TempDir planted;
    const fs::path folder = fs::path(base.path()) / "skerrow";

    fs::create_directory_symlink(planted.path(), folder);
    SpillFileOpening linked = OpenSpillFile(base.path());
    EXPECT_FALSE(linked.file);
    EXPECT_NE(linked.problem.find(folder.string()), std::string::npos) << linked.problem;
    EXPECT_TRUE(fs::is_empty(planted.path()));

    // Removes the link and not the directory it points to.
    fs::remove(folder);
    fs::create_directory(folder);
    // Set separately because the umask would take bits away from the mode given at creation.
    fs::permissions(folder, fs::perms::all);
    SpillFileOpening open = OpenSpillFile(base.path());
    EXPECT_FALSE(open.file);
    EXPECT_EQ(open.problem, folder.string() + ": belongs to another user or is writable by others");
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST(SpillFile, MissingOrUnusableBaseDirectoryIsAProblemNotACrash) {
    // An empty base is what DefaultSpillBaseDirectory returns when no variable is usable.
    EXPECT_NE(OpenSpillFile("").problem, "");
    TempDir base;
    const fs::path notADirectory = fs::path(base.path()) / "file";
    Touch(notADirectory);
    const SpillFileOpening opening = OpenSpillFile(notADirectory.string());
    EXPECT_FALSE(opening.file);
    EXPECT_EQ(opening.problem, notADirectory.string() + ": Not a directory");
}

TEST(SpillFile, DefaultDirectoryIsTheUsersCache) {
    struct Case {
        const char* cache;
        const char* home;
        const char* runtime;
        std::string expected;
    };
    // The order is XDG_CACHE_HOME, then .cache in HOME, then XDG_RUNTIME_DIR, and an empty string
    // when none is set.
    const Case cases[] = {
        {"/c", "/h", "/r", "/c"},
        {nullptr, "/h", "/r", "/h/.cache"},
        {"relative", "/h", "/r", "/h/.cache"},  // a relative value is ignored
        {nullptr, nullptr, "/r", "/r"},
        {nullptr, nullptr, nullptr, ""},
    };
    const auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        // Copied into a string, since setenv may invalidate the pointer from getenv. An unset
        // variable becomes nullopt, which keeps it apart from an empty one.
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const std::optional<std::string> before[] = {saved("XDG_CACHE_HOME"), saved("HOME"),
                                                 saved("XDG_RUNTIME_DIR")};
    const char* names[] = {"XDG_CACHE_HOME", "HOME", "XDG_RUNTIME_DIR"};
    const auto set = [&](int i, const char* value) {
        if (value) {
            ::setenv(names[i], value, 1);
        } else {
            ::unsetenv(names[i]);
        }
    };
    for (const Case& c : cases) {
        set(0, c.cache);
        set(1, c.home);
        set(2, c.runtime);
        // EXPECT lets the test go on after a mismatch, so the restoring loop below still runs.
        EXPECT_EQ(DefaultSpillBaseDirectory(), c.expected);
    }
    // The environment is shared by the whole process, so later tests would otherwise see the last
    // case's values.
    for (int i = 0; i < 3; ++i) set(i, before[i] ? before[i]->c_str() : nullptr);
}

}  // namespace
}  // namespace skerrow
