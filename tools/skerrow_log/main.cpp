// skerrow-log: the monitor without a window. Writes exactly what the window
// would append to its log for the same input.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "locale/system_locale.h"
#include "seatalk/framing/log_text_writer.h"
#include "seatalk/framing/receive_pipeline.h"
#include "seatalk/recording/recording_reader.h"
#include "seatalk/simulate/bus_generator.h"
#include "seatalk/simulate/marked_stream_writer.h"
#include "tools/skerrow_log/cli_options.h"
#include "tools/skerrow_log/device_monitor.h"
#include "tools/skerrow_log/record_file.h"
#include "tools/skerrow_log/signal_watch.h"
#include "tools/skerrow_log/text_output.h"
#include "tools/skerrow_log/tool_sinks.h"

namespace {

volatile std::sig_atomic_t statsWanted = 0;

void OnStatsSignal(int) {
    statsWanted = 1;
}

// SIGUSR1 asks for the overview while a file or standard input is read; the
// handler only sets a flag, and a blocking read returns EINTR so the flag is
// seen between reads.
void WatchStatsSignal() {
    struct sigaction action {};
    action.sa_handler = OnStatsSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, nullptr);
}

void WriteStatsIfWanted(const skerrow::CliOptions& options, skerrow::ToolSinks& sinks,
                        skerrow::BusTime now) {
    if (!options.stats || !statsWanted) return;
    statsWanted = 0;
    std::cerr << sinks.StatsText(now) << std::flush;
}

// A character device, or a path under /dev that is missing (an adapter not
// plugged in): both are answered as a port would be.
bool IsDevicePath(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return S_ISCHR(info.st_mode);
    return errno == ENOENT && path.starts_with("/dev/");
}

int RecordFailed(const skerrow::RecordFile& record) {
    std::cerr << "skerrow-log: " << record.Message() << "\n";
    return 1;
}

int OutputFailed() {
    std::cerr << "skerrow-log: cannot write the log to standard output: " << std::strerror(errno)
              << "\n";
    return 1;
}

// A write cut short by SIGINT or SIGTERM is the end the user asked for.
int OutputFailed(const skerrow::SignalWatch& stopSignals) {
    if (errno == EINTR && stopSignals.Received()) return 0;
    return OutputFailed();
}

// Records marked bytes a chunk per character, as a port reading each byte as
// it arrives delivers them (FF 00 X, a byte with its mark, and FF FF, one FF,
// are one character each), the character `n` places in at `timeOf(n)`. This
// is how a stream replayed a byte per event is kept: its replay, grouped as
// read, then gives the same log.
template <typename TimeOf>
bool RecordByCharacter(skerrow::RecordFile& record, std::span<const std::uint8_t> marked,
                       TimeOf timeOf) {
    std::size_t character = 0;
    for (std::size_t at = 0; at < marked.size(); ++character) {
        std::size_t length = 1;
        if (marked[at] == 0xFF) length = at + 1 < marked.size() && marked[at + 1] == 0x00 ? 3 : 2;
        length = std::min(length, marked.size() - at);
        if (!record.Write(timeOf(character), marked.subspan(at, length))) return false;
        at += length;
    }
    return true;
}

std::int64_t MicrosSinceEpoch(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

std::uint64_t Micros(skerrow::BusTime time) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(time).count());
}

// Where a --from or --to lies in a recording that started at `startMicros`.
std::int64_t OffsetMicros(const skerrow::RecordingMoment& moment, std::int64_t startMicros) {
    return moment.absolute ? moment.micros - startMicros : moment.micros;
}

// A timed recording's chunks played into the pipeline: only those between
// --from and --to, at the recording's pace scaled by --pace (or as fast as
// possible), each chunk's output written as soon as it is played. Statistics
// and JSON lines take the recorded arrival times.
class TimedPlayer {
public:
    TimedPlayer(const skerrow::CliOptions& options, const skerrow::RecordingHeader& header,
                const skerrow::SignalWatch* stopSignals)
        : options_(options), header_(header), stopSignals_(stopSignals) {}

    enum class Step { Play, Skip, End };

