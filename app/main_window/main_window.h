#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/log_view/spill_file.h"
#include "app/plot/plot_feed.h"
#include "app/sharing/network_share.h"
#include "app/sharing/web_share.h"
#include "monitor/monitor_core.h"
#include "monitor/recording_writer.h"
#include "serial/message_boxes.h"
#include "serial/open_port.h"
#include "serial/port_table.h"
#include "serial/recording_line.h"
#include "serial/serial_port.h"

class QFileSystemWatcher;
class QGroupBox;
class QRadioButton;
class QListWidget;
class QPushButton;
class QCheckBox;
class QAction;
class QTimer;
class QSettings;

namespace skerrow {

class BusOverviewWindow;
class LogView;
class PlotWindow;

// The monitor's one window: input mode, port list, Open/Close, display options
// and the log. It owns the serial port and the run (MonitorCore): the port's
// chunks go to the run, whose text the log shows; the display options are
// pushed to the run when they change.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    using DateTimeSource = std::function<std::string()>;
    using PortScanner = std::function<std::vector<PortEntry>()>;

    // `boxes` must outlive the window.
    MainWindow(std::unique_ptr<SerialPort> port, MessageBoxes& boxes, TextLocale locale,
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up: COM1, simulation mode, placement on a screen of the given size
    // in twips, and the prompt in place of the log.
    void Load(int screenWidthTwips, int screenHeightTwips);
    // The same on the screen the window is on.
    void Load();

    // Appends the prefix, then the text, and puts the caret at the end (a
    // selection the user made stays; the view follows the end only while it
    // is there, see LogView).
    void AddText(const std::string& text, const std::string& prefix);

    // The log keeps its older text in the opened file from now on; when there
    // is none, the log says why.
    void UseLogFile(SpillFileOpening opening);

    // Status lines take their date and time from here (the locale's short date
    // and long time by default).
    void SetDateTimeSource(DateTimeSource source) { dateTimeText_ = std::move(source); }

    // Offers, after COM1 to COM3, the serial devices `scan` finds, kept in
    // `ports` (which the control also opens by); the list is scanned again
    // while the port is closed whenever one of `watchedDirs` changes.
    void SetPortScanner(std::shared_ptr<PortTable> ports, PortScanner scan,
                        std::vector<std::string> watchedDirs = {});
    // Scans for devices now; does nothing while the port is open.
    void RescanPorts();

    // Controls, named as in the window's design.
    QGroupBox* Frame1 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QListWidget* lstCOM = nullptr;
    QPushButton* Command1 = nullptr;
    QCheckBox* chkInp = nullptr;
    QCheckBox* chkMsg = nullptr;
    QCheckBox* chkData = nullptr;
    LogView* txtSeaTalk = nullptr;

    // Window state for the run.
    std::int16_t SeaTalkInputMode = 0;
    std::int16_t SavedDatagramOption = 0;

    // The receive pipeline, created once and never reset.
    const ReceivePipeline& Receive() const { return core_.Pipeline(); }
    const SerialPort& Port() const { return *MSComm1; }

    // The bus overview window, opened (or raised) on the statistics of this
    // window's pipeline; by Ctrl+B, the log's context menu and busOverviewButton.
    BusOverviewWindow* OpenBusOverview();
    // Selects and shows the last datagram line of a command byte in the log;
    // false when the log holds none.
    bool ShowLastLineOf(std::uint8_t command);
    // Where the statistics take their time from (the steady clock by default).
    void SetSteadyClock(std::function<BusTime()> clock) { steadyClock_ = std::move(clock); }
    QPushButton* busOverviewButton = nullptr;
    // The plot window, opened (or raised) with a field of the overview's
    // context menu; it plots the open port live, or the whole recording
    // being played.
    PlotWindow* OpenPlot();
    PlotWindow* Plot() const { return plot_; }
    // The run shared on the network, controlled from the bus overview window.
    const NetworkShare& Share() const { return share_; }
    // The run as the read-only web page, controlled from the same panel.
    const WebShare& Web() const { return web_; }

    // Recording the open port to a timed recording file: started and stopped
    // by recordAction_ (the log's context menu and the overview window), which
    // asks for the file here; stopped when the port closes.
    bool StartRecording(const std::string& path);
    void StopRecording();
    bool IsRecording() const { return recording_ != nullptr; }
    void SetRecordingFileChooser(std::function<std::string()> choose) {
        chooseRecordingFile_ = std::move(choose);
    }
    QAction* recordAction_ = nullptr;

    // The line the port list's "Recording…" entry plays, and how the file to
    // play is chosen when that entry is opened. While it plays, the statistics
    // take their time from the recording.
    void SetRecordingPlayer(std::shared_ptr<RecordingLine> player) { player_ = std::move(player); }
    void SetReplayFileChooser(std::function<std::string()> choose) {
        chooseReplayFile_ = std::move(choose);
    }
    bool IsReplaying() const;

    // Remembers the last port opened and the folder of the last recording
    // made or played, between runs, and picks that port now. Without it
    // (tests) nothing is remembered.
    void RememberIn(std::shared_ptr<QSettings> settings);
    // Where the Record dialog proposes to record: the folder of the last
    // recording (else home), skerrow-YYYYMMDD-HHMMSS.rec.
    QString ProposedRecordingPath() const;
    // A port opened that gives no data this long is said in the log, once.
    static constexpr int kNoDataWaitMs = 10'000;
    void SetNoDataWaitMs(int ms) { noDataWaitMs_ = ms; }
    // Asked before port n opens (a GPIO pin's line, an edge file): false
    // when the user cancelled, and the port stays closed.
    void SetSourceQuestion(std::function<bool(std::int16_t portNumber)> ask) {
        askSource_ = std::move(ask);
    }

    // Event handlers.
    void Option1_Click();
    void Option2_Click();
    void chkMsg_Click();
    void Command1_Click();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::string OpenSourceHealth() const;
    void MSComm1_OnComm(std::span<const std::uint8_t> chunk);
    // The check boxes' values, to the run.
    void PushLogOptions();
    void MSComm1_OnDeviceLost(const std::string& reason);
    void BuildControls();
    void PlaceLogBox();
    void PlaceBusOverviewButton();
    void AddBusOverviewAccess();
    void AddRecordingAccess();
    void AddRecordingPanel(BusOverviewWindow& overview);
    void UpdateRecordAction();
    void CheckRecording();
    std::string RecordingStatus() const;
    // Asks for the recording to play; false when none is to be played.
    bool ChooseRecordingToPlay();
    // After a port opened: says what a replay plays, remembers the port and
    // watches for a port that gives no data.
    void Opened();
    void CheckReplay();
    void CheckNoData();
    void RememberFolderOf(const std::string& path);
    void AddStatusLine(const std::string& text);
    void FlushStatusLines(bool evenMidLine = false);
    // The time of what is being received: the recording's during a replay.
    BusTime ReceiveTime() const;
    std::string SelectedPortText() const;
    void ShowPortEntries();
    void WatchDeviceDirectories();
    // Says once in the log when its file failed.
    void ReportLogFileFailures();
    QString PortToolTip(const PortEntry& entry) const;
    void SetMinimumClientSize();
    void KeepPlacementUntilFrameKnown(const QRect& outer);
    void FitFrameToPlacement();

    // The overview's statistics start afresh with each port opened, recording
    // played and seek, and stand still while nothing is listened to.
    void RestartStatistics(BusTime start, const QString& source);
    void FreezeStatistics(BusTime at);
    // The plot follows what is opened: the port live, or a recording whole.
    void PlotSourceOpened();

    // The plot's sink in the run: before the run, which holds it.
    PlotFeed plotFeed_;
    std::unique_ptr<SerialPort> MSComm1;
    PortConfigState portConfig_;
    // The run: the pipeline, the log's text, statistics, last lines, sharing.
    MonitorCore core_;
    // The input mode the run has; SeaTalkInputMode is public state.
    std::int16_t coreMode_ = kModeSimulation;
    std::uint64_t lastLinesClearCount_ = 0;
    NetworkShare share_{core_.Lines()};
    // Fed the log text after each chunk; reads the statistics four times a
    // second while it serves.
    WebShare web_{core_.Statistics(), [this] { return ReceiveTime(); }};
    std::function<BusTime()> steadyClock_;
    BusOverviewWindow* overview_ = nullptr;
    PlotWindow* plot_ = nullptr;
    QString overviewSource_;
    MessageBoxes& boxes_;
    DateTimeSource dateTimeText_;
    std::shared_ptr<PortTable> ports_;
    PortScanner scanPorts_;
    std::vector<std::string> watchedDirs_;
    QFileSystemWatcher* deviceWatcher_ = nullptr;
    std::unique_ptr<RecordingWriter> recording_;
    QTimer* recordingCheck_ = nullptr;
    std::function<std::string()> chooseRecordingFile_;
    std::shared_ptr<RecordingLine> player_;
    std::function<std::string()> chooseReplayFile_;
    std::shared_ptr<QSettings> settings_;
    std::vector<std::string> heldStatusLines_;
    QString recordingFolder_;
    QTimer* replayCheck_ = nullptr;
    bool replayEndSaid_ = false;
    QTimer* noDataCheck_ = nullptr;
    int noDataWaitMs_ = kNoDataWaitMs;
    std::function<bool(std::int16_t)> askSource_;
    bool logWriteFailureShown_ = false;
    bool logReadFailureShown_ = false;
    // The start-up placement (outer, in pixels) until the frame is known, and
    // the client size set for it.
    std::optional<QRect> pendingOuter_;
    QSize placedClient_;
};

// The locale's short date and long time, separated by a blank.
std::string LocalDateTimeText();

}  // namespace skerrow
