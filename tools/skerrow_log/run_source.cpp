// skerrow-log: the monitor without a window. Writes exactly what the window
// would append to its log for the same input. One loop for every source: it
// waits as the source says (and for the stop signals, and for standard output
// while text waits for it), lets the source read, hands each chunk to the run
// and writes the run's text.
#include "tools/skerrow_log/run_source.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

#include "locale/system_locale.h"
#include "monitor/monitor_core.h"
#include "monitor/recording_writer.h"
#include "seatalk/export/field_catalogue.h"
#include "seatalk/overview/statistics_table.h"
#include "tools/skerrow_log/cli_options.h"
#include "tools/skerrow_log/export_sink.h"
#include "tools/skerrow_log/network_report.h"
#include "tools/skerrow_log/output_queue.h"
#include "tools/skerrow_log/signal_watch.h"
#include "tools/skerrow_log/text_output.h"
#include "tools/skerrow_log/web_page.h"

namespace skerrow {
namespace {

using Clock = std::chrono::steady_clock;

volatile std::sig_atomic_t statsWanted = 0;

void OnStatsSignal(int) {
    statsWanted = 1;
}

// SIGUSR1 asks for the overview on standard error while the run goes on; the
// handler only sets a flag, and a blocking read or wait returns EINTR so the
// flag is seen at once.
void WatchStatsSignal() {
    struct sigaction action {};
    action.sa_handler = OnStatsSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGUSR1, &action, nullptr);
}

// How often a wanted overview is looked for while nothing else wakes the loop.
constexpr int kStatsLookMs = 200;

BusTime SteadyNow() {
    return std::chrono::duration_cast<BusTime>(Clock::now().time_since_epoch());
}

// Milliseconds from now until `until`, rounded up, at least 0.
int MillisUntil(Clock::time_point until) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

SourceRequest RequestOf(const CliOptions& options) {
    SourceRequest request;
    request.name = options.source;
    request.events = options.events;
    request.eventsGiven = options.eventsGiven;
    request.pace = options.pace;
    request.from = options.from;
    request.to = options.to;
    request.seed = options.seed;
    request.seconds = options.seconds;
    request.fast = options.fast;
    request.inversion = options.gpioInvert;
    if (options.gpioBias) request.bias = *options.gpioBias;
    request.recordEdges = options.recordEdges;
    if (options.baud) request.baud = *options.baud;
    return request;
}

LineFormat LineFormatOf(OutputFormat output) {
    switch (output) {
        case OutputFormat::Stalk:
            return LineFormat::Stalk;
        case OutputFormat::Json:
            return LineFormat::Json;
        case OutputFormat::Influx:
            return LineFormat::Influx;
        case OutputFormat::Log:
        case OutputFormat::Nmea0183:
        case OutputFormat::Csv:
        case OutputFormat::Gpx:
            break;
    }
    return LineFormat::Nmea0183;
}

// Standard output: for a live source a bounded queue that never holds up the
// reading, otherwise written whole after each read.
class StandardOutput {
public:
    StandardOutput(bool live, const SignalWatch* stop) {
        if (live) {
            queue_.emplace(STDOUT_FILENO);
        } else {
            plain_.emplace(STDOUT_FILENO, [stop] { return stop && stop->Received(); });
        }
    }
    bool Write(std::string& text) { return queue_ ? queue_->Append(text) : plain_->Write(text); }
    // The last text of a run, written also after Ctrl+C (which stops Write):
    // what waits and then `text`, unless standard output takes nothing for a
    // second, so that a stalled reader never holds up the end.
    bool WriteLast(std::string& text) {
        if (queue_ && !queue_->Append(text)) return false;
        while (queue_ ? queue_->Pending() : !text.empty()) {
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            if (::poll(&out, 1, 1000) <= 0) return true;  // what is left counts as dropped
            if (queue_) {
                if (!queue_->Flush()) return false;
                continue;
            }
            // A pipe that polls writable takes PIPE_BUF bytes without blocking.
            const ssize_t written =
                ::write(STDOUT_FILENO, text.data(), std::min<std::size_t>(text.size(), 4096));
            if (written < 0 && errno != EINTR) return false;
            if (written > 0) text.erase(0, static_cast<std::size_t>(written));
        }
        return true;
    }
    bool Pending() const { return queue_ && queue_->Pending(); }
    bool Flush() { return !queue_ || queue_->Flush(); }
    // Text that could not be written counts as dropped.
    std::uint64_t Abandon() {
        if (!queue_) return 0;
        queue_->Abandon();
        return queue_->DroppedBytes();
    }

private:
    std::optional<OutputQueue> queue_;
    std::optional<TextOutput> plain_;
};

class Run {
public:
    // `exportSink`: the table or track of --output csv or gpx, in the core's
    // fan-out; written after the core's text and closed at the end. `survey`:
    // the first of a CSV's two passes, which leaves remarks on the source to
    // the second.
    Run(const CliOptions& options, BusSource& source, RecordingWriter* record, MonitorCore& core,
        const SignalWatch* stop, bool sourceHealth, WebPage* web, ExportSink* exportSink = nullptr,
        bool survey = false)
        : options_(options),
          source_(source),
          record_(record),
          core_(core),
          stop_(stop),
          sourceHealth_(sourceHealth),
          web_(web),
          export_(exportSink),
          survey_(survey) {}

