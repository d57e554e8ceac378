#include "app/main_window/main_window.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFont>
#include <QGroupBox>
#include <QLayout>
#include <QListWidget>
#include <QLocale>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "app/log_view/log_view.h"
#include "app/main_window/check_value.h"
#include "app/main_window/twips.h"
#include "app/overview/bus_overview_window.h"
#include "app/plot/plot_window.h"
#include "app/sharing/share_panel.h"
#include "serial/adapter_notes.h"

namespace skerrow {
namespace {

const std::string kCrLf = "\r\n";
// Space a list row keeps on each side of its text, and the width of the
// port list's vertical scroll bar, in pixels.
constexpr int kItemTextMargin = 1;
constexpr int kSlimScrollBarWidth = 9;

class SlimListStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        if (metric == PM_ScrollBarExtent) return kSlimScrollBarWidth;
        // The style puts this plus one pixel beside an item's text.
        if (metric == PM_FocusFrameHMargin) return kItemTextMargin - 1;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QFont ControlFont() {
    QFont font;
    font.setFamilies({"MS Sans Serif", "DejaVu Sans", "Liberation Sans"});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(9.75);
    font.setBold(true);
    return font;
}

// The window's run: reads as they come, the log with CR LF, the statistics
// for the overview, the last lines it takes the reader to, sharing, and the
// plot's feed.
MonitorSetup WindowRun(PlotFeed& plot) {
    MonitorSetup setup;
    setup.grouping = EventGrouping::PerRead;
    setup.lastLines = true;
    setup.extraSink = &plot;
    return setup;
}

std::string LogFileWriteNotice(int error) {
    const bool full = error == ENOSPC || error == EDQUOT;
    return std::string(full ? "Log file full" : "Log file not writable") +
           ": newer text stays in memory from here on (" + std::strerror(error) + ")";
}

// The "Bus…" button's leftmost place: right of the check boxes below the first.
int BusButtonLeftmost(const QWidget& chkMsg, const QWidget& chkData) {
    return std::max(chkMsg.geometry().right(), chkData.geometry().right()) + 8;
}

// Pixels the "Bus…" button keeps from the window's right edge at the least.
constexpr int kBusButtonEdge = 2;

// A push button just wide enough for its text (styles make buttons at least
// 80 pixels wide).
int CompactButtonWidth(const QPushButton& button) {
    const QStyle* style = button.style();
    return button.fontMetrics().horizontalAdvance(button.text()) +
           2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, &button) +
                style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &button));
}

}  // namespace

std::string LocalDateTimeText() {
    const QLocale locale = QLocale::system();
    const QDateTime now = QDateTime::currentDateTime();
    return (locale.toString(now.date(), QLocale::ShortFormat) + " " +
            locale.toString(now.time(), QLocale::LongFormat))
        .toStdString();
}

MainWindow::MainWindow(std::unique_ptr<SerialPort> port, MessageBoxes& boxes, TextLocale locale,
                       QWidget* parent)
    : QWidget(parent),
      MSComm1(std::move(port)),
      core_(WindowRun(plotFeed_), std::move(locale)),
      steadyClock_([] {
          return std::chrono::duration_cast<BusTime>(
              std::chrono::steady_clock::now().time_since_epoch());
      }),
      boxes_(boxes),
      dateTimeText_(LocalDateTimeText),
      ports_(std::make_shared<PortTable>()) {
    BuildControls();
    AddBusOverviewAccess();
    AddRecordingAccess();
    MSComm1->SetOnData([this](std::span<const std::uint8_t> chunk) { MSComm1_OnComm(chunk); });
    MSComm1->SetOnDeviceLost([this](const std::string& reason) { MSComm1_OnDeviceLost(reason); });
    web_.SetSourceFigures([this] { return OpenSourceHealth(); });
}