    // Whether the chunk at `offset` is played; waits for its time first.
    Step Before(std::uint64_t offset) {
        const auto at = static_cast<std::int64_t>(offset);
        if (options_.from && at < OffsetMicros(*options_.from, header_.startMicros)) {
            return Step::Skip;
        }
        if (options_.to && at > OffsetMicros(*options_.to, header_.startMicros)) return Step::End;
        if (options_.pace <= 0) return Step::Play;
        if (!firstPlayed_) {
            firstPlayed_ = at;
            playStart_ = std::chrono::steady_clock::now();
        }
        const auto due =
            playStart_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double, std::micro>(
                                 static_cast<double>(at - *firstPlayed_) / options_.pace));
        if (stopSignals_) return stopSignals_->SleepUntil(due) ? Step::Play : Step::End;
        std::this_thread::sleep_until(due);
        return Step::Play;
    }

    skerrow::BusTime SteadyTime(std::uint64_t offset) const {
        return std::chrono::duration_cast<skerrow::BusTime>(
            std::chrono::microseconds(static_cast<std::int64_t>(offset)));
    }
    std::chrono::system_clock::time_point WallTime(std::uint64_t offset) const {
        return std::chrono::system_clock::time_point(
            std::chrono::microseconds(header_.startMicros + static_cast<std::int64_t>(offset)));
    }

private:
    const skerrow::CliOptions& options_;
    skerrow::RecordingHeader header_;
    const skerrow::SignalWatch* stopSignals_;
    std::optional<std::int64_t> firstPlayed_;
    std::chrono::steady_clock::time_point playStart_;
};

// The log of a recording, read with read(2) so that a live stream through a
// pipe shows each datagram as soon as it arrives. A timed recording brings
// its own times. A bare marked stream from a file has none: its statistics
// run on the time its characters take on the wire; standard input may be
// live, so it runs on the steady clock.
int ReplayFd(int fd, const skerrow::CliOptions& options, skerrow::RecordFile* record, bool wireTime,
             skerrow::ToolSinks& sinks, const skerrow::SignalWatch* stopSignals) {
    if (options.stats) WatchStatsSignal();
    skerrow::TextOutput output(STDOUT_FILENO);
    skerrow::RecordingReader reader;
    std::optional<skerrow::ReceivePipeline> pipeline;
    std::optional<TimedPlayer> player;
    skerrow::BusTime timedNow{};
    const auto bareStart = skerrow::SteadyNow();
    const auto now = [&] {
        if (player) return timedNow;
        return wireTime ? sinks.StatisticsNow() : skerrow::SteadyNow();
    };
    const auto fail = [&](const std::string& message) {
        std::cerr << "skerrow-log: " << options.source << ": " << message << "\n";
        return 1;
    };

    // Once the input is known to be timed or bare: the pipeline grouped as
    // the recording was read (a timed one) or as --events says.
    const auto start = [&]() -> int {
        const bool timed = reader.GetKind() == skerrow::RecordingReader::Kind::Timed;
        if (!timed && (options.pace > 0 || options.from || options.to)) {
            std::cerr << "skerrow-log: " << options.source
                      << " is a bare marked stream without times; --pace, --from and --to need "
                         "a timed recording\n";
            return 2;
        }
        const auto grouping =
            timed && !options.eventsGiven ? skerrow::EventGrouping::PerRead : options.events;
        pipeline.emplace(sinks.Sink(), skerrow::SystemTextLocale(), grouping);
        pipeline->SetMode(options.mode);
        pipeline->SetLogOptions(options.log);
        if (timed) {
            player.emplace(options, *reader.Header(), stopSignals);
        } else if (wireTime) {
            sinks.UseWireClock();
        }
        // A copy of a timed recording keeps its start, port and times.
        if (record && !record->Begin(timed ? *reader.Header()
                                           : skerrow::RecordingHeader{
                                                 MicrosSinceEpoch(std::chrono::system_clock::now()),
                                                 options.source, ""})) {
            return RecordFailed(*record);
        }
        return 0;
    };

    std::array<std::uint8_t, 65536> buffer{};
    bool readToTheEnd = false;
    for (bool ended = false; !ended;) {
        WriteStatsIfWanted(options, sinks, now());
        // A signal that came while the last chunk was handled must not wait
        // for more input, which on a quiet pipe may never come: the read
        // waits for the input or the signal, whichever is first.
        if (stopSignals) {
            if (stopSignals->Received()) break;
            std::array<pollfd, 2> ready{pollfd{fd, POLLIN, 0},
                                        pollfd{stopSignals->Fd(), POLLIN, 0}};
            // With the web page, a quiet input still lets its ages go on.
            const int polled = ::poll(ready.data(), ready.size(), options.webPort ? 250 : -1);
            if (polled == 0) sinks.TickWeb(now());
            if (polled < 0 && errno != EINTR) {
                std::cerr << "skerrow-log: cannot read " << options.source << ": "
                          << std::strerror(errno) << "\n";
                return 1;
            }
            if (stopSignals->Received()) break;
            if (ready[0].revents == 0) continue;
        }
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            if (stopSignals && stopSignals->Received()) break;  // the user ends it
            continue;
        }
        if (got < 0) {
            std::cerr << "skerrow-log: cannot read " << options.source << ": "
                      << std::strerror(errno) << "\n";
            return 1;
        }
        if (got == 0) {
            reader.Finish();
            ended = readToTheEnd = true;
        } else {
            reader.Feed(
                std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(got)));
        }
        const auto kind = reader.GetKind();
        if (kind == skerrow::RecordingReader::Kind::Undecided) continue;
        if (kind == skerrow::RecordingReader::Kind::Timed && !reader.Header()) continue;
        if (!pipeline) {
            if (kind == skerrow::RecordingReader::Kind::Damaged) return fail(reader.Error());
            if (const int status = start(); status != 0) return status;
        }
        if (!player) {
            const std::vector<std::uint8_t> chunk = reader.TakeBare();
            if (chunk.empty()) continue;
            const skerrow::BusTime time = now();
            const std::uint64_t chunkTime = Micros(wireTime ? time : time - bareStart);
            const bool recorded =
                !record ||
                (options.events == skerrow::EventGrouping::Byte
                     ? RecordByCharacter(*record, chunk,
                                         [&](std::size_t n) {
                                             return wireTime ? Micros(time + skerrow::WireTime(n))
                                                             : chunkTime;
                                         })
                     : record->Write(chunkTime, chunk));
            if (!recorded) return RecordFailed(*record);
            sinks.SetTimes(time, std::chrono::system_clock::now());
            pipeline->Feed(chunk);
            if (!output.Write(sinks.Text())) return OutputFailed();
            continue;
        }
        while (auto chunk = reader.Next()) {
            const auto step = player->Before(chunk->offsetMicros);
            if (step == TimedPlayer::Step::Skip) continue;
            if (step == TimedPlayer::Step::End) {
                ended = true;
                break;
            }
            if (record && !record->Write(chunk->offsetMicros, chunk->bytes)) {
                return RecordFailed(*record);
            }
            timedNow = player->SteadyTime(chunk->offsetMicros);
            sinks.SetTimes(timedNow, player->WallTime(chunk->offsetMicros));
            pipeline->Feed(chunk->bytes);
            if (!output.Write(sinks.Text())) return OutputFailed();
        }
        if (reader.GetKind() == skerrow::RecordingReader::Kind::Damaged) {
            if (pipeline) {
                pipeline->Finish();
                output.Write(sinks.Text());
            }
            return fail(reader.Error());
        }
    }
    if (!pipeline) {
        if (const int status = start(); status != 0) return status;
    }
    pipeline->Finish();
    if (!output.Write(sinks.Text())) return OutputFailed();
    if (readToTheEnd && reader.UnreadBytes() > 0 && player) {
        std::cerr << "skerrow-log: " << options.source << ": the last " << reader.UnreadBytes()
                  << " bytes are a chunk cut short (the recording was interrupted); left out\n";
    }
    if (options.stats) std::cerr << sinks.StatsText(now()) << std::flush;
    return 0;
}

