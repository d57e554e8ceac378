#pragma once

#include <QGroupBox>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTimer;

namespace skerrow {

class NetworkShare;
class WebShare;

// "Share on the network": the format and TCP port, a button that starts and
// stops sharing, and a line that says plainly what is going on; below, the
// same for the read-only web page, with the addresses to open it at as
// links. It only controls the main window's NetworkShare and WebShare, which
// go on when this panel's window is closed.
class SharePanel : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int kDefaultPort = 10110;
    static constexpr int kDefaultWebPort = 8080;
    static constexpr int kRefreshMilliseconds = 500;

    // `share` and `web` must outlive the panel.
    SharePanel(NetworkShare& share, WebShare& web, QWidget* parent = nullptr);

    // Starts sharing with the chosen format and port, or stops it.
    void StartStop_Click();
    // Starts serving the web page on the chosen port, or stops it.
    void WebStartStop_Click();
    // Shows the shares' state now.
    void Refresh();

    QComboBox* format = nullptr;
    QSpinBox* port = nullptr;
    QPushButton* startStop = nullptr;
    QLabel* status = nullptr;
    QSpinBox* webPort = nullptr;
    QPushButton* webStartStop = nullptr;
    // Rich text: the addresses are links that open in the browser.
    QLabel* webStatus = nullptr;

private:
    void RefreshWeb();

    NetworkShare& share_;
    WebShare& web_;
    QTimer* timer_ = nullptr;
    QString failure_;     // why the last start failed, until the next click
    QString webFailure_;  // the same for the web page
};

}  // namespace skerrow