    int Go();

private:
    // Once the source knows what it is: the run takes its grouping and the
    // recording its header.
    bool Begin();
    // The recording's header, and the chunks from now on.
    bool StartRecording();
    enum class Next { Read, Again, End };
    // Waits as the source says: whether it is time to read, to wait again (a
    // signal, standard output took text), or to end the run.
    Next Wait();
    int End(int status);
    BusTime Now() const { return traits_.steadyClock ? SteadyNow() : core_.Now(); }
    void WriteStatsIfWanted() {
        if (!options_.stats || !statsWanted) return;
        statsWanted = 0;
        WriteStats();
    }
    void WriteStats() {
        std::cerr << StatisticsTable(core_.Statistics(), Now());
        // What the source says of itself: a converter's sentence counts.
        if (const std::string health = source_.Health(); sourceHealth_ && !health.empty()) {
            std::cerr << health << "\n";
        }
        std::cerr << std::flush;
    }
    bool WriteText() {
        if (web_) web_->Update(core_.Statistics(), Now());
        if (output_->Write(core_.Text()) && (!export_ || output_->Write(export_->Text()))) {
            return true;
        }
        OutputFailed();
        return false;
    }
    void RecordingFailed() {
        recordingFailed_ = true;
        if (record_->Lost()) {
            std::cerr << "skerrow-log: the recording " << record_->Path()
                      << " is lost: " << record_->Failure().value_or("") << "\n";
        } else {
            std::cerr << "skerrow-log: cannot write the recording " << record_->Path() << ": "
                      << record_->Failure().value_or("") << "\n";
        }
        status_ = 1;
    }
    void OutputFailed() {
        // A write cut short by SIGINT or SIGTERM is the end the user asked for.
        if (errno == EINTR && stop_ && stop_->Received()) return;
        std::cerr << "skerrow-log: cannot write the log to standard output: "
                  << std::strerror(errno) << "\n";
        status_ = 1;
    }

