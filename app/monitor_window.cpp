#include "app/monitor_window.h"

#include "serial/device_scan.h"
#include "serial/system_serial_port.h"

namespace skerrow {

std::unique_ptr<MainWindow> MakeMonitorWindow(MessageBoxes& boxes, TextLocale locale) {
    // One port list for the window and the control: port n is the list's n-th entry.
    auto ports = std::make_shared<PortTable>(PortTable::WithBuiltInLines());
    auto player = std::make_shared<RecordingLine>();
    auto window =
        std::make_unique<MainWindow>(MakeSystemSerialPort(ports, player), boxes, std::move(locale));
    window->SetRecordingPlayer(player);
    const DeviceDirectories dirs;
    window->SetPortScanner(ports, [dirs] { return ScanSerialDevices(dirs); },
                           {dirs.dev, "/dev/serial", dirs.serialById});
    return window;
}

}  // namespace skerrow
