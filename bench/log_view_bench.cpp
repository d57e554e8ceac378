// The log box under days of bus traffic, and the stock QPlainTextEdit fed the
// same appends in the same run.
//
// Appends follow the monitor's own pattern: every receive event adds its
// 3-character trace entry, and every 3 to 6 events a datagram line (46 to 60
// characters) lands after a CR LF, followed by one more CR LF. Each addition
// is followed by a caret move to the end, as the window does. Events are
// processed every 64 KiB of log so that whatever a widget defers is paid for.
//
// Counters:
//   ns_per_appended_byte  CPU time of the appending thread per byte of log.
//   ram_per_log_byte      peak resident memory over the empty, shown widget,
//                         per byte of log. The peak is reset before each run
//                         (/proc/self/clear_refs); where that is refused the
//                         counter falls back to the growth of current memory
//                         and peak_reset reads 0.
//
// Run offscreen: QT_QPA_PLATFORM=offscreen (the default when unset).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/log_view.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kBytesBetweenFlushes = 64 * 1024;
const std::string kCrLf = "\r\n";

// Kilobytes of a field of /proc/self/status ("VmRSS", "VmHWM").
double StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1));
    }
    return 0;
}

// Starts a new peak-memory measurement; false where the kernel refuses.
bool ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return clear.good();
}

double ThreadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// The texts the monitor appends, made once so that making them costs nothing.
struct Traffic {
    std::vector<std::string> traceEntries;
    std::vector<std::string> datagramLines;

    Traffic() {
        for (const char* entry : {"P0 ", "x1 ", "x2 ", "x3 ", "Q0 ", "xA ", "xF "}) {
            traceEntries.emplace_back(entry);
        }
        for (std::size_t length = 46; length <= 60; ++length) {
            std::string line = "00 02 00 1A 00                m:Depth below transducer 2.6 ft";
            line.resize(length, '.');
            datagramLines.push_back(line);
        }
    }
};

const Traffic& TheTraffic() {
    static const Traffic traffic;
    return traffic;
}

// Feeds events to a log through addText(text, prefix) until it holds at least
// `bytes`; flush() runs the event loop now and then. Returns the bytes added.
template <typename AddText, typename Size>
std::size_t FeedBusTraffic(std::size_t bytes, AddText addText, Size size,
                           const std::function<void()>& flush) {
    const Traffic& traffic = TheTraffic();
    const std::size_t start = size();
    std::size_t event = 0;
    std::size_t untilDatagram = 3;
    std::size_t nextFlush = start + kBytesBetweenFlushes;
    while (size() - start < bytes) {
        addText(traffic.traceEntries[event % traffic.traceEntries.size()], std::string());
        ++event;
        if (--untilDatagram == 0) {
            addText(traffic.datagramLines[(event * 7) % traffic.datagramLines.size()], kCrLf);
            addText(std::string(), kCrLf);
            untilDatagram = 3 + (event * 5) % 4;
        }
        if (size() >= nextFlush) {
            flush();
            nextFlush = size() + kBytesBetweenFlushes;
        }
    }
    flush();
    return size() - start;
}

void ProcessEvents() {
    QApplication::processEvents();
}

template <typename Widget>
void Show(Widget& widget) {
    widget.setFont(skerrow::LogFont());
    widget.resize(1000, 400);
    widget.show();
    QApplication::processEvents();
}

std::size_t FeedLogView(skerrow::LogView& view, std::size_t bytes) {
    return FeedBusTraffic(
        bytes,
        [&](const std::string& text, const std::string& prefix) {
            view.appendText(prefix + text);
            view.moveCaretToEnd();
        },
        [&] { return view.textSize(); }, ProcessEvents);
}