// What the open source says of itself (the wire, a converter), shown beside
// the bus's health.
std::string MainWindow::OpenSourceHealth() const {
    return MSComm1->IsOpen() ? MSComm1->SourceHealth() : std::string();
}

MainWindow::~MainWindow() {
    // The port may still report while it releases the device.
    MSComm1->SetOnData(nullptr);
    MSComm1->SetOnDeviceLost(nullptr);
    MSComm1->Close();
}

void MainWindow::BuildControls() {
    setWindowTitle("Skerrow");
    setFont(ControlFont());
    const TwipsScale scale = TwipsScale::Of(*this);
    // Designed client area; start-up replaces it.
    resize(scale.ToPixelsX(10980), scale.ToPixelsY(4545));

    Frame1 = new QGroupBox("Try SeaTalk Input Modes", this);
    Frame1->setGeometry(scale.ToPixels(240, 120, 4335, 1215));
    Option1 = new QRadioButton("Instrument Bus", Frame1);
    Option1->setGeometry(scale.ToPixels(120, 240, 2415, 375));
    Option2 = new QRadioButton("Simulation f.e. using Brellix", Frame1);
    Option2->setGeometry(scale.ToPixels(120, 600, 4095, 255));
    Option2->setChecked(true);
    // Which mode suits a real adapter: a Linux port hands bytes over one by
    // one or a few at a time, where the bus mode's rules find no datagram.
    Option1->setToolTip(
        "Also starts a datagram at every data byte with an odd number of one bits.\n"
        "Finds datagrams only when whole datagrams arrive in one read;\n"
        "on a serial adapter (bytes one by one) it finds none.");
    Option2->setToolTip(
        "Frames every datagram from the command bit (the parity error).\n"
        "The mode for a real bus through a serial adapter.");

    lstCOM = new QListWidget(this);
    lstCOM->setGeometry(scale.ToPixels(4800, 120, 855, 780));
    // Three rows fit without a horizontal bar; a longer name is elided and
    // its tooltip shows it whole.
    lstCOM->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstCOM->setTextElideMode(Qt::ElideRight);
    // A slimmer vertical bar and row margins leave the designed width to the
    // names ("COM1", "SIM").
    auto* slim = new SlimListStyle;
    slim->setParent(lstCOM);
    lstCOM->setStyle(slim);
    lstCOM->verticalScrollBar()->setStyle(slim);
    ShowPortEntries();

    Command1 = new QPushButton("Open", this);
    Command1->setGeometry(scale.ToPixels(4800, 960, 855, 375));

    chkInp = new TwoStateClickCheckBox("Show all input in Hex", this);
    chkInp->setGeometry(scale.ToPixels(6000, 240, 4335, 255));
    chkMsg = new TwoStateClickCheckBox("Show decoded info", this);
    chkMsg->setGeometry(scale.ToPixels(6000, 600, 3375, 255));
    chkData = new TwoStateClickCheckBox("Show recognised datagrams", this);
    chkData->setGeometry(scale.ToPixels(6000, 960, 3495, 255));
    for (QCheckBox* box : {chkInp, chkMsg, chkData}) SetCheckValue(*box, kChecked);

    txtSeaTalk = new LogView(this);
    txtSeaTalk->setFont(LogFont());
    txtSeaTalk->setGeometry(scale.ToPixels(120, 1440, 10695, 3015));
    txtSeaTalk->setText("Text1");

    // Tab order: log, port list (the frame takes no focus), options, button, boxes.
    setTabOrder(txtSeaTalk, lstCOM);
    setTabOrder(lstCOM, Option1);
    setTabOrder(Option1, Option2);
    setTabOrder(Option2, Command1);
    setTabOrder(Command1, chkInp);
    setTabOrder(chkInp, chkData);
    setTabOrder(chkData, chkMsg);
    SetMinimumClientSize();

    connect(Option1, &QRadioButton::clicked, this, [this] { Option1_Click(); });
    connect(Option2, &QRadioButton::clicked, this, [this] { Option2_Click(); });
    connect(chkMsg, &QCheckBox::clicked, this, [this] { chkMsg_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    // The run gets the display options when they change, however they change.
    for (QCheckBox* box : {chkInp, chkMsg, chkData}) {
        connect(box, &QCheckBox::stateChanged, this, [this] { PushLogOptions(); });
    }
    PushLogOptions();
}

void MainWindow::PushLogOptions() {
    core_.SetLogOptions({CheckValue(*chkInp), CheckValue(*chkMsg), CheckValue(*chkData)});
}

void MainWindow::Load() {
    const TwipsScale scale = TwipsScale::Of(*this);
    const QSize screenPixels = screen()->geometry().size();
    Load(scale.ToTwipsX(screenPixels.width()), scale.ToTwipsY(screenPixels.height()));
}

void MainWindow::Load(int screenWidthTwips, int screenHeightTwips) {
    lstCOM->setCurrentRow(0);
    Option2_Click();

    const TwipsScale scale = TwipsScale::Of(*this);
    const WindowPlacement placement = StartUpPlacement(screenWidthTwips, screenHeightTwips);
    // Width and height are the outer size: take off what the frame adds.
    const QSize frameExtra = frameGeometry().size() - size();
    resize(scale.ToPixelsX(placement.width) - frameExtra.width(), height());
    resize(width(), scale.ToPixelsY(placement.height) - frameExtra.height());
    move(x(), scale.ToPixelsY(placement.top));
    move(scale.ToPixelsX(placement.left), y());
    KeepPlacementUntilFrameKnown(
        QRect(scale.ToPixelsX(placement.left), scale.ToPixelsY(placement.top),
              scale.ToPixelsX(placement.width), scale.ToPixelsY(placement.height)));
    // A hidden window gets its resize event only when shown; the log box
    // follows the new size now.
    PlaceLogBox();

    txtSeaTalk->setText("Select SeaTalk Mode and Com Port, then click Open button");
    // The log comes first in the tab order and has the focus once shown.
    txtSeaTalk->setFocus(Qt::OtherFocusReason);
}

void MainWindow::SetMinimumClientSize() {
    // The controls reach 10335 twips to the right (chkInp) and the log box
    // starts at 1440; below this every control stays whole and the log box
    // keeps a few lines.
    const TwipsScale scale = TwipsScale::Of(*this);
    int width = scale.ToPixelsX(10455);
    // The "Bus…" button right of the check boxes stays whole too.
    if (busOverviewButton) {
        width = std::max(width, BusButtonLeftmost(*chkMsg, *chkData) +
                                    CompactButtonWidth(*busOverviewButton) + kBusButtonEdge);
    }
    setMinimumSize(width, scale.ToPixelsY(3600));
}

void MainWindow::KeepPlacementUntilFrameKnown(const QRect& outer) {
    // Before the window manager has framed the window its frame is unknown,
    // so the size set above is the client's. Once the frame is known the
    // client shrinks by it, so that the outer size is the placement's; the
    // log box follows the placement's outer size meanwhile, so it has its
    // final size from the first show. A window never framed (no window
    // manager) keeps the placement as its client size.
    pendingOuter_ = outer;
    placedClient_ = size();
}

void MainWindow::FitFrameToPlacement() {
    if (!pendingOuter_ || !isVisible()) return;
    const QSize frameExtra = frameGeometry().size() - size();
    if (frameExtra == QSize(0, 0)) return;
    const QRect outer = *pendingOuter_;
    pendingOuter_.reset();
    resize(outer.width() - frameExtra.width(), outer.height() - frameExtra.height());
    move(outer.topLeft());
}

void MainWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FitFrameToPlacement();
    if (!pendingOuter_) return;
    // A window manager frames a new window at once; after a while without a
    // frame there is none to wait for.
    QTimer::singleShot(2000, this, [this] {
        pendingOuter_.reset();
        PlaceLogBox();
    });
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    FitFrameToPlacement();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Resized by someone else (the user) before a frame came: that size holds.
    if (pendingOuter_ && size() != placedClient_) pendingOuter_.reset();
    FitFrameToPlacement();
    PlaceLogBox();
    PlaceBusOverviewButton();
}

void MainWindow::PlaceLogBox() {
    if (!txtSeaTalk) return;
    const TwipsScale scale = TwipsScale::Of(*this);
    const QSize outer = pendingOuter_ ? pendingOuter_->size() : frameGeometry().size();
    const QSize logTwips =
        LogBoxSizeTwips(scale.ToTwipsX(outer.width()), scale.ToTwipsY(outer.height()));
    txtSeaTalk->setGeometry(scale.ToPixelsX(120), scale.ToPixelsY(1440),
                            scale.ToPixelsX(logTwips.width()), scale.ToPixelsY(logTwips.height()));
}

void MainWindow::AddText(const std::string& text, const std::string& prefix) {
    txtSeaTalk->appendText(prefix + text);
    ReportLogFileFailures();
    txtSeaTalk->moveCaretToEnd();
}

void MainWindow::UseLogFile(SpillFileOpening opening) {
    if (opening.file) {
        txtSeaTalk->setSpillStore(std::move(opening.file));
    } else {
        AddText("No log file: all of the log stays in memory (" + opening.problem + ")", kCrLf);
    }
}

void MainWindow::ReportLogFileFailures() {
    const LogBuffer& log = txtSeaTalk->buffer();
    if (!logWriteFailureShown_ && log.spillWriteError() != 0) {
        logWriteFailureShown_ = true;
        txtSeaTalk->appendText(kCrLf + LogFileWriteNotice(log.spillWriteError()) + kCrLf);
    }
    if (!logReadFailureShown_ && log.spillReadError() != 0) {
        logReadFailureShown_ = true;
        txtSeaTalk->appendText(kCrLf + "Log file unreadable: some older text cannot be shown (" +
                               std::strerror(log.spillReadError()) + ")" + kCrLf);
    }
}

void MainWindow::Option1_Click() {
    SeaTalkInputMode = kModeInstrumentBus;
    AddText("SeaTalk Input on Boat: Parity bit is start of new datagram", kCrLf);
    AddText("P: parity detected and even bits --> start datagram", kCrLf);
    AddText("Q: parity detected and odd bits  --> start datagram", kCrLf);
    AddText("r: no parity dtcd and even bits  --> normal character", kCrLf);
    AddText("", kCrLf);
}

void MainWindow::Option2_Click() {
    SeaTalkInputMode = kModeSimulation;
    AddText("SeaTalk Input in Computer Simulation: Regular Parity Check", kCrLf);
    AddText("", kCrLf);
}

void MainWindow::chkMsg_Click() {
    if (CheckValue(*chkMsg) != kCleared) {
        SetCheckValue(*chkData, SavedDatagramOption);
    } else {
        SavedDatagramOption = CheckValue(*chkData);
        SetCheckValue(*chkData, kGrayed);
    }
}

std::string MainWindow::SelectedPortText() const {
    const QListWidgetItem* item = lstCOM->currentItem();
    return item ? item->text().toStdString() : std::string();
}

void MainWindow::SetPortScanner(std::shared_ptr<PortTable> ports, PortScanner scan,
                                std::vector<std::string> watchedDirs) {
    ports_ = std::move(ports);
    scanPorts_ = std::move(scan);
    watchedDirs_ = std::move(watchedDirs);
    if (!watchedDirs_.empty() && !deviceWatcher_) {
        deviceWatcher_ = new QFileSystemWatcher(this);
        connect(deviceWatcher_, &QFileSystemWatcher::directoryChanged, this,
                [this] { RescanPorts(); });
    }
    ShowPortEntries();
    RescanPorts();
}

void MainWindow::RescanPorts() {
    WatchDeviceDirectories();
    // The port numbers must not move under an open port.
    if (!scanPorts_ || MSComm1->IsOpen()) return;
    if (ports_->SetPresentDevices(scanPorts_())) ShowPortEntries();
}

void MainWindow::WatchDeviceDirectories() {
    if (!deviceWatcher_) return;
    // A directory such as /dev/serial/by-id appears with the first adapter.
    const QStringList watched = deviceWatcher_->directories();
    for (const std::string& dir : watchedDirs_) {
        const QString path = QString::fromStdString(dir);
        if (!watched.contains(path) && QDir(path).exists()) deviceWatcher_->addPath(path);
    }
}

void MainWindow::ShowPortEntries() {
    const std::string selected = SelectedPortText();
    const auto& entries = ports_->Entries();
    while (lstCOM->count() > static_cast<int>(entries.size()))
        delete lstCOM->takeItem(lstCOM->count() - 1);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const int row = static_cast<int>(i);
        if (row >= lstCOM->count()) lstCOM->addItem(QString());
        QListWidgetItem* item = lstCOM->item(row);
        item->setText(QString::fromStdString(entries[i].name));
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        lstCOM->item(static_cast<int>(i))->setToolTip(PortToolTip(entries[i]));
    }
    if (selected.empty()) return;
    // Keep the chosen entry; when its device went away, fall back to COM1.
    const auto number = ports_->NumberOf(selected);
    lstCOM->setCurrentRow(number ? *number - 1 : 0);
}