    const CliOptions& options_;
    BusSource& source_;
    RecordingWriter* record_;
    MonitorCore& core_;
    const SignalWatch* stop_;
    // Whether --stats adds what the source says of itself (a converter's
    // sentence counts); a device's adapter is in the table already.
    bool sourceHealth_;
    WebPage* web_;
    ExportSink* export_;
    bool survey_;
    SourceTraits traits_;
    bool begun_ = false;
    bool recording_ = false;
    bool recordingFailed_ = false;  // and said
    std::optional<StandardOutput> output_;
    int status_ = 0;
    bool stopped_ = false;  // by a failed recording or output
};

bool Run::Begin() {
    begun_ = true;
    traits_ = source_.Traits();
    core_.SetGrouping(traits_.grouping);
    output_.emplace(traits_.live, stop_);
    if (web_) web_->SetOrigin(traits_.origin);
    if (const std::string warning = source_.Warning(); !warning.empty() && !survey_) {
        std::cerr << "skerrow-log: warning: " << warning << "\n";
    }
    // A replay of a part (--from, --to) starts at its first chunk: a part
    // that holds none leaves no recording, and an existing file as it was.
    if (record_ && !options_.from && !options_.to) return StartRecording();
    return true;
}

bool Run::StartRecording() {
    recording_ = true;
    if (!record_->Begin(traits_.header)) {
        RecordingFailed();
        return false;
    }
    core_.StartRecording(*record_, traits_.origin);
    return true;
}

Run::Next Run::Wait() {
    const SourceWait wait = source_.NextWait();
    const bool pending = output_ && output_->Pending();
    if (wait.fd < 0 && !wait.until && !pending && !stop_) return Next::Read;
    // A descriptor of -1 is not watched: an idle standard output that is a
    // closed pipe would report POLLERR at every turn.
    pollfd fds[3] = {{stop_ ? stop_->Fd() : -1, POLLIN, 0},
                     {pending ? STDOUT_FILENO : -1, POLLOUT, 0},
                     {wait.fd, POLLIN, 0}};
    int timeout = -1;
    if (wait.until) {
        timeout = MillisUntil(*wait.until);
    } else if (wait.fd < 0) {
        timeout = 0;
    }
    // The overview, and with --web the page's ages, go on while nothing comes.
    if ((options_.stats || web_) && (timeout < 0 || timeout > kStatsLookMs)) timeout = kStatsLookMs;
    const int ready = ::poll(fds, 3, timeout);
    if (web_) web_->Update(core_.Statistics(), Now());
    if (ready < 0 && errno != EINTR) {
        std::cerr << "skerrow-log: cannot wait for " << options_.source << ": "
                  << std::strerror(errno) << "\n";
        status_ = 1;
        return Next::End;
    }
    if (ready > 0 && fds[1].revents != 0 && !output_->Flush()) {
        OutputFailed();
        return Next::End;
    }
    // Time to read: the source's time came, its descriptor became readable,
    // or it waits for neither.
    if (wait.until) return Clock::now() >= *wait.until ? Next::Read : Next::Again;
    if (wait.fd >= 0) return ready > 0 && fds[2].revents != 0 ? Next::Read : Next::Again;
    return Next::Read;
}

int Run::Go() {
    if (options_.stats) WatchStatsSignal();
    const BusSource::Deliver deliver = [this](const ReadChunk& chunk) {
        if (export_) export_->SetTime(chunk.wall);
        if (record_ && begun_ && !recording_ && !StartRecording()) {
            stopped_ = true;
            return false;
        }
        if (!core_.ChunkRead(chunk)) {
            RecordingFailed();
            stopped_ = true;
            return false;
        }
        return true;
    };
    if (source_.Ready() && !Begin()) return End(status_);
    while (true) {
        WriteStatsIfWanted();
        if (stop_ && stop_->Received()) return End(0);
        const Next next = Wait();
        if (next == Next::End) return End(status_);
        WriteStatsIfWanted();
        if (stop_ && stop_->Received()) return End(0);
        // Not yet time to read: a rest, a chunk not due, input not there.
        if (next == Next::Again) continue;
        const auto status = source_.Read(deliver);
        for (const std::string& notice : source_.TakeNotices()) {
            std::cerr << "skerrow-log: " << notice << "\n";
        }
        if (stopped_) return End(status_);
        if (!begun_ && source_.Ready() && !Begin()) return End(status_);
        if (begun_ && !WriteText()) return End(status_);
        if (status == BusSource::Status::Ended) {
            if (!begun_ && !Begin()) return End(status_);
            if (traits_.endsStream) core_.Finish();
            if (!WriteText()) return End(status_);
            if (!source_.Message().empty() && !survey_)
                std::cerr << "skerrow-log: " << source_.Message() << "\n";
            return End(0);
        }
        if (status == BusSource::Status::Failed) {
            if (source_.UsageError()) {
                std::cerr << "skerrow-log: " << source_.Message() << "\n";
                return 2;
            }
            if (begun_ && traits_.endsStream) {
                core_.Finish();
                WriteText();
            }
            std::cerr << (traits_.live ? "\nskerrow-log: " : "skerrow-log: ") << source_.Message()
                      << "\n";
            return End(1);
        }
    }
}

int Run::End(int status) {
    source_.Close();
    // The table's last row or the track's closing tags, however the run ended.
    if (export_ && output_) {
        export_->Finish();
        if (!output_->WriteLast(export_->Text())) OutputFailed();
        if (status == 0) status = status_;
    }
    if (web_) web_->Finish(core_.Statistics(), Now());
    // The recording on the disk, whole, or said to be lost (its folder
    // removed while it ran) or cut short.
    if (record_ && !recordingFailed_ && record_->Stop()) {
        RecordingFailed();
        if (status == 0) status = 1;
    }
    if (options_.stats) WriteStats();
    const std::uint64_t dropped = output_ ? output_->Abandon() : 0;
    if (dropped > 0) {
        std::cerr << "skerrow-log: standard output did not keep up; " << dropped
                  << " bytes of log text were dropped\n";
        if (status == 0) status = 1;
    }
    return status;
}

// The first of two passes over a file for --output csv without --fields: the
// columns of every field heard in the part of it the options replay. Empty,
// with the exit status, when the file cannot be read.
std::optional<std::vector<FieldColumn>> SurveyFile(const CliOptions& options,
                                                   const SourceKind& kind, int& status) {
    CliOptions survey = options;
    survey.stats = false;
    survey.pace = 0;
    const std::unique_ptr<ExportSink> columns = ExportSink::Survey();
    MonitorSetup setup;
    setup.log = false;
    setup.lineOutputs = false;
    setup.statistics = false;
    setup.extraSink = columns.get();
    MonitorCore core(setup, SystemTextLocale());
    core.SetMode(options.mode);
    core.SetLogOptions({0, 0, 0});
    const std::unique_ptr<BusSource> source = kind.make(RequestOf(survey));
    if (!source->Open()) {
        std::cerr << "skerrow-log: " << source->Message() << "\n";
        status = source->UsageError() ? 2 : 1;
        return std::nullopt;
    }
    Run run(survey, *source, nullptr, core, nullptr, false, nullptr, columns.get(), true);
    status = run.Go();
    if (status != 0) return std::nullopt;
    return columns->SurveyedColumns();
}

// A file that can be read twice: a regular file, not a device, a pipe or
// standard input.
bool RegularFile(const std::string& path) {
    struct stat info {};
    return path != "-" && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

int SkerrowLogMain(const std::vector<std::string>& args, const SourceKinds& kinds) {
    const auto parsed = ParseCliOptions(args);
    if (!parsed.options) {
        std::cerr << "skerrow-log: " << parsed.error << "\n" << kCliUsage;
        return 2;
    }
    const CliOptions& options = *parsed.options;
    if (options.help) {
        std::cout << kCliUsage << "sources:\n" << kinds.Help() << kCliOptionHelp;
        return 0;
    }
    const SourceKind* kind =
        options.simulate ? kinds.Find(kSimulatedBusKind) : kinds.Resolve(options.source);
    if (!kind) {
        std::cerr << "skerrow-log: no kind of source is named " << options.source << "\n"
                  << kCliUsage;
        return 2;
    }

    // --output csv and gpx: a whole table or track. Without --fields the
    // columns are every field heard, found in a first pass over the file.
    std::unique_ptr<ExportSink> exportSink;
    if (options.output == OutputFormat::Gpx) exportSink = ExportSink::Gpx();
    if (options.output == OutputFormat::Csv) {
        std::vector<FieldColumn> columns;
        if (options.fields) {
            std::string error;
            columns = *SelectFields(*options.fields, error);  // checked by the parser
        } else {
            if (options.simulate || kind->name == kSerialDeviceKind ||
                !RegularFile(options.source)) {
                std::cerr << "skerrow-log: --output csv from a live source needs --fields\n";
                return 2;
            }
            int status = 0;
            auto heard = SurveyFile(options, *kind, status);
            if (!heard) return status;
            columns = std::move(*heard);
        }
        exportSink =
            ExportSink::Csv(std::move(columns), std::chrono::microseconds(options.everyMicros));
    }

    // Written as read, so that a failing write ends the run at once.
    std::unique_ptr<RecordingWriter> record;
    if (options.recordPath) {
        RecordingTarget refused;
        record = RecordingWriter::Open(*options.recordPath, options.simulate ? "" : options.source,
                                       RecordingWriter::Mode::Synchronous, refused);
        if (!record) {
            // A path the system cannot write is a failure; any other refusal
            // is a wrong command line.
            if (refused.refusal == RecordingTarget::Refusal::CannotWrite) {
                std::cerr << "skerrow-log: " << refused.error << "\n";
                return 1;
            }
            std::cerr << "skerrow-log: --record "
                      << RefusalText(*options.recordPath, refused.refusal) << "\n";
            return 2;
        }
    }

    MonitorSetup setup;
    setup.lineFeedOnly = options.lineFeedOnly;
    setup.log = options.output == OutputFormat::Log;
    setup.lineOutputs = IsLineOutput(options.output);
    // Describing every datagram costs more than the rest of a replay.
    setup.statistics = options.stats || options.webPort;
    std::optional<WebPage> web;
    if (options.webPort) web.emplace(options);
    // The page keeps its own copy of the log's text beside a table or track.
    std::optional<FanOutSink> extraSinks;
    if (web && exportSink) {
        setup.extraSink =
            &extraSinks.emplace(std::initializer_list<PieceSink*>{exportSink.get(), web->Sink()});
    } else {
        setup.extraSink = web ? web->Sink() : exportSink.get();
    }
    MonitorCore core(setup, SystemTextLocale());
    core.SetMode(options.mode);
    // The check boxes shape only the log: another output needs no trace made.
    core.SetLogOptions(setup.log ? options.log : LogOptions{0, 0, 0});
    if (IsLineOutput(options.output)) {
        LineTargets targets;
        targets.text = !options.quiet;
        targets.tcpPort = options.servePort;
        targets.udpTarget = options.udpTarget;
        targets.report = ReportNetwork;
        if (std::string error; !core.Lines().Start(LineFormatOf(options.output), targets, error)) {
            std::cerr << "skerrow-log: " << error << "\n";
            return 1;
        }
    }

    const std::unique_ptr<BusSource> source = kind->make(RequestOf(options));
    // SIGINT and SIGTERM end every run the same way, whatever the source:
    // what was read is written, the clients get it, the recording is closed
    // whole, the overview comes last, exit 0. Watched from before a device is
    // opened, so a signal never kills the program with the port half
    // configured.
    std::optional<SignalWatch> stop;
    stop.emplace();
    if (stop && stop->Received()) return 0;
    if (!source->Open()) {
        std::cerr << "skerrow-log: " << source->Message() << "\n";
        return source->UsageError() ? 2 : 1;
    }
    // A serial port's figures are the statistics' own; the other sources'
    // (the wire, a converter) go to the page's wire panel.
    if (web && kind->name != kSerialDeviceKind) {
        web->SetSourceFigures([&source] { return source->Health(); });
    }
    if (std::string error; web && !web->Start(error)) {
        std::cerr << "skerrow-log: " << error << "\n";
        return 1;
    }
    Run run(options, *source, record.get(), core, stop ? &*stop : nullptr,
            kind->name != kSerialDeviceKind, web ? &*web : nullptr, exportSink.get());
    return run.Go();
}

}  // namespace skerrow
