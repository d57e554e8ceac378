#pragma once

// skerrow-log started as a user starts it, without a shell: the one way the
// tool tests start the program. Its standard output and error are pipes read
// here (or files), its standard input inherited, a file, or a pipe written
// here. Only for test programs that define SKERROW_LOG_BINARY.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace skerrow::testing {

class SkerrowLogProcess {
public:
    using Clock = std::chrono::steady_clock;

    struct Setup {
        std::vector<std::string> args;
        std::string directory;         // where it runs; empty: here
        std::string inputFile;         // standard input from this file
        bool inputPipe = false;        // standard input a pipe written through Input()
        std::string outputFile;        // standard output to this file instead of a pipe
        std::string errorFile;         // standard error to this file instead of a pipe
        bool ignoreInterrupt = false;  // SIGINT ignored, as in a background job
        std::optional<uid_t> user;     // runs as this user (the test runs as root)
        // Files it writes stop growing at this many bytes; writing beyond is
        // an EFBIG error, not a signal.
        std::optional<rlim_t> fileSizeLimit;
    };

    explicit SkerrowLogProcess(Setup setup) {
        int out[2] = {-1, -1};
        int err[2] = {-1, -1};
        int in[2] = {-1, -1};
        // Close-on-exec, so that the program holds only its own ends: a
        // pipe's writing end left open in it would keep its input from ending.
        if ((setup.outputFile.empty() && ::pipe2(out, O_CLOEXEC) != 0) ||
            (setup.errorFile.empty() && ::pipe2(err, O_CLOEXEC) != 0) ||
            (setup.inputPipe && ::pipe2(in, O_CLOEXEC) != 0)) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) Exec(setup, out[1], err[1], in[0]);
        for (const int fd : {out[1], err[1], in[0]}) {
            if (fd >= 0) ::close(fd);
        }
        out_ = out[0];
        err_ = err[0];
        in_ = in[1];
    }
    ~SkerrowLogProcess() {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        for (const int fd : {out_, err_, in_}) {
            if (fd >= 0) ::close(fd);
        }
    }
    SkerrowLogProcess(const SkerrowLogProcess&) = delete;
    SkerrowLogProcess& operator=(const SkerrowLogProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // The reading end of its standard output; -1 when it goes to a file.
    int Output() const { return out_; }
    // The writing end of its standard input pipe.
    int Input() const { return in_; }
    void CloseInput() {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }
    // The reader of its standard output goes away.
    void CloseOutput() {
        if (out_ >= 0) ::close(out_);
        out_ = -1;
    }

    // Reads standard output until it holds `text`, it ends, or `limit`
    // passes; each piece is noted with the time it arrived.
    bool OutputReaches(const std::string& text, Clock::duration limit) {
        const auto deadline = Clock::now() + limit;
        while (output.find(text) == std::string::npos && Clock::now() < deadline) {
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0) continue;
            char buffer[65536];
            const auto n = ::read(out_, buffer, sizeof buffer);
            if (n <= 0) break;
            arrivals.push_back({Clock::now(), output.size()});
            output.append(buffer, static_cast<std::size_t>(n));
        }
        return output.find(text) != std::string::npos;
    }
    // When the output at `position` arrived.
    Clock::time_point ArrivalOf(std::size_t position) const {
        Clock::time_point when{};
        for (const auto& arrival : arrivals) {
            if (arrival.position <= position) when = arrival.time;
        }
        return when;
    }

    // Reads standard output and error to their end, then the exit status
    // (128 + the signal for a death by signal).
    int Finish() {
        std::vector<pollfd> open;
        for (;;) {
            open.clear();
            if (out_ >= 0) open.push_back({out_, POLLIN, 0});
            if (err_ >= 0) open.push_back({err_, POLLIN, 0});
            if (open.empty() || ::poll(open.data(), open.size(), -1) < 0) break;
            for (const pollfd& p : open) {
                if (p.revents == 0) continue;
                char buffer[65536];
                const auto n = ::read(p.fd, buffer, sizeof buffer);
                std::string& text = p.fd == out_ ? output : errors;
                if (n > 0) {
                    if (p.fd == out_) arrivals.push_back({Clock::now(), output.size()});
                    text.append(buffer, static_cast<std::size_t>(n));
                    continue;
                }
                ::close(p.fd);
                (p.fd == out_ ? out_ : err_) = -1;
            }
        }
        return Wait();
    }
    // The exit status within `limit`; -1 when it did not end (it is killed).
    int ExitStatus(Clock::duration limit) {
        const auto deadline = Clock::now() + limit;
        while (status_ < 0 && Clock::now() < deadline) {
            int raw = 0;
            if (::waitpid(pid_, &raw, WNOHANG) == pid_) {
                status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            } else {
                ::usleep(10000);
            }
        }
        return status_;
    }
    // Whatever standard error holds so far, without waiting.
    void ReadErrors() {
        for (;;) {
            pollfd p{err_, POLLIN, 0};
            if (err_ < 0 || ::poll(&p, 1, 0) <= 0) return;
            char buffer[4096];
            const auto n = ::read(err_, buffer, sizeof buffer);
            if (n <= 0) return;
            errors.append(buffer, static_cast<std::size_t>(n));
        }
    }

    struct Arrival {
        Clock::time_point time;
        std::size_t position;
    };
    std::string output;
    std::string errors;
    std::vector<Arrival> arrivals;

