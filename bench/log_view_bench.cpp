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
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/log_view/log_view.h"
#include "app/log_view/spill_file.h"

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

// Copy of the selection to the clipboard, to its end: a large selection is
// copied a few slices per turn of the event loop, which runs meanwhile.
void CopyToTheClipboard(skerrow::LogView& view) {
    view.copy();
    while (view.copying()) QApplication::processEvents();
}

// Copy of a 100 MiB selection to the clipboard, line ends converted (10 MiB:
// a case small enough for callgrind).
void BM_LogViewCopy(benchmark::State& state) {
    const std::size_t target = static_cast<std::size_t>(state.range(0)) * kMiB;
    auto view = std::make_unique<skerrow::LogView>();
    Show(*view);
    view->setText("");
    FeedLogView(*view, target);
    view->selectAll();
    for (auto _ : state) {
        CopyToTheClipboard(*view);
        QGuiApplication::clipboard()->clear();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(view->textSize()));
}
BENCHMARK(BM_LogViewCopy)->Arg(10)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);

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

// Ten days of a fully loaded bus, about 5.7 GB of log, into a shown log box
// whose text beyond its 8 MB budget goes to a spill file, as fast as it goes.
// The file goes to $SKERROW_BENCH_SPILL_DIR/skerrow (default /tmp/skerrow) and
// is removed at the end. Counters:
//   ns_per_byte_first_MiB, ns_per_byte_1_to_65_MiB, ns_per_byte_5GiB_64MiB
//       CPU time of the appending thread per appended byte over those stretches;
//   paint_us_1MiB, paint_us_5GiB  one repaint of the view at the log's end with
//       a screenful selected (CPU, median of 200), at 1 MiB and at 5 GiB;
//   paint_us_5GiB_file_first, paint_us_5GiB_file  the same scrolled to a line in
//       the file: the first repaint there, and the median of 200 after it;
//   read_s_100MiB_cached, read_s_100MiB_cold  wall time of reading the 100 MiB
//       selection below through forEachSlice (1 MiB slices), with the file in
//       the page cache and after dropping it from there;
//   copy_s_100MiB_cached, copy_s_100MiB_cold  wall time of Copy of a 100 MiB
//       selection (made with the mouse) in the file at 5 GiB, with the file in
//       the page cache, and after dropping it from the cache; "_cpu": the
//       thread's CPU time of the same;
//   peak_rss_MiB  peak resident memory of the process while appending (the
//       copy's own peak, for the clipboard's text, is copy_peak_rss_MiB).
void BM_LogViewTenDays(benchmark::State& state) {
    const char* dirVariable = std::getenv("SKERROW_BENCH_SPILL_DIR");
    const std::string dir = dirVariable && *dirVariable ? dirVariable : "/tmp";
    constexpr std::uint64_t kTenDays = 5'700'000'000;
    constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
    constexpr int kRepaints = 200;

    for (auto _ : state) {
        auto view = std::make_unique<skerrow::LogView>();
        Show(*view);
        skerrow::SpillFileOpening opening = skerrow::OpenSpillFile(dir);
        if (!opening.file) {
            state.SkipWithError(("no spill file: " + opening.problem).c_str());
            return;
        }
        view->setSpillStore(std::move(opening.file));
        view->setText("");
        malloc_trim(0);
        ResetPeakMemory();

        const auto feed = [&](std::uint64_t upTo) {
            const double cpu = ThreadCpuNs();
            const std::size_t start = view->textSize();
            FeedLogView(*view, static_cast<std::size_t>(upTo) - start);
            return (ThreadCpuNs() - cpu) / static_cast<double>(view->textSize() - start);
        };
        QImage image(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        const auto paintOnce = [&] {
            const double cpu = ThreadCpuNs();
            view->viewport()->render(&image);
            return (ThreadCpuNs() - cpu) / 1000;
        };
        // The median of many repaints: the other load on the machine only
        // ever adds to a single one.
        const auto paint = [&](int times) {
            std::vector<double> micros;
            for (int i = 0; i < times; ++i) micros.push_back(paintOnce());
            std::nth_element(micros.begin(), micros.begin() + times / 2, micros.end());
            return micros[static_cast<std::size_t>(times / 2)];
        };
        const auto paintAtTheEnd = [&] {
            view->moveCaretToEnd();
            QApplication::processEvents();
            QKeyEvent selectPage(QEvent::KeyPress, Qt::Key_PageUp, Qt::ShiftModifier);
            QApplication::sendEvent(view.get(), &selectPage);
            return paint(kRepaints);
        };

        state.counters["ns_per_byte_first_MiB"] = feed(kMiB);
        state.counters["paint_us_1MiB"] = paintAtTheEnd();
        state.counters["ns_per_byte_1_to_65_MiB"] = feed(65 * kMiB);
        const auto bulkStart = std::chrono::steady_clock::now();
        state.counters["ns_per_byte_65MiB_to_5GiB"] = feed(5 * kGiB);
        state.counters["wall_s_65MiB_to_5GiB"] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - bulkStart).count();

        state.counters["paint_us_5GiB"] = paintAtTheEnd();
        const skerrow::LogBuffer& log = view->buffer();
        const auto middle = static_cast<int>(log.lineOf(log.size() / 2));
        view->verticalScrollBar()->setValue(middle);
        state.counters["paint_us_5GiB_file_first"] = paintOnce();
        state.counters["paint_us_5GiB_file"] = paint(kRepaints);

        // Select 100 MiB from the middle line on: click there, scroll, shift-click.
        const auto clickTopLeft = [&](int topLine, Qt::KeyboardModifiers modifiers) {
            view->verticalScrollBar()->setValue(topLine);
            const QPointF at(4, 3);
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  modifiers);
                QApplication::sendEvent(view->viewport(), &event);
            }
        };
        const std::uint64_t from = log.lineStart(static_cast<std::size_t>(middle));
        clickTopLeft(middle, Qt::NoModifier);
        clickTopLeft(static_cast<int>(log.lineOf(from + 100 * kMiB)), Qt::ShiftModifier);
        const std::uint64_t selected = view->caretPosition() - from;
        state.counters["peak_rss_MiB"] = StatusKiB("VmHWM") / 1024;
        const auto timedCopy = [&](const std::string& name) {
            const double cpu = ThreadCpuNs();
            const auto start = std::chrono::steady_clock::now();
            CopyToTheClipboard(*view);
            state.counters[name] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            state.counters[name + "_cpu"] = (ThreadCpuNs() - cpu) / 1e9;
            QGuiApplication::clipboard()->clear();
        };
        // The reader alone, as a background copy or save would use it.
        const auto timedRead = [&](const std::string& name) {
            const auto start = std::chrono::steady_clock::now();
            std::uint64_t lineBreaks = 0;
            log.forEachSlice(from, from + selected, kMiB, [&](std::string_view slice) {
                lineBreaks +=
                    static_cast<std::uint64_t>(std::count(slice.begin(), slice.end(), '\n'));
                return true;
            });
            benchmark::DoNotOptimize(lineBreaks);
            state.counters[name] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        const auto dropFromPageCache = [&] {
            // Written back, then dropped: the next reads go to the disk.
            const int file = ::open(opening.path.c_str(), O_RDONLY | O_CLOEXEC);
            ::fdatasync(file);
            ::posix_fadvise(file, 0, 0, POSIX_FADV_DONTNEED);
            ::close(file);
        };
        timedRead("read_s_100MiB_cached");
        dropFromPageCache();
        timedRead("read_s_100MiB_cold");
        timedCopy("copy_s_100MiB_cached");
        dropFromPageCache();
        timedCopy("copy_s_100MiB_cold");
        state.counters["copy_selection_MiB"] = static_cast<double>(selected) / kMiB;
        state.counters["copy_peak_rss_MiB"] = StatusKiB("VmHWM") / 1024;
        malloc_trim(0);
        ResetPeakMemory();

        state.counters["ns_per_byte_5GiB_64MiB"] = feed(5 * kGiB + 64 * kMiB);
        const auto restStart = std::chrono::steady_clock::now();
        feed(kTenDays);
        const double restWall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - restStart).count();
        state.SetIterationTime(restWall);
        state.counters["peak_rss_MiB"] =
            std::max<double>(state.counters["peak_rss_MiB"], StatusKiB("VmHWM") / 1024);
        state.counters["log_MiB"] = static_cast<double>(view->textSize()) / kMiB;
        state.counters["spilled_MiB"] = static_cast<double>(log.spilledSize()) / kMiB;
        state.counters["log_memory_MiB"] = static_cast<double>(log.memoryUse()) / kMiB;
        state.counters["spill_error"] = log.spillWriteError();
        view.reset();
        malloc_trim(0);
    }
}
BENCHMARK(BM_LogViewTenDays)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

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
