// The plot window: opened from the bus overview's context menu on what the
// port brings, and over a whole recording read in the background; what it
// shows is checked through its series, not its pixels.
#include "app/plot/plot_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <memory>

#include "app/overview/bus_overview_window.h"
#include "app/plot/plot_view.h"
#include "seatalk/simulate/encoders.h"
#include "seatalk/simulate/marked_stream_writer.h"
#include "tests/app/window_fixture.h"

namespace skerrow::testing {
namespace {

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The "Plot" entries of a row's context menu, by their text.
std::map<QString, QAction*> PlotEntries(BusOverviewWindow& overview, std::uint8_t command,
                                        std::unique_ptr<QMenu>& keep) {
    keep.reset(overview.ContextMenuFor(overview.RowOf(command)));
    std::map<QString, QAction*> entries;
    if (!keep) return entries;
    for (QAction* action : keep->actions()) {
        if (!action->menu() || action->text() != "Plot") continue;
        for (QAction* entry : action->menu()->actions()) entries[entry->text()] = entry;
    }
    return entries;
}

std::vector<double> Values(const FieldSeries& series) {
    std::vector<double> values;
    for (const SeriesBucket& bucket : series.Buckets()) values.push_back(bucket.last);
    return values;
}

TEST(PlotWindow, OpensFromTheOverviewWithTheChosenFieldsOnAnAxisPerUnit) {
    WindowFixture f;
    f.window->Command1_Click();
    const double before = WallSeconds();
    f.Datagram(EncodeDepth00(10));
    f.Datagram(EncodeApparentWindAngle10(30));
    f.Datagram(EncodeApparentWindSpeed11(12.5, false));
    f.Datagram(EncodeSpeedThroughWater20(5.5));
    BusOverviewWindow* overview = f.window->OpenBusOverview();
    overview->Refresh();
    EXPECT_EQ(f.window->Plot(), nullptr) << "no plot until a field is chosen";

    std::unique_ptr<QMenu> menu;
    auto depth = PlotEntries(*overview, 0x00, menu);
    // Numbers and flags; the feet and the metres apart by their unit.
    ASSERT_TRUE(depth.count("Depth below transducer (m)"));
    EXPECT_TRUE(depth.count("Depth below transducer (ft)"));
    EXPECT_TRUE(depth.count("Shallow alarm"));
    EXPECT_FALSE(depth["Depth below transducer (m)"]->isChecked());
    depth["Depth below transducer (m)"]->trigger();
    PlotWindow* plot = f.window->Plot();
    ASSERT_NE(plot, nullptr);
    EXPECT_TRUE(plot->isVisible());

    // Texts are not plotted: the wind's side is not offered.
    auto wind = PlotEntries(*overview, 0x10, menu);
    EXPECT_TRUE(wind.count("Apparent wind angle (deg)"));
    EXPECT_FALSE(wind.count("Apparent wind on the"));
    PlotEntries(*overview, 0x11, menu)["Apparent wind speed (kn)"]->trigger();
    PlotEntries(*overview, 0x20, menu)["Speed through water (kn)"]->trigger();

    // What comes after the fields were chosen is plotted with its time.
    f.Datagram(EncodeDepth00(20));
    f.Datagram(EncodeSpeedThroughWater20(6.0));
    f.Datagram(EncodeApparentWindSpeed11(14.0, false));
    f.Datagram(EncodeDepth00(30));
    const double after = WallSeconds();

    const SeriesSet& shown = plot->Shown();
    ASSERT_EQ(shown.Size(), 3u);
    EXPECT_EQ(shown.Column(0), (FieldColumn{0x00, "depth_m", "m"}));
    EXPECT_EQ(shown.Column(1), (FieldColumn{0x11, "apparent_wind_speed", "kn"}));
    EXPECT_EQ(shown.Column(2), (FieldColumn{0x20, "speed_through_water", "kn"}));
    EXPECT_EQ(Values(shown.Series(0)), (std::vector<double>{20 * 0.3048, 30 * 0.3048}));
    EXPECT_EQ(Values(shown.Series(1)), (std::vector<double>{14.0}));
    EXPECT_EQ(Values(shown.Series(2)), (std::vector<double>{6.0}));
    EXPECT_GE(shown.Series(0).FirstTime(), before);
    EXPECT_LE(shown.Series(0).LastTime(), after);

    std::vector<FieldColumn> columns;
    for (std::size_t i = 0; i < shown.Size(); ++i) columns.push_back(shown.Column(i));
    const auto axes = AxesByUnit(columns);
    ASSERT_EQ(axes.size(), 2u) << "the knots share an axis";
    EXPECT_EQ(axes[1].fields, (std::vector<std::size_t>{1, 2}));

    // Following the end of the last ten minutes, with the readout there.
    plot->Refresh();
    EXPECT_TRUE(plot->follow->isChecked());
    EXPECT_DOUBLE_EQ(plot->view->To(), shown.Series(0).LastTime());
    EXPECT_DOUBLE_EQ(plot->view->To() - plot->view->From(), 600);
    const QString readout = plot->view->ReadoutText(shown.Series(0).LastTime());
    EXPECT_TRUE(readout.contains("Depth below transducer: 9.144 m")) << readout.toStdString();
    EXPECT_TRUE(readout.contains("Speed through water: 6 kn")) << readout.toStdString();
    EXPECT_TRUE(plot->view->ReadoutText(before - 60).contains("Apparent wind speed: \u2014"));

    // A field plotted already is checked, and choosing it again only shows it.
    plot->hide();
    auto again = PlotEntries(*overview, 0x00, menu);
    EXPECT_TRUE(again["Depth below transducer (m)"]->isChecked());
    again["Depth below transducer (m)"]->trigger();
    EXPECT_TRUE(plot->isVisible());
    EXPECT_EQ(plot->Shown().Size(), 3u);

    // A port opened again starts the series afresh with the same fields.
    f.window->Command1_Click();
    f.window->Command1_Click();
    EXPECT_EQ(plot->Shown().Size(), 3u);
    EXPECT_TRUE(plot->Shown().Series(0).Empty());
    f.Datagram(EncodeDepth00(40));
    EXPECT_EQ(Values(plot->Shown().Series(0)), (std::vector<double>{40 * 0.3048}));
}

TEST(PlotWindow, ARecordingIsReadWholeInTheBackgroundWithTheReplayMarked) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("bare.bin").toStdString();
    // A bare marked stream: its times are those of its characters on the wire.
    std::vector<std::uint8_t> stream;
    for (int i = 0; i < 2000; ++i) {
        AppendMarkedDatagram(stream, EncodeDepth00(10 + i % 10));
        AppendMarkedDatagram(stream, EncodeSpeedThroughWater20(i % 2 ? 5.0 : 6.0));
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()),
               static_cast<std::streamsize>(stream.size()));