QString MainWindow::PortToolTip(const PortEntry& entry) const {
    const QString name = QString::fromStdString(entry.name);
    const QString description = QString::fromStdString(entry.description);
    // Room for the name, beside the vertical scroll bar when the rows need one.
    const int inner = lstCOM->height() - 2 * lstCOM->frameWidth();
    const int rowHeight = std::max(1, lstCOM->sizeHintForRow(0));
    const bool scrollBar = lstCOM->count() * rowHeight > inner;
    const int room = lstCOM->width() - 2 * lstCOM->frameWidth() - 2 * kItemTextMargin -
                     (scrollBar ? lstCOM->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0);
    if (QFontMetrics(lstCOM->font()).horizontalAdvance(name) <= room) return description;
    return description.isEmpty() ? name : name + "\n" + description;
}

void MainWindow::Command1_Click() {
    if (MSComm1->IsOpen()) {
        FreezeStatistics(ReceiveTime());
        MSComm1->Close();
        StopRecording();
        AddText("Closed Skerrow " + SelectedPortText() + " " + dateTimeText_(), kCrLf);
        AddText("", kCrLf);
        Command1->setText("Open");
    } else {
        const auto portNumber = static_cast<std::int16_t>(lstCOM->currentRow() + 1);
        if (ports_->IsRecording(portNumber) && !ChooseRecordingToPlay()) return;
        if (askSource_ && !askSource_(portNumber)) return;
        const LineKind kind =
            ports_->IsSerialPort(portNumber) ? LineKind::kSerialPort : LineKind::kBuiltIn;
        if (OpenSeaTalkPort(portNumber, PortLabel(*ports_, portNumber), *MSComm1, portConfig_,
                            boxes_, kind)) {
            // The input was flushed: no mark from before can still be unfinished.
            core_.ForgetUnfinishedMark();
            // A replay's status line names the file it plays.
            const QString file = IsReplaying()
                                     ? QFileInfo(QString::fromStdString(player_->Path())).fileName()
                                     : QString();
            PlotSourceOpened();
            // The web page counts its time from here, not from the
            // computer's start (a port's steady clock).
            web_.SetOrigin(ReceiveTime());
            RestartStatistics(ReceiveTime(),
                              file.isEmpty()
                                  ? LiveSourceText(QString::fromStdString(SelectedPortText()),
                                                   QTime::currentTime())
                                  : ReplaySourceText(file, 0));
            AddText("Opened Skerrow " + SelectedPortText() +
                        (file.isEmpty() ? "" : " " + file.toStdString()) + " " + dateTimeText_(),
                    kCrLf);
            Opened();
            const std::string note = AdapterParityNote(MSComm1->DriverName());
            if (!note.empty()) AddText(note, kCrLf);
            AddText("", kCrLf);
            Command1->setText("Close");
        }
    }
    lstCOM->setEnabled(!MSComm1->IsOpen());
    UpdateRecordAction();
    RescanPorts();
}

