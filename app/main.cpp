#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>
#include <cstdio>
#include <memory>

#include "app/main_window/monitor_window.h"
#include "app/main_window/qt_message_boxes.h"
#include "app/main_window/termination_signals.h"
#include "app/plot/plot_window.h"
#include "locale/system_locale.h"
#include "seatalk/export/field_catalogue.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser options;
    options.setApplicationDescription("Skerrow, a SeaTalk bus monitor");
    options.addHelpOption();
    const QCommandLineOption plot(
        "plot",
        "Opens the plot window with these fields: JSON names (depth_m: every datagram that has "
        "it) or 0xNN.name, separated by commas.",
        "fields");
    options.addOption(plot);
    options.process(app);
    std::optional<std::vector<skerrow::FieldColumn>> plotted;
    if (options.isSet(plot)) {
        std::string error;
        plotted = skerrow::SelectFields(options.value(plot).toStdString(), error);
        if (!plotted) {
            // Said as skerrow-log says it of its --fields.
            if (error.rfind("--fields: ", 0) == 0) error.erase(0, 10);
            std::fprintf(stderr, "skerrow: --plot: %s\n", error.c_str());
            return 2;
        }
    }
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
    if (plotted) {
        skerrow::PlotWindow* shown = window->OpenPlot();
        for (const auto& field : *plotted) {
            shown->Plot(field, QString::fromStdString(skerrow::FieldLabel(field)));
        }
    }
    return app.exec();
}