    PlotWindow plot;
    plot.Plot({0x00, "depth_m", "m"}, "Depth below transducer");
    double replayAt = 1000.5;
    plot.ShowRecording(path, 1000, [&replayAt] { return replayAt; });
    EXPECT_EQ(plot.span->currentText(), "Everything");
    plot.FinishReading();
    const SeriesSet& shown = plot.Shown();
    ASSERT_EQ(shown.Size(), 1u);
    // Two datagrams of 5 and 4 characters, 11 bits each at 4800 baud.
    const double last = 1000 + 2000 * 9 * 11 / 4800.0;
    EXPECT_NEAR(shown.Series(0).FirstTime(), 1000, 0.1);
    EXPECT_NEAR(shown.Series(0).LastTime(), last, 0.2);
    double lowest = 1e9;
    double highest = -1e9;
    for (const SeriesBucket& bucket : shown.Series(0).Buckets()) {
        lowest = std::min(lowest, bucket.min);
        highest = std::max(highest, bucket.max);
    }
    EXPECT_DOUBLE_EQ(lowest, 10 * 0.3048);
    EXPECT_DOUBLE_EQ(highest, 19 * 0.3048);
    // All of it in view, the replay's place marked and moving.
    EXPECT_DOUBLE_EQ(plot.view->From(), shown.Series(0).FirstTime());
    EXPECT_DOUBLE_EQ(plot.view->To(), shown.Series(0).LastTime());
    EXPECT_EQ(plot.view->Marker(), 1000.5);
    replayAt = 1010;
    plot.Refresh();
    EXPECT_EQ(plot.view->Marker(), 1010);

    // A field added is read from the file too, from its start.
    plot.Plot({0x20, "speed_through_water", "kn"}, "Speed through water");
    plot.FinishReading();
    ASSERT_EQ(plot.Shown().Size(), 2u);
    EXPECT_NEAR(plot.Shown().Series(1).FirstTime(), 1000, 0.1);

    // What is shown goes to a PNG and a CSV; a place that cannot be written says so.
    EXPECT_EQ(plot.SaveImage(dir.filePath("plot.png")), "");
    EXPECT_FALSE(QImage(dir.filePath("plot.png")).isNull());
    EXPECT_EQ(plot.ExportCsv(dir.filePath("plot.csv")), "");
    QFile csv(dir.filePath("plot.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray table = csv.readAll();
    EXPECT_TRUE(table.startsWith("time,0x00.depth_m [m],0x20.speed_through_water [kn]\r\n"));
    // A bare stream's values take the time of their piece of 64 characters:
    // a row for each of the 282 pieces of 18 000 characters.
    const QList<QByteArray> rows = table.split('\n');
    EXPECT_EQ(table.count("\r\n"), 1 + 282);
    for (qsizetype row = 1; row + 1 < rows.size(); ++row) {
        EXPECT_FALSE(rows[row].contains(",,") || rows[row].endsWith(",\r"))
            << rows[row].toStdString();
    }
    EXPECT_NE(plot.ExportCsv(dir.filePath("no/such/folder/plot.csv")), "");
    EXPECT_NE(plot.SaveImage(dir.filePath("no/such/folder/plot.png")), "");

    // A file that cannot be read says so.
    plot.ShowRecording(dir.filePath("missing.rec").toStdString(), 0, [] { return 0.0; });
    plot.FinishReading();
    EXPECT_TRUE(plot.status->text().contains("cannot read")) << plot.status->text().toStdString();
}

}  // namespace
}  // namespace skerrow::testing