// The built-in simulated bus as the source: at bus pace, one datagram after the
// other from the start of each second, or as fast as possible. SIGINT and
// SIGTERM end it with status 0, also while standard output blocks.
int Simulate(const skerrow::CliOptions& options, skerrow::RecordFile* record,
             skerrow::ToolSinks& sinks, const skerrow::SignalWatch& stopSignals) {
    skerrow::ReceivePipeline pipeline(sinks.Sink(), skerrow::SystemTextLocale(), options.events);
    if (options.stats) WatchStatsSignal();
    std::chrono::duration<double> busTime{};
    pipeline.SetMode(options.mode);
    pipeline.SetLogOptions(options.log);
    skerrow::TextOutput output(STDOUT_FILENO, [&stopSignals] { return stopSignals.Received(); });
    skerrow::BusGenerator generator(options.seed);

    const auto start = std::chrono::steady_clock::now();
    if (record && !record->Begin({MicrosSinceEpoch(std::chrono::system_clock::now()), "SIM",
                                  "simulated bus, seed " + std::to_string(options.seed)})) {
        return RecordFailed(*record);
    }
    std::vector<std::uint8_t> marked;
    for (std::uint64_t second = 0; !options.seconds || second < *options.seconds; ++second) {
        std::size_t characters = 0;
        for (const auto& datagram : generator.NextSecond()) {
            if (!options.fast) {
                const auto sent = std::chrono::duration<double>(
                    static_cast<double>(second) +
                    static_cast<double>(characters) * skerrow::kBusSecondsPerCharacter);
                if (!stopSignals.SleepUntil(
                        start +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(sent))) {
                    return 0;
                }
            }
            // Statistics run on the simulated bus's own time, fast or not.
            busTime = std::chrono::duration<double>(static_cast<double>(second) +
                                                    static_cast<double>(characters) *
                                                        skerrow::kBusSecondsPerCharacter);
            marked.clear();
            skerrow::AppendMarkedDatagram(marked, datagram.bytes);
            // Recorded as a port reading each byte as it arrives: a chunk per
            // byte at its time on the wire (the flag's mark with its byte).
            if (record && !RecordByCharacter(*record, marked, [&](std::size_t n) {
                    return Micros(std::chrono::duration_cast<skerrow::BusTime>(
                        busTime + std::chrono::duration<double>(static_cast<double>(n) *
                                                                skerrow::kBusSecondsPerCharacter)));
                })) {
                return RecordFailed(*record);
            }
            characters += datagram.bytes.size();
            sinks.SetTimes(std::chrono::duration_cast<skerrow::BusTime>(busTime),
                           std::chrono::system_clock::now());
            pipeline.Feed(marked);
            if (!options.fast && !output.Write(sinks.Text())) return OutputFailed(stopSignals);
        }
        if (!output.Write(sinks.Text())) return OutputFailed(stopSignals);
        WriteStatsIfWanted(options, sinks, std::chrono::duration_cast<skerrow::BusTime>(busTime));
        if (stopSignals.Received()) return 0;
    }
    pipeline.Finish();
    if (!output.Write(sinks.Text())) return OutputFailed(stopSignals);
    if (options.stats) {
        std::cerr << sinks.StatsText(std::chrono::duration_cast<skerrow::BusTime>(busTime))
                  << std::flush;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed = skerrow::ParseCliOptions(args);
    if (!parsed.options) {
        std::cerr << "skerrow-log: " << parsed.error << "\n" << skerrow::kCliUsage;
        return 2;
    }
    const skerrow::CliOptions& options = *parsed.options;
    if (options.help) {
        std::cout << skerrow::kCliUsage << skerrow::kCliOptionHelp;
        return 0;
    }

    std::unique_ptr<skerrow::RecordFile> record;
    if (options.recordPath) {
        record = std::make_unique<skerrow::RecordFile>();
        const auto refusal =
            record->Open(*options.recordPath, options.simulate ? "" : options.source);
        if (refusal != skerrow::RecordFile::Refusal::None) {
            std::cerr << "skerrow-log: " << record->Message() << "\n";
            return refusal == skerrow::RecordFile::Refusal::Usage ? 2 : 1;
        }
    }

    skerrow::ToolSinks sinks(options);
    if (std::string error; !sinks.OpenNetwork(error) || !sinks.OpenWeb(error)) {
        std::cerr << "skerrow-log: " << error << "\n";
        return 1;
    }

    if (options.simulate) {
        const skerrow::SignalWatch stopSignals;
        return Simulate(options, record.get(), sinks, stopSignals);
    }
    // Serving the network, a signal ends the replay cleanly too: the clients
    // get what was read, and the drops are reported.
    // So does it while recording or replaying at a pace: the recording is
    // closed whole, and the exit status is 0.
    std::optional<skerrow::SignalWatch> replayStop;
    if (options.servePort || options.udpTarget || options.webPort || record || options.pace > 0) {
        replayStop.emplace();
    }
    const skerrow::SignalWatch* stop = replayStop ? &*replayStop : nullptr;
    if (options.source == "-") {
        return ReplayFd(STDIN_FILENO, options, record.get(), false, sinks, stop);
    }
    if (IsDevicePath(options.source)) {
        if (options.pace > 0 || options.from || options.to) {
            std::cerr << "skerrow-log: --pace, --from and --to go with a recording as SOURCE, not "
                         "a device\n";
            return 2;
        }
        // Watched from before the port is opened, so a signal never kills the
        // program with the port half configured.
        const skerrow::SignalWatch stopSignals;
        return skerrow::MonitorDevice(options, std::cerr, record.get(), sinks, stopSignals);
    }
    const int fd = ::open(options.source.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::cerr << "skerrow-log: cannot open " << options.source << ": " << std::strerror(errno)
                  << "\n";
        return 1;
    }
    const int status = ReplayFd(fd, options, record.get(), true, sinks, stop);
    ::close(fd);
    return status;
}
