#pragma once

#include <QGroupBox>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace skerrow {

class NetworkShare;

// "Share on the network": the format and TCP port, a button that starts and
// stops sharing, and a line that says plainly what is going on. It only
// controls the main window's NetworkShare, which goes on when this panel's
// window is closed.
class SharePanel : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int kDefaultPort = 10110;
    static constexpr int kRefreshMilliseconds = 500;

    // `share` must outlive the panel.
    explicit SharePanel(NetworkShare& share, QWidget* parent = nullptr);

    // Starts sharing with the chosen format and port, or stops it.
    void StartStop_Click();
    // Shows the share's state now.
    void Refresh();

    QComboBox* format = nullptr;
    QSpinBox* port = nullptr;
    QPushButton* startStop = nullptr;
    QLabel* status = nullptr;

private:
    NetworkShare& share_;
    QTimer* timer_ = nullptr;
    QString failure_;  // why the last start failed, until the next click
};

}  // namespace skerrow