// The appends as the plain-text edit box takes them: its blocks hold lines,
// so the CR of each CR LF is dropped.
std::size_t FeedPlainTextEdit(QPlainTextEdit& edit, std::size_t bytes) {
    std::size_t logBytes = 0;
    return FeedBusTraffic(
        bytes,
        [&](const std::string& text, const std::string& prefix) {
            const std::string added = prefix + text;
            logBytes += added.size();
            QString shown = QString::fromUtf8(added.data(), static_cast<qsizetype>(added.size()));
            shown.remove(QLatin1Char('\r'));
            QTextCursor cursor(edit.document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(shown);
            QTextCursor caret = edit.textCursor();
            caret.movePosition(QTextCursor::End);
            edit.setTextCursor(caret);
            edit.ensureCursorVisible();
        },
        [&] { return logBytes; }, ProcessEvents);
}

// One run: make and show the widget, feed it, measure, then free it all.
template <typename Widget, typename Feed>
void MeasureAppends(benchmark::State& state, Feed feed) {
    const std::size_t target = static_cast<std::size_t>(state.range(0)) * kMiB;
    for (auto _ : state) {
        auto widget = std::make_unique<Widget>();
        Show(*widget);
        malloc_trim(0);
        const bool peakReset = ResetPeakMemory();
        const double baselineKiB = StatusKiB("VmRSS");

        const double cpuStart = ThreadCpuNs();
        const auto wallStart = std::chrono::steady_clock::now();
        const std::size_t bytes = feed(*widget, target);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        const double cpuNs = ThreadCpuNs() - cpuStart;

        const double grownKiB = (peakReset ? StatusKiB("VmHWM") : StatusKiB("VmRSS")) - baselineKiB;
        state.SetIterationTime(wall);
        state.counters["ns_per_appended_byte"] = cpuNs / static_cast<double>(bytes);
        state.counters["ram_per_log_byte"] = grownKiB * 1024 / static_cast<double>(bytes);
        state.counters["log_MiB"] = static_cast<double>(bytes) / kMiB;
        state.counters["peak_reset"] = peakReset ? 1 : 0;
        widget.reset();
        malloc_trim(0);
    }
}

void BM_LogViewAppend(benchmark::State& state) {
    MeasureAppends<skerrow::LogView>(state, FeedLogView);
}
BENCHMARK(BM_LogViewAppend)
    ->Arg(1)
    ->Arg(50)
    ->Arg(100)
    ->Arg(500)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_QPlainTextEditAppend(benchmark::State& state) {
    MeasureAppends<QPlainTextEdit>(state, [](QPlainTextEdit& edit, std::size_t bytes) {
        edit.setReadOnly(true);
        edit.setLineWrapMode(QPlainTextEdit::NoWrap);
        return FeedPlainTextEdit(edit, bytes);
    });
}
BENCHMARK(BM_QPlainTextEditAppend)
    ->Arg(1)
    ->Arg(50)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Copy of a 100 MiB selection to the clipboard, line ends converted.
void BM_LogViewCopy(benchmark::State& state) {
    const std::size_t target = static_cast<std::size_t>(state.range(0)) * kMiB;
    auto view = std::make_unique<skerrow::LogView>();
    Show(*view);
    view->setText("");
    FeedLogView(*view, target);
    view->selectAll();
    for (auto _ : state) {
        view->copy();
        QGuiApplication::clipboard()->clear();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(view->textSize()));
}
BENCHMARK(BM_LogViewCopy)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);

// One repaint of the shown log, scrolled to its end, with a selection over the
// last few lines. The same view grows from one size to the next.
void BM_LogViewPaint(benchmark::State& state) {
    static std::unique_ptr<skerrow::LogView> view;
    if (!view) {
        view = std::make_unique<skerrow::LogView>();
        Show(*view);
    }
    const std::size_t target = static_cast<std::size_t>(state.range(0)) * kMiB;
    if (view->textSize() < target) FeedLogView(*view, target - view->textSize());
    view->moveCaretToEnd();
    QApplication::processEvents();
    // Shift+PageUp: select back one screenful from the end.
    QKeyEvent selectPage(QEvent::KeyPress, Qt::Key_PageUp, Qt::ShiftModifier);
    QApplication::sendEvent(view.get(), &selectPage);

    QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view->viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["log_MiB"] = static_cast<double>(view->textSize()) / kMiB;
    if (state.range(0) == 500) view.reset();
}
BENCHMARK(BM_LogViewPaint)->Arg(1)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
