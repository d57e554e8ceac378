#include <QApplication>

#include "app/main_window.h"
#include "app/qt_message_boxes.h"
#include "app/system_locale.h"
#include "serial/device_scan.h"
#include "serial/system_serial_control.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    skerrow::QtMessageBoxes boxes;
    // One port list for the window and the control: port n is the list's n-th entry.
    auto ports = std::make_shared<skerrow::PortTable>();
    skerrow::MainWindow window(skerrow::MakeSystemSerialControl([ports](std::int16_t portNumber) {
                                   return ports->PathOf(portNumber);
                               }),
                               boxes, skerrow::SystemTextLocale());
    const skerrow::DeviceDirectories dirs;
    window.SetPortScanner(ports, [dirs] { return skerrow::ScanSerialDevices(dirs); },
                          {dirs.dev, "/dev/serial", dirs.serialById});
    boxes.SetParent(&window);
    window.Load();
    window.show();
    return app.exec();
}