private:
    [[noreturn]] static void Exec(const Setup& setup, int out, int err, int in) {
        if (!setup.directory.empty() && ::chdir(setup.directory.c_str()) != 0) ::_exit(126);
        if (out >= 0) ::dup2(out, 1);
        if (err >= 0) ::dup2(err, 2);
        if (in >= 0) ::dup2(in, 0);
        const auto redirect = [](const std::string& path, int fd, int flags) {
            const int opened = ::open(path.c_str(), flags, 0600);
            if (opened < 0 || ::dup2(opened, fd) < 0) ::_exit(126);
        };
        if (!setup.outputFile.empty()) redirect(setup.outputFile, 1, O_WRONLY | O_CREAT | O_TRUNC);
        if (!setup.errorFile.empty()) redirect(setup.errorFile, 2, O_WRONLY | O_CREAT | O_TRUNC);
        if (!setup.inputFile.empty()) redirect(setup.inputFile, 0, O_RDONLY);
        if (setup.ignoreInterrupt) ::signal(SIGINT, SIG_IGN);
        if (setup.fileSizeLimit) {
            const rlimit limit{*setup.fileSizeLimit, *setup.fileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::signal(SIGXFSZ, SIG_IGN);
        }
        if (setup.user) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(*setup.user) != 0 ||
                ::setuid(*setup.user) != 0) {
                ::_exit(126);
            }
        }
        ::setenv("LC_ALL", "C", 1);
        std::vector<char*> argv{const_cast<char*>("skerrow-log")};
        for (const auto& arg : setup.args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(SKERROW_LOG_BINARY, argv.data());
        ::_exit(127);
    }

    int Wait() {
        if (status_ >= 0 || pid_ <= 0) return status_;
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        return status_;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    int in_ = -1;
    int status_ = -1;
};

// skerrow-log run to its end: its exit status and what it wrote.
struct SkerrowLogRun {
    int status = -1;
    std::string output;
    std::string errors;
};

inline SkerrowLogRun RunSkerrowLog(SkerrowLogProcess::Setup setup) {
    SkerrowLogProcess process(std::move(setup));
    SkerrowLogRun run;
    run.status = process.Finish();
    run.output = std::move(process.output);
    run.errors = std::move(process.errors);
    return run;
}

inline SkerrowLogRun RunSkerrowLog(std::vector<std::string> args) {
    SkerrowLogProcess::Setup setup;
    setup.args = std::move(args);
    return RunSkerrowLog(std::move(setup));
}

}  // namespace skerrow::testing
