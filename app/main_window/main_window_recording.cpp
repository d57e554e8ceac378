// The window's recording of the open port to a timed recording file.
#include <QAction>
#include <QBoxLayout>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QSettings>
#include <QTimer>

#include "app/log_view/log_view.h"
#include "app/main_window/main_window.h"
#include "app/overview/bus_overview_window.h"
#include "app/recording/recording_panel.h"
#include "monitor/recording_target.h"

namespace skerrow {
namespace {

// AddText puts its prefix before the text, so passing this starts a message on a new line; a
// further call with empty text then ends that line.
const std::string kCrLf = "\r\n";
const QString kPortKey = QStringLiteral("port");
const QString kFolderKey = QStringLiteral("recordingFolder");
constexpr int kMostStatusLineWaitMs = 1000;

std::string SizeText(std::uint64_t bytes) {
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// The window's words for a refused recording file; the file being played is
// "the recording", not a SOURCE as on skerrow-log's command line.
std::string RefusalMessage(const std::string& path, const RecordingTarget& refused) {
    switch (refused.refusal) {
        case RecordingTarget::Refusal::CannotWrite:
            return refused.error;
        case RecordingTarget::Refusal::IsTheSource:
            return path + " is the recording being played; recording would empty it";
        case RecordingTarget::Refusal::NotAFile:
        case RecordingTarget::Refusal::None:
            break;
    }
    return RefusalText(path, refused.refusal);
}

}  // namespace

// Needs txtSeaTalk to exist already, since the action is added to its context menu. The three
// timers are only created here: StartRecording starts the recording check, and Opened starts one
// of the other two.
void MainWindow::AddRecordingAccess() {
    recordAction_ = new QAction(tr("&Record to file\u2026"), this);
    recordAction_->setCheckable(true);
    recordAction_->setEnabled(false);
    connect(recordAction_, &QAction::triggered, this, [this] {
        if (recording_) {
            StopRecording();
        } else {
            const std::string path = chooseRecordingFile_();
            if (!path.empty()) StartRecording(path);
        }
        // Qt has already toggled the checkable action when triggered arrives, so a cancelled
        // dialog or a refused file would leave a wrong check mark without this.
        UpdateRecordAction();
    });
    txtSeaTalk->addContextAction(recordAction_);
    // Assigned unconditionally, so a chooser given through SetRecordingFileChooser lasts only if
    // it is set after this has run.
    chooseRecordingFile_ = [this] {
        return QFileDialog::getSaveFileName(this, tr("Record to file"), ProposedRecordingPath(),
                                            tr("Skerrow recordings (*.rec);;All files (*)"))
            .toStdString();
    };
    recordingCheck_ = new QTimer(this);
    connect(recordingCheck_, &QTimer::timeout, this, [this] { CheckRecording(); });
    replayCheck_ = new QTimer(this);
    connect(replayCheck_, &QTimer::timeout, this, [this] { CheckReplay(); });
    noDataCheck_ = new QTimer(this);
    noDataCheck_->setSingleShot(true);
    connect(noDataCheck_, &QTimer::timeout, this, [this] { CheckNoData(); });
}

void MainWindow::RememberIn(std::shared_ptr<QSettings> settings) {
    settings_ = std::move(settings);
    if (!settings_) return;
    recordingFolder_ = settings_->value(kFolderKey).toString();
    const QString port = settings_->value(kPortKey).toString();
    // An open port keeps its row, because IsReplaying works out the port number from the current
    // row.
    if (port.isEmpty() || MSComm1->IsOpen()) return;
    // A remembered device that is not in the list now finds nothing, and the selection stays as it
    // was.
    const auto found = lstCOM->findItems(port, Qt::MatchExactly);
    if (!found.isEmpty()) lstCOM->setCurrentItem(found.front());
}

QString MainWindow::ProposedRecordingPath() const {
    // A remembered folder that has since been removed falls back to the home folder, so the dialog
    // never proposes a path in a missing directory.
    const QDir folder(recordingFolder_.isEmpty() || !QDir(recordingFolder_).exists()
                          ? QDir::homePath()
                          : recordingFolder_);
    return folder.filePath(QStringLiteral("skerrow-%1.rec")
                               .arg(QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss")));
}

void MainWindow::RememberFolderOf(const std::string& path) {
    // Stored as an absolute path, so it means the same folder when a later run starts in another
    // working directory. It is kept in memory even without settings.
    recordingFolder_ = QFileInfo(QString::fromStdString(path)).absolutePath();
    if (settings_) settings_->setValue(kFolderKey, recordingFolder_);
}

void MainWindow::Opened() {
    if (settings_) settings_->setValue(kPortKey, QString::fromStdString(SelectedPortText()));
    if (IsReplaying()) {
        AddText("Playing " + player_->Path(), kCrLf);
        if (!player_->LooksLikeCapture()) {
            AddText(player_->Path() +
                        " does not look like a SeaTalk capture: no command byte is marked in "
                        "its first 64 KB. It plays as it is.",
                    kCrLf);
        }
        // An earlier replay may have left the flag true, which would silence the end line of this
        // one.
        replayEndSaid_ = false;
        replayCheck_->start(250);
        return;
    }
    // Starting the timer again restarts its wait, so a port closed and reopened quickly gets the
    // full time. One still pending when a replay opens does no harm, as CheckNoData returns during
    // a replay.
    noDataCheck_->start(noDataWaitMs_);
}

void MainWindow::CheckReplay() {
    if (!IsReplaying()) {
        replayCheck_->stop();
        return;
    }
    const bool atEnd = player_->AtEnd();
    if (atEnd && !replayEndSaid_) {
        AddStatusLine("End of the recording " + player_->Path() + " at " +
                      RecordingTimeText(player_->DurationMicros()).toStdString());
    }
    // Following atEnd rather than just being set makes the line appear once per arrival: false to
    // true writes it, staying true is silent, and moving back clears it for the next arrival.
    replayEndSaid_ = atEnd;
}

void MainWindow::CheckNoData() {
    if (!MSComm1->IsOpen() || IsReplaying() || core_.Statistics().BytesReceived() > 0) return;
    // The division drops fractions: 10000 ms reads as 10 s, 1500 ms as 1 s.
    AddText("No data from " + SelectedPortText() + " for " + std::to_string(noDataWaitMs_ / 1000) +
                " s. Likely causes: nothing connected to it, the wrong port, or an adapter "
                "that does not pass the bus's ninth bit (it must support space parity).",
            kCrLf);
    AddText("", kCrLf);
}

void MainWindow::UpdateRecordAction() {
    // Stays enabled while a recording exists even if the port is closed, so that it can still be
    // stopped.
    recordAction_->setEnabled(MSComm1->IsOpen() || recording_);
    // setChecked does not emit triggered, so updating the action cannot start or stop a recording.
    recordAction_->setChecked(recording_ != nullptr);
    recordAction_->setText(recording_ ? tr("Stop &recording") : tr("&Record to file\u2026"));
}

bool MainWindow::StartRecording(const std::string& path) {
    if (recording_ || !MSComm1->IsOpen()) return false;
    const auto startWall = std::chrono::system_clock::now();
    // Written on a thread of its own, so that a slow disk never holds up the
    // reading of the port.
    RecordingTarget refused;
    // During a replay the path being played goes along, so that recording onto that same file is
    // refused instead of emptying it.
    recording_ = RecordingWriter::Open(path, IsReplaying() ? player_->Path() : std::string(),
                                       RecordingWriter::Mode::Threaded, refused);
    if (!recording_) {
        AddStatusLine("Cannot record Skerrow " + SelectedPortText() + " : " +
                      RefusalMessage(path, refused));
        UpdateRecordAction();
        return false;
    }
    recording_->Begin(
        {std::chrono::duration_cast<std::chrono::microseconds>(startWall.time_since_epoch())
             .count(),
         SelectedPortText(), MSComm1->DriverName()});
    // The run holds the writer by reference from here until core_.StopRecording(). The time passed
    // is on the receive clock, which in a replay is a position in the played recording, unlike the
    // wall time given to Begin.
    core_.StartRecording(*recording_, ReceiveTime());
    RememberFolderOf(path);
    AddStatusLine("Recording Skerrow " + SelectedPortText() + " to " + path + " " +
                  dateTimeText_());
    recordingCheck_->start(1000);
    UpdateRecordAction();
    return true;
}

// A line of the window's own while the port is open waits for the log's line
// to end, so that it does not stand in the middle of a trace line; for a
// second at most, since a line may never end (a recording that stops in the
// middle of a datagram, a replay paused).
void MainWindow::AddStatusLine(const std::string& text) {
    heldStatusLines_.push_back(text);
    FlushStatusLines();
    // Still held means the log is in mid-line. Each such line starts its own timer, but the first
    // to fire writes all the held lines; later ones then find an empty list and write nothing.
    if (!heldStatusLines_.empty()) {
        QTimer::singleShot(kMostStatusLineWaitMs, this, [this] { FlushStatusLines(true); });
    }
}

void MainWindow::FlushStatusLines(bool evenMidLine) {
    const LogBuffer& log = txtSeaTalk->buffer();
    // An empty log counts as being at a line end.
    const bool atLineEnd = log.size() == 0 || log.byteAt(log.size() - 1) == '\n';
    if (MSComm1->IsOpen() && !atLineEnd && !evenMidLine) return;
    for (const std::string& line : heldStatusLines_) {
        AddText(line, kCrLf);
        AddText("", kCrLf);
    }
    heldStatusLines_.clear();
}

void MainWindow::StopRecording() {
    // Closed: nothing more comes to end a line.
    if (!heldStatusLines_.empty()) FlushStatusLines();
    if (!recording_) return;
    recordingCheck_->stop();
    // The run must let go of the writer before reset() below destroys it.
    core_.StopRecording();
    const auto failure = recording_->Stop();
    // Path, size and lost state are copied out after Stop() and before the writer is destroyed,
    // because the messages below need them.
    const std::string path = recording_->Path();
    const std::uint64_t size = recording_->FileBytes();
    const bool lost = recording_->Lost();
    recording_.reset();
    // Tested before the plain failure, whose message says that the file still holds the recording.
    if (lost) {
        AddStatusLine("Recording lost " + path + " " + dateTimeText_() + " : " + *failure);
    } else if (failure) {
        AddStatusLine("Recording stopped " + path + " " + dateTimeText_() + " : " + *failure +
                      "; the file holds the recording up to here (" + SizeText(size) + ")");
    } else {
        AddStatusLine("Stopped recording " + path + " " + dateTimeText_() + " : " + SizeText(size));
    }
    UpdateRecordAction();
}

// Each second: a failed write, or the file deleted (its folder removed),
// ends the recording with its line in the log at once, not at the next stop.
void MainWindow::CheckRecording() {
    if (!recording_) return;
    // What this finds is read through Failure() on the next line. StopRecording then also stops
    // the timer that calls this method.
    recording_->CheckStillThere();
    if (recording_->Failure()) StopRecording();
}

std::string MainWindow::RecordingStatus() const {
    if (!recording_) return MSComm1->IsOpen() ? "Not recording" : "Open a port to record it";
    return "Recording to " + recording_->Path() + ": " + SizeText(recording_->FileBytes());
}

void MainWindow::AddRecordingPanel(BusOverviewWindow& overview) {
    // An overview whose layout is not a box layout gets no panel. Otherwise adding it to the
    // layout makes the overview its parent, which deletes it and thereby ends the connection
    // below.
    if (auto* box = qobject_cast<QBoxLayout*>(overview.layout())) {
        auto* panel = new RecordingPanel(
            recordAction_, [this] { return RecordingStatus(); }, player_,
            [this] { return IsReplaying(); });
        box->addWidget(panel);
        connect(panel, &RecordingPanel::seeked, this, [this](std::uint64_t micros) {
            const QString file = QFileInfo(QString::fromStdString(player_->Path())).fileName();
            RestartStatistics(std::chrono::microseconds(micros), ReplaySourceText(file, micros));
            // A jump from the end straight to the end again may never be seen as leaving it by the
            // 250 ms check, so the flag is cleared here and the end is announced again.
            replayEndSaid_ = false;
            AddStatusLine("Jumped to " + RecordingTimeText(micros).toStdString());
        });
    }
}

bool MainWindow::IsReplaying() const {
    // Rows count from 0 and ports from 1: row 0 is port 1, and no selection (-1) gives 0.
    const auto number = static_cast<std::int16_t>(lstCOM->currentRow() + 1);
    // Testing player_ first lets callers use it without a check of their own once this returns
    // true.
    return player_ && MSComm1->IsOpen() && ports_->IsRecording(number);
}

BusTime MainWindow::ReceiveTime() const {
    if (!IsReplaying()) return steadyClock_();
    return std::chrono::duration_cast<BusTime>(
        std::chrono::microseconds(static_cast<std::int64_t>(player_->PlayedMicros())));
}

bool MainWindow::ChooseRecordingToPlay() {
    if (!player_) return false;
    // Filled in only at first use, so a chooser set at any time before or after takes precedence.
    if (!chooseReplayFile_) {
        chooseReplayFile_ = [this] {
            return QFileDialog::getOpenFileName(
                       this, tr("Play a recording"),
                       recordingFolder_.isEmpty() ? QDir::homePath() : recordingFolder_,
                       tr("Skerrow recordings (*.rec);;All files (*)"))
                .toStdString();
        };
    }
    const std::string path = chooseReplayFile_();
    if (path.empty()) return false;
    // Said as a port that cannot be opened is.
    if (const auto problem = player_->Load(path)) {
        boxes_.Show("Cannot play " + *problem, "error opening port ");
        return false;
    }
    // Reached only after a successful load, so a file that cannot be played does not change the
    // remembered folder.
    RememberFolderOf(path);
    // A pause left over from an earlier replay would otherwise hold the new one at its start.
    player_->SetPaused(false);
    return true;
}

}  // namespace skerrow
