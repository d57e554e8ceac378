#include <QApplication>
#include <QSettings>
#include <memory>

#include "app/main_window/monitor_window.h"
#include "app/main_window/qt_message_boxes.h"
#include "app/main_window/termination_signals.h"
#include "locale/system_locale.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A signal ends the program as closing the window does, its log file removed.
    const skerrow::TerminationSignals stopSignals;
    skerrow::QtMessageBoxes boxes;
    const auto window = skerrow::MakeMonitorWindow(boxes, skerrow::SystemTextLocale());
    boxes.SetParent(window.get());
    window->Load();
    // The last port and recording folder, from the run before.
    window->RememberIn(std::make_shared<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                   "skerrow", "skerrow"));
    // The log's older text goes to a file in the user's cache.
    window->UseLogFile(skerrow::OpenSpillFile(skerrow::DefaultSpillBaseDirectory()));
    window->show();
    return app.exec();
}