void MainWindow::MSComm1_OnDeviceLost(const std::string& reason) {
    FreezeStatistics(ReceiveTime());
    AddText("Lost Skerrow " + SelectedPortText() + " " + dateTimeText_() + " : " + reason, kCrLf);
    AddText("", kCrLf);
    StopRecording();
    Command1->setText("Open");
    lstCOM->setEnabled(!MSComm1->IsOpen());
    UpdateRecordAction();
    RescanPorts();
}

void MainWindow::MSComm1_OnComm(std::span<const std::uint8_t> chunk) {
    if (SeaTalkInputMode != coreMode_) {
        coreMode_ = SeaTalkInputMode;
        core_.SetMode(coreMode_);
    }
    const auto wall = std::chrono::system_clock::now();
    plotFeed_.SetTime(std::chrono::duration<double>(wall.time_since_epoch()).count());
    // The window's writer never fails at once: a failure is seen here after.
    core_.ChunkRead({chunk, ReceiveTime(), wall, {}});
    CheckRecording();
    std::string& text = core_.Text();
    if (text.empty()) return;
    if (txtSeaTalk->clearCount() != lastLinesClearCount_) {
        lastLinesClearCount_ = txtSeaTalk->clearCount();
        core_.LastLines().Forget();
    }
    const std::uint64_t base = txtSeaTalk->textSize();
    AddText(text, "");
    core_.LastLines().Appended(base);
    web_.AddLogText(text);
    text.clear();
    if (!heldStatusLines_.empty()) FlushStatusLines();
}

