// What skerrow-log says when a device cannot be used, or is shared: one line,
// with the hint that helps; and what it leaves behind on the line.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pty_pair.h"
#include "tests/support/skerrow_log_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using skerrow::testing::PtyPair;

// What a run leaves for the tests to judge. The status starts at -1, so it cannot pass for a clean
// 0 or for the 1 of a refused device.
struct Finished {
    int status = -1;
    std::string out;
    std::string errors;
};

// Runs skerrow-log with `args`, as user `uid` when given (the test then runs as
// root), optionally interrupting it once `ready` says so.
Finished RunSkerrowLog(std::vector<std::string> args, uid_t uid = static_cast<uid_t>(-1),
                       const std::function<bool()>& ready = {}) {
    skerrow::testing::SkerrowLogProcess::Setup setup;
    setup.args = std::move(args);
    // The uid -1 means "not given" and leaves setup.user unset, so the process keeps the user of
    // the test.
    if (uid != static_cast<uid_t>(-1)) setup.user = uid;
    skerrow::testing::SkerrowLogProcess process(std::move(setup));
    if (ready) {
        // Polls every 10 ms. The signal goes out even when `ready` is still false after 5 seconds,
        // so a run that never gets ready is ended too and the caller's expectations report it.
        // Without `ready` no signal is sent, and the run has to end by itself.
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!ready() && Clock::now() < deadline) usleep(10000);
        kill(process.Pid(), SIGINT);
    }
    Finished finished;
    finished.status = process.Finish();
    finished.out = process.output;
    finished.errors = process.errors;
    return finished;
}

// True when the first line feed is also the last character: "a\n" passes, "a\nb\n" and "a" fail.
// Empty text is turned away first, because size() - 1 would wrap around there.
bool IsOneLine(const std::string& text) {
    return !text.empty() && text.find('\n') == text.size() - 1;
}

// Read from the test's side of the pty, this shows that skerrow-log has set up the line: 4800 baud
// with the mark or space parity flag. The tests below use it as `ready`, so that the signal does
// not come before the settings were changed.
bool OnBusSettings(const PtyPair& pty) {
    const termios settings = pty.SlaveSettings();
    return cfgetispeed(&settings) == B4800 && (settings.c_cflag & CMSPAR);
}

TEST(SkerrowLogOpenMessages, OneLineWithTheRightHint) {
    struct Case {
        const char* path;
        const char* says;
        // A phrase that would send the user the wrong way for this path.
        const char* mustNotSay;
    };
    // One path that exists but is no serial line, and one that does not exist.
    const Case cases[] = {
        {"/dev/ptmx", "/dev/ptmx is not a serial device.", "space parity"},
        {"/dev/skerrow-no-such-adapter", "Is the adapter plugged in?", "cannot open file"},
    };
    for (const Case& c : cases) {
        const Finished run = RunSkerrowLog({"--lf", c.path});
        EXPECT_EQ(run.status, 1) << c.path;
        EXPECT_TRUE(IsOneLine(run.errors)) << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find(c.mustNotSay), std::string::npos) << run.errors;
    }
}

// A device node the unprivileged user may not open: its group is named, and
// joining it is suggested only where the group may read and write it.
TEST(SkerrowLogOpenMessages, PermissionErrorNamesTheDevicesGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a device node and drop to nobody";
    const std::string node =
        (std::filesystem::temp_directory_path() / ("skerrow-node-" + std::to_string(getpid())))
            .string();
    // The group's number is needed for chown() below, so the test stops here if the system has no
    // such group.
    const group* uucp = getgrnam("uucp");
    ASSERT_NE(uucp, nullptr);
    struct Case {
        mode_t mode;
        const char* says;
        bool suggestsJoining;
    };
    // Both nodes have the same owner and group; only the group's bits differ. With 0660 joining
    // the group would help, with 0600 it would not, so the message must not suggest adduser.
    const Case cases[] = {
        {0660, "It belongs to the group uucp: add your user to it (sudo adduser $USER uucp)", true},
        {0600, "It belongs to the group uucp, which may not read and write it", false},
    };
    for (const Case& c : cases) {
        ::unlink(node.c_str());
        // Makes a character device with the numbers of /dev/null, which needs no hardware. The
        // node of the previous round is unlinked first, since mknod() fails on a name that exists.
        if (mknod(node.c_str(), S_IFCHR | c.mode, makedev(1, 3)) != 0) {
            GTEST_SKIP() << "cannot make a device node here";
        }
        ASSERT_EQ(chown(node.c_str(), 0, uucp->gr_gid), 0);
        // mknod() applies the umask to its mode, which could take away the group's bits; chmod()
        // sets exactly those of the case.
        ASSERT_EQ(chmod(node.c_str(), c.mode), 0);
        // User 65534 is not the owner, root, and both modes give nothing to others.
        const Finished run = RunSkerrowLog({"--lf", node}, 65534);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(IsOneLine(run.errors)) << run.errors;
        EXPECT_NE(run.errors.find("Permission denied for " + node), std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find(c.says), std::string::npos) << run.errors;
        // The group named has to come from the node itself, not from a fixed guess at the usual
        // serial group.
        EXPECT_EQ(run.errors.find("dialout") != std::string::npos, false) << run.errors;
        EXPECT_EQ(run.errors.find("adduser") != std::string::npos, c.suggestsJoining) << run.errors;
    }
    ::unlink(node.c_str());
}

