#include <QApplication>

#include "app/main_window.h"
#include "app/qt_message_boxes.h"
#include "app/system_locale.h"
#include "serial/system_serial_control.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    skerrow::QtMessageBoxes boxes;
    skerrow::MainWindow window(skerrow::MakeSystemSerialControl(), boxes,
                               skerrow::SystemTextLocale());
    boxes.SetParent(&window);
    window.Load();
    window.show();
    return app.exec();
}
