// The window's recording of the open port to a timed recording file.
#include <QAction>
#include <QBoxLayout>
#include <QFileDialog>
#include <QListWidget>
#include <QTimer>

#include "app/bus_overview_window.h"
#include "app/log_view.h"
#include "app/main_window.h"
#include "app/recording_panel.h"

namespace skerrow {
namespace {

const std::string kCrLf = "\r\n";

std::string SizeText(std::uint64_t bytes) {
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace

// Must run before UpdateRecordAction or StartRecording, which use the action and the timer made
// here without checking them.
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
        // Qt has already flipped the check mark when triggered arrives. This sets it back to the
        // real state if the user cancelled or the file could not be opened.
        UpdateRecordAction();
    });
    txtSeaTalk->addContextAction(recordAction_);
    chooseRecordingFile_ = [this] {
        return QFileDialog::getSaveFileName(this, tr("Record to file"), QString(),
                                            tr("Skerrow recordings (*.rec);;All files (*)"))
            .toStdString();
    };
    recordingCheck_ = new QTimer(this);
    connect(recordingCheck_, &QTimer::timeout, this, [this] { CheckRecording(); });
}

void MainWindow::UpdateRecordAction() {
    // Stays enabled while a recording runs even if the port is closed, so that it can still be
    // stopped.
    recordAction_->setEnabled(MSComm1->IsOpen() || recording_);
    recordAction_->setChecked(recording_ != nullptr);
    recordAction_->setText(recording_ ? tr("Stop &recording") : tr("&Record to file\u2026"));
}

// Returns false without a message when a recording already runs or no port is open; a file that
// cannot be opened is reported in the log.
bool MainWindow::StartRecording(const std::string& path) {
    if (recording_ || !MSComm1->IsOpen()) return false;
    // The wall clock dates the recording as a whole, in microseconds since the epoch. The core
    // gets ReceiveTime instead, which is on the same time line as the received data.
    const auto startWall = std::chrono::system_clock::now();
    std::string error;
    recording_ = RecordingWriter::Open(
        path,
        {std::chrono::duration_cast<std::chrono::microseconds>(startWall.time_since_epoch())
             .count(),
         SelectedPortText(), MSComm1->DriverName()},
        error, IsReplaying() ? player_->Path() : std::string());
    if (!recording_) {
        AddText("Cannot record Skerrow " + SelectedPortText() + " : " + error, kCrLf);
        AddText("", kCrLf);
        UpdateRecordAction();
        return false;
    }
    core_.StartRecording(*recording_, ReceiveTime());
    AddText("Recording Skerrow " + SelectedPortText() + " to " + path + " " + dateTimeText_(),
            kCrLf);
    AddText("", kCrLf);
    // Once a second CheckRecording looks for a write failure, so a broken recording ends by itself
    // shortly after.
    recordingCheck_->start(1000);
    UpdateRecordAction();
    return true;
}

void MainWindow::StopRecording() {
    if (!recording_) return;
    recordingCheck_->stop();
    // The core holds a reference to the writer, so it must let go before the writer is stopped and
    // destroyed. Path and size are read before the reset for the same reason: afterwards there is
    // no writer to ask.
    core_.StopRecording();
    const auto failure = recording_->Stop();
    const std::string path = recording_->Path();
    const std::uint64_t size = recording_->FileBytes();
    recording_.reset();
    if (failure) {
        AddText("Recording stopped " + path + " " + dateTimeText_() + " : " + *failure +
                    "; the file holds the recording up to here (" + SizeText(size) + ")",
                kCrLf);
    } else {
        AddText("Stopped recording " + path + " " + dateTimeText_() + " : " + SizeText(size),
                kCrLf);
    }
    AddText("", kCrLf);
    UpdateRecordAction();
}

// Polls for the failure; StopRecording then fetches the reason from the writer's Stop and logs it.
void MainWindow::CheckRecording() {
    if (recording_ && recording_->Failure()) StopRecording();
}

std::string MainWindow::RecordingStatus() const {
    if (!recording_) return MSComm1->IsOpen() ? "Not recording" : "Open a port to record it";
    return "Recording to " + recording_->Path() + ": " + SizeText(recording_->FileBytes());
}

void MainWindow::AddRecordingPanel(BusOverviewWindow& overview) {
    // Without a box layout the overview gets no panel. The panel shares recordAction_ with the
    // log's context menu, so both show the same state; adding it to the layout gives it its
    // parent.
    if (auto* box = qobject_cast<QBoxLayout*>(overview.layout())) {
        box->addWidget(new RecordingPanel(
            recordAction_, [this] { return RecordingStatus(); }, player_,
            [this] { return IsReplaying(); }));
    }
}

bool MainWindow::IsReplaying() const {
    // Rows count from 0 and ports from 1, so row 2 is port 3, and no selection (-1) becomes 0.
    const auto number = static_cast<std::int16_t>(lstCOM->currentRow() + 1);
    return player_ && MSComm1->IsOpen() && ports_->IsRecording(number);
}

BusTime MainWindow::ReceiveTime() const {
    // In a replay the time is the position reached in the recording, so that intervals come from
    // the recording and not from the moment its data are handed over.
    if (!IsReplaying()) return steadyClock_();
    return std::chrono::duration_cast<BusTime>(
        std::chrono::microseconds(static_cast<std::int64_t>(player_->PlayedMicros())));
}

bool MainWindow::ChooseRecordingToPlay() {
    if (!player_) return false;
    // The file dialog is only the default: a function set earlier is kept.
    if (!chooseReplayFile_) {
        chooseReplayFile_ = [this] {
            return QFileDialog::getOpenFileName(this, tr("Play a recording"), QString(),
                                                tr("Skerrow recordings (*.rec);;All files (*)"))
                .toStdString();
        };
    }
    const std::string path = chooseReplayFile_();
    // A cancelled dialog changes nothing; the player keeps what it had.
    if (path.empty()) return false;
    if (const auto problem = player_->Load(path)) {
        AddText("Cannot play " + *problem, kCrLf);
        AddText("", kCrLf);
        return false;
    }
    // Clears a pause left over from the recording played before, which would otherwise hold the
    // new one still.
    player_->SetPaused(false);
    return true;
}

}  // namespace skerrow