// A program that takes no lock (here cat) holding the port is named.
TEST(SkerrowLogOpenMessages, OtherHoldersOfThePortAreNamed) {
    PtyPair pty(PtyPair::Probe::None);
    const pid_t holder = fork();
    if (holder == 0) {
        // O_NOCTTY keeps the pty from becoming the holder's controlling terminal.
        const int fd = open(pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY);
        // _exit() rather than exit(): the forked child must not run the test program's exit
        // handlers or flush its copied buffers.
        if (fd < 0) _exit(126);
        // Standard input stays open across execl(), so the sleep process holds the port, and the
        // parent has one known descriptor to look at.
        dup2(fd, 0);
        execl("/bin/sleep", "sleep", "30", nullptr);
        _exit(127);
    }
    // Until the holder has the slave open.
    const std::string fdDir = "/proc/" + std::to_string(holder) + "/fd/0";
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // Descriptor 0 is the inherited standard input until dup2() has run; only then does the link
    // name the slave.
    while (std::filesystem::read_symlink(fdDir) != pty.SlavePath() && Clock::now() < deadline) {
        usleep(5000);
    }
    const Finished run = RunSkerrowLog({"--lf", pty.SlavePath()}, static_cast<uid_t>(-1),
                                       [&] { return OnBusSettings(pty); });
    // The holder is killed only after the run, so it has the port open throughout; waitpid() then
    // reaps it. Should the test die before this, the sleep ends after 30 seconds.
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    // Sharing the port is only a notice: the run goes on, and ends with 0 when interrupted.
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(IsOneLine(run.errors)) << run.errors;
    EXPECT_NE(run.errors.find(pty.SlavePath() + " is also open in: sleep (pid " +
                              std::to_string(holder) + ")"),
              std::string::npos)
        << run.errors;
}

// The line gets back the settings it had before the run.
TEST(SkerrowLogOpenMessages, TheLinesSettingsAreRestoredOnClose) {
    PtyPair pty(PtyPair::Probe::None);
    termios before = pty.SlaveSettings();
    cfsetspeed(&before, B9600);
    // Together with 9600 baud this makes the starting state differ from the bus settings in both
    // points, so OnBusSettings() cannot be true before skerrow-log has changed the line. ICRNL is
    // set as an input flag that must come back too.
    before.c_cflag &= ~static_cast<tcflag_t>(PARENB | CMSPAR);
    before.c_iflag |= ICRNL;
    pty.SetSlaveSettings(before);
    // Read back, because a terminal may not take over every requested bit; the comparison is with
    // what the line really held.
    before = pty.SlaveSettings();
    const Finished run = RunSkerrowLog({"--lf", pty.SlavePath()}, static_cast<uid_t>(-1),
                                       [&] { return OnBusSettings(pty); });
    EXPECT_EQ(run.status, 0) << run.errors;
    const termios after = pty.SlaveSettings();
    EXPECT_EQ(cfgetispeed(&after), B9600);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST(SkerrowLogHelp, ListsEveryOptionOnALineOfItsOwn) {
    const Finished run = RunSkerrowLog({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* option :
         {"--mode", "--hex", "--no-hex", "--decoded", "--no-decoded", "--datagrams",
          "--no-datagrams", "--events", "--lf", "--record", "--pace", "--from", "--to",
          "--simulate", "--seconds", "--seed", "--fast", "--help"}) {
        std::istringstream lines(run.out);
        int found = 0;
        for (std::string line; std::getline(lines, line);) {
            // An option's own line is indented by exactly two blanks. A continuation line such as
            // "      see --from" also starts with two, but its first other character is at 6, so
            // it does not count.
            if (line.starts_with("  ") && line.find(option) != std::string::npos &&
                line.find_first_not_of(' ') == 2) {
                ++found;
            }
        }
        EXPECT_GE(found, 1) << option << "\n" << run.out;
    }
}

}  // namespace
