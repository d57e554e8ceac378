#include "app/main_window/monitor_window.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QPointer>
#include <QSettings>
#include <map>

#include "serial/device_scan.h"
#include "serial/system_serial_port.h"

namespace skerrow {
namespace {

// A source that cannot be had: its Open fails with the reason, which the
// window shows as for a port that cannot be opened.
class RefusedSource final : public BusSource {
public:
    explicit RefusedSource(std::string reason) : reason_(std::move(reason)) {}
    bool Open() override {
        Fail(reason_);
        return false;
    }
    SourceTraits Traits() const override { return {}; }
    SourceWait NextWait() const override { return {}; }
    Status Read(const Deliver&) override { return Status::Ended; }

private:
    std::string reason_;
};

// The window's own dialogs for the questions not given.
void AskWithDialogs(SourceQuestions& questions, std::shared_ptr<QPointer<QWidget>> parent) {
    if (!questions.gpio) {
        questions.gpio = [parent]() -> std::optional<GpioChoice> {
            QSettings settings("Skerrow", "skerrow");
            GpioLineDialog dialog(LoadGpioChoice(settings), *parent);
            if (dialog.exec() != QDialog::Accepted) return std::nullopt;
            SaveGpioChoice(settings, dialog.Choice());
            return dialog.Choice();
        };
    }
    if (!questions.edgeFile) {
        questions.edgeFile = [parent] {
            return QFileDialog::getOpenFileName(*parent, QObject::tr("Play an edge file"),
                                                QString(),
                                                QObject::tr("Edge files (*.edges);;All files (*)"))
                .toStdString();
        };
    }
    if (!questions.converter) {
        questions.converter = [parent](const std::string& last) -> std::optional<std::string> {
            bool ok = false;
            const QString text = QInputDialog::getText(
                *parent, QObject::tr("Converter"),
                QObject::tr("The converter's sentences ($STALK, $PSMDST) from\n"
                            "stalk:DEVICE (a serial port, 4800 baud, 8N1), tcp:HOST:PORT or "
                            "udp:[ADDRESS:]PORT:"),
                QLineEdit::Normal, QString::fromStdString(last), &ok);
            if (!ok) return std::nullopt;
            return text.trimmed().toStdString();
        };
    }
}

}  // namespace

std::unique_ptr<MainWindow> MakeMonitorWindow(MessageBoxes& boxes, TextLocale locale,
                                              const SourceKinds& kinds, SourceQuestions questions) {
    // One port list for the window and the control: port n is the list's n-th entry.
    auto ports = std::make_shared<PortTable>(PortTable::WithBuiltInLines());
    ports->SetSourceEntries(kinds.PortEntries());
    auto player = std::make_shared<RecordingLine>();
    auto parent = std::make_shared<QPointer<QWidget>>();
    AskWithDialogs(questions, parent);
    // The answers to the questions asked before an entry opens, by entry.
    auto answers = std::make_shared<std::map<std::string, SourceRequest>>();
    auto entryName = [ports](std::int16_t number) -> std::optional<std::string> {
        const auto& entries = ports->Entries();
        if (number < 1 || static_cast<std::size_t>(number) > entries.size()) return std::nullopt;
        return entries[static_cast<std::size_t>(number - 1)].name;
    };
    auto ask = [entryName, kinds, answers, questions](std::int16_t number) {
        const auto name = entryName(number);
        const SourceKind* kind = name ? kinds.OfPortEntry(*name) : nullptr;
        if (!kind) return true;
        SourceRequest request;
        request.name = *name;
        if (kind->name == kGpioKind) {
            const auto choice = questions.gpio();
            if (!choice) return false;
            request.name = "gpio:" + choice->line;
            request.inversion = choice->inversion;
        } else if (kind->name == kEdgeFileKind) {
            const std::string path = questions.edgeFile();
            if (path.empty()) return false;
            request.name = "edges:" + path;
            // Watched in the window: at its own pace, as a recording plays.
            request.pace = 1;
        }
        (*answers)[*name] = request;
        return true;
    };
    // The converter last asked for, offered again next time.
    auto lastConverter = std::make_shared<std::string>("tcp:192.168.4.1:10110");
    // An entry of a source kind opens a source of that kind: by the answer
    // given for it, or by the entry's name. The converter's entry asks which
    // converter, and opens that through the table.
    auto openSource = [entryName, kinds, answers, questions,
                       lastConverter](std::int16_t number) -> std::unique_ptr<BusSource> {
        const auto name = entryName(number);
        const SourceKind* kind = name ? kinds.OfPortEntry(*name) : nullptr;
        if (!kind) return nullptr;
        SourceRequest request;
        request.name = *name;
        if (const auto answer = answers->find(*name); answer != answers->end()) {
            request = answer->second;
        }
        if (*name == kConverterEntryName) {
            const std::optional<std::string> answer = questions.converter(*lastConverter);
            if (!answer) return std::make_unique<RefusedSource>("No converter was chosen.");
            kind = NamesConverter(*answer) ? kinds.Resolve(*answer) : nullptr;
            if (!kind) {
                return std::make_unique<RefusedSource>(
                    "\"" + *answer +
                    "\" names no converter: stalk:DEVICE, tcp:HOST:PORT or udp:[ADDRESS:]PORT.");
            }
            *lastConverter = *answer;
            request.name = *answer;
        }
        return kind->make(request);
    };
    auto window = std::make_unique<MainWindow>(MakeSystemSerialPort(ports, player, openSource),
                                               boxes, std::move(locale));
    *parent = window.get();
    window->SetRecordingPlayer(player);
    window->SetSourceQuestion(ask);
    const DeviceDirectories dirs;
    window->SetPortScanner(ports, [dirs] { return ScanSerialDevices(dirs); },
                           {dirs.dev, "/dev/serial", dirs.serialById});
    return window;
}

}  // namespace skerrow