bool MainWindow::ShowLastLineOf(std::uint8_t command) {
    const auto start = core_.LastLines().LastLineOf(command);
    if (!start || txtSeaTalk->clearCount() != lastLinesClearCount_ ||
        *start >= txtSeaTalk->textSize()) {
        return false;
    }
    const LogBuffer& log = txtSeaTalk->buffer();
    txtSeaTalk->showRange(*start, log.lineEnd(log.lineOf(*start)));
    activateWindow();
    return true;
}

}  // namespace skerrow

namespace skerrow {

void MainWindow::AddBusOverviewAccess() {
    auto* open = new QAction(tr("Bus &overview"), this);
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    open->setShortcutContext(Qt::WindowShortcut);
    connect(open, &QAction::triggered, this, [this] { OpenBusOverview(); });
    addAction(open);
    txtSeaTalk->addContextAction(open);
    busOverviewButton = new QPushButton(tr("Bus…"), this);
    busOverviewButton->setToolTip(tr("Bus overview (Ctrl+B)"));
    // Reached by Tab after the designed controls, in on-screen order; a click
    // leaves the focus where it was.
    busOverviewButton->setFocusPolicy(Qt::TabFocus);
    setTabOrder(chkMsg, busOverviewButton);
    connect(busOverviewButton, &QPushButton::clicked, this, [this] { OpenBusOverview(); });
    SetMinimumClientSize();
    PlaceBusOverviewButton();
}

// In the free area right of the check boxes, kept to the window's right edge
// but never left of the widest check box below the first one, so that it
// covers no control at any width; where the area is narrow the button narrows
// down to its text, and the window is never narrower than that.
void MainWindow::PlaceBusOverviewButton() {
    if (!busOverviewButton) return;
    const TwipsScale scale = TwipsScale::Of(*this);
    const QSize size = busOverviewButton->sizeHint();
    const int top = scale.ToPixelsY(600);
    const int height = std::min(size.height(), scale.ToPixelsY(1215 - 600));
    const int x = std::max(BusButtonLeftmost(*chkMsg, *chkData),
                           width() - size.width() - scale.ToPixelsX(120));
    const int room = width() - x - kBusButtonEdge;
    const int buttonWidth =
        std::max(CompactButtonWidth(*busOverviewButton), std::min(size.width(), room));
    busOverviewButton->setGeometry(x, top, buttonWidth, height);
}

// Sharing belongs to the window's run: it ends with the window.
void MainWindow::closeEvent(QCloseEvent* event) {
    share_.Stop();
    web_.Stop();
    QWidget::closeEvent(event);
}

BusOverviewWindow* MainWindow::OpenBusOverview() {
    if (!overview_) {
        overview_ = new BusOverviewWindow(
            core_.Statistics(), [this] { return ReceiveTime(); },
            [this] { return MSComm1->IsOpen() ? MSComm1->DriverName() : std::string(); }, this);
        overview_->setAttribute(Qt::WA_DeleteOnClose, false);
        overview_->SetSourceHealth([this] { return OpenSourceHealth(); });
        overview_->SetOnRowActivated([this](std::uint8_t command) { ShowLastLineOf(command); });
        overview_->SetPlotting(
            [this](std::uint8_t command, const DatagramField& field) {
                OpenPlot()->Plot({command, field.key, field.unit.value_or("")},
                                 QString::fromStdString(field.label));
            },
            [this](std::uint8_t command, const DatagramField& field) {
                return plot_ && plot_->IsPlotted({command, field.key, field.unit.value_or("")});
            });
        AddRecordingPanel(*overview_);
        overview_->layout()->addWidget(new SharePanel(share_, web_, overview_));
    }
    if (!overviewSource_.isEmpty()) overview_->SetSource(overviewSource_);
    if (!overview_->isVisible()) overview_->PlaceBeside(*this);
    overview_->Refresh();
    overview_->show();
    overview_->raise();
    overview_->activateWindow();
    return overview_;
}

PlotWindow* MainWindow::OpenPlot() {
    if (!plot_) {
        plot_ = new PlotWindow(this);
        plot_->setAttribute(Qt::WA_DeleteOnClose, false);
        PlotSourceOpened();
        plot_->PlaceNear(*this);
    }
    plot_->show();
    plot_->raise();
    plot_->activateWindow();
    return plot_;
}

void MainWindow::PlotSourceOpened() {
    if (!plot_) return;
    if (!IsReplaying()) {
        plot_->StartLive();
        plotFeed_.SetTarget(&plot_->LiveSeries());
        return;
    }
    // The plot reads the whole file itself; the run's replay only moves the marker.
    plotFeed_.SetTarget(nullptr);
    const auto start = static_cast<double>(player_->StartMicros()) / 1e6;
    plot_->ShowRecording(player_->Path(), start, [this, start]() -> std::optional<double> {
        if (!IsReplaying()) return std::nullopt;
        return start +
               static_cast<double>(player_->FirstChunkMicros() + player_->PlayedMicros()) / 1e6;
    });
}

void MainWindow::RestartStatistics(BusTime start, const QString& source) {
    core_.Statistics().Restart(start);
    overviewSource_ = source;
    if (overview_) overview_->SetSource(source);
}

void MainWindow::FreezeStatistics(BusTime at) {
    core_.Statistics().Freeze(at);
    if (overviewSource_.isEmpty()) return;
    overviewSource_ = ClosedSourceText(overviewSource_, QTime::currentTime());
    if (overview_) overview_->SetSource(overviewSource_);
}

}  // namespace skerrow
