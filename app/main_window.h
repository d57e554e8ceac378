#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "seatalk/framing/receive_handler.h"
#include "serial/message_boxes.h"
#include "serial/open_port.h"
#include "serial/port_table.h"
#include "serial/serial_control.h"

class QFileSystemWatcher;
class QGroupBox;
class QRadioButton;
class QListWidget;
class QPushButton;
class QCheckBox;

namespace skerrow {

class LogView;

// The monitor's one window: input mode, port list, Open/Close, display options
// and the log. It owns the serial control and all receive state for the run.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    using DateTimeSource = std::function<std::string()>;
    using PortScanner = std::function<std::vector<PortEntry>()>;

    // `boxes` must outlive the window.
    MainWindow(std::unique_ptr<SerialControl> comm, MessageBoxes& boxes, TextLocale locale,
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
    std::unique_ptr<SerialControl> MSComm1;

    // Window state for the run.
    std::int16_t SeaTalkInputMode = 0;
    std::int16_t SavedDatagramOption = 0;

    // The receive path with its trace, event count, assembler and decoder
    // state; created once and never reset.
    ReceiveHandler receive;
    PortConfigState portConfig;

    // Event handlers.
    void Option1_Click();
    void Option2_Click();
    void chkMsg_Click();
    void Command1_Click();
    void MSComm1_OnComm();
    void MSComm1_OnDeviceLost(const std::string& reason);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void PlaceLogBox();
    std::string SelectedPortText() const;
    void ShowPortEntries();
    void WatchDeviceDirectories();
    QString PortToolTip(const PortEntry& entry) const;
    void SetMinimumClientSize();
    void KeepPlacementUntilFrameKnown(const QRect& outer);
    void FitFrameToPlacement();

    MessageBoxes& boxes_;
    DateTimeSource dateTimeText_;
    std::shared_ptr<PortTable> ports_;
    PortScanner scanPorts_;
    std::vector<std::string> watchedDirs_;
    QFileSystemWatcher* deviceWatcher_ = nullptr;
    // The start-up placement (outer, in pixels) until the frame is known, and
    // the client size set for it.
    std::optional<QRect> pendingOuter_;
    QSize placedClient_;
};

// The locale's short date and long time, separated by a blank.
std::string LocalDateTimeText();

}  // namespace skerrow
