#include "app/main_window/monitor_window.h"

#include "serial/device_scan.h"
#include "serial/system_serial_port.h"

namespace skerrow {

std::unique_ptr<MainWindow> MakeMonitorWindow(MessageBoxes& boxes, TextLocale locale,
                                              const SourceKinds& kinds) {
    // One port list for the window and the control: port n is the list's n-th entry.
    auto ports = std::make_shared<PortTable>(PortTable::WithBuiltInLines());
    ports->SetSourceEntries(kinds.PortEntries());
    auto player = std::make_shared<RecordingLine>();
    // An entry of a source kind opens a source of that kind by the entry's name.
    auto openSource = [ports, kinds](std::int16_t number) -> std::unique_ptr<BusSource> {
        const auto& entries = ports->Entries();
        if (number < 1 || static_cast<std::size_t>(number) > entries.size()) return nullptr;
        const std::string& name = entries[static_cast<std::size_t>(number - 1)].name;
        const SourceKind* kind = kinds.OfPortEntry(name);
        if (!kind) return nullptr;
        SourceRequest request;
        request.name = name;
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
