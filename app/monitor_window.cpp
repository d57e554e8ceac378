#include "app/monitor_window.h"

#include <QInputDialog>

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

ConverterAsker DialogAsker() {
    return [](const std::string& last) -> std::optional<std::string> {
        bool ok = false;
        const QString text = QInputDialog::getText(
            nullptr, QObject::tr("Converter"),
            QObject::tr("The converter's sentences ($STALK, $PSMDST) from\n"
                        "stalk:DEVICE (a serial port, 4800 baud, 8N1), tcp:HOST:PORT or "
                        "udp:[ADDRESS:]PORT:"),
            QLineEdit::Normal, QString::fromStdString(last), &ok);
        if (!ok) return std::nullopt;
        return text.trimmed().toStdString();
    };
}

}  // namespace

std::unique_ptr<MainWindow> MakeMonitorWindow(MessageBoxes& boxes, TextLocale locale,
                                              const SourceKinds& kinds, ConverterAsker ask) {
    // One port list for the window and the control: port n is the list's n-th entry.
    auto ports = std::make_shared<PortTable>(PortTable::WithBuiltInLines());
    ports->SetSourceEntries(kinds.PortEntries());
    auto player = std::make_shared<RecordingLine>();
    if (!ask) ask = DialogAsker();
    // The converter last asked for, offered again next time.
    auto lastConverter = std::make_shared<std::string>("tcp:192.168.4.1:10110");
    // An entry of a source kind opens a source of that kind by the entry's
    // name; the converter's entry asks which converter, and opens that.
    auto openSource = [ports, kinds, ask,
                       lastConverter](std::int16_t number) -> std::unique_ptr<BusSource> {
        const auto& entries = ports->Entries();
        if (number < 1 || static_cast<std::size_t>(number) > entries.size()) return nullptr;
        const std::string& name = entries[static_cast<std::size_t>(number - 1)].name;
        const SourceKind* kind = kinds.OfPortEntry(name);
        if (!kind) return nullptr;
        SourceRequest request;
        request.name = name;
        if (name == kConverterEntryName) {
            const std::optional<std::string> answer = ask(*lastConverter);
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
    window->SetRecordingPlayer(player);
    const DeviceDirectories dirs;
    window->SetPortScanner(ports, [dirs] { return ScanSerialDevices(dirs); },
                           {dirs.dev, "/dev/serial", dirs.serialById});
    return window;
}

}  // namespace skerrow
