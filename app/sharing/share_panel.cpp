/*
 * Lets the user start and stop two network services, the line share and the web page, and shows
 * how each is doing. The panel keeps no running state of its own: Refresh asks share_ and web_
 * each time, from a timer and after a click, and calls RefreshWeb for the second half. What it
 * does keep is the reason of a failed start, in failure_ and webFailure_, since Start hands that
 * out just through its error argument.
 */
#include "app/sharing/share_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/sharing/network_share.h"
#include "app/sharing/web_addresses.h"
#include "app/sharing/web_share.h"

namespace skerrow {
namespace {

// Names a format for the list and the status line; the return after the switch also covers a value
// outside the enum.
QString FormatName(LineFormat format) {
    switch (format) {
        case LineFormat::Stalk:
            return "$STALK";
        case LineFormat::Json:
            return "JSON lines";
        case LineFormat::Influx:
            return "InfluxDB line protocol";
        case LineFormat::Nmea0183:
            break;
    }
    return "NMEA 0183";
}

}  // namespace

SharePanel::SharePanel(NetworkShare& share, WebShare& web, QWidget* parent)
    : QGroupBox(tr("Share on the network"), parent), share_(share), web_(web) {
    format = new QComboBox(this);
    // The enum value travels as item data, so StartStop_Click can cast it back whatever the order
    // or wording of the items. InfluxDB is not offered here, though FormatName can still name it
    // if the share runs with it.
    for (const LineFormat f : {LineFormat::Nmea0183, LineFormat::Stalk, LineFormat::Json}) {
        format->addItem(FormatName(f), static_cast<int>(f));
    }
    format->setToolTip(
        tr("NMEA 0183 for chart plotters and Signal K; $STALK passes every datagram on;\n"
           "JSON lines carry each datagram's fields, one object a line."));
    port = new QSpinBox(this);
    // Excludes 0 and keeps the value within 16 bits, so the cast to uint16_t in StartStop_Click
    // loses nothing.
    port->setRange(1, 65535);
    port->setValue(kDefaultPort);
    port->setToolTip(
        tr("The TCP port clients connect to on any address of this computer;\n"
           "10110 is the usual one for NMEA 0183."));
    startStop = new QPushButton(this);
    connect(startStop, &QPushButton::clicked, this, [this] { StartStop_Click(); });
    status = new QLabel(this);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status->setWordWrap(true);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(tr("Format:"), this));
    controls->addWidget(format);
    controls->addSpacing(12);
    controls->addWidget(new QLabel(tr("TCP port:"), this));
    controls->addWidget(port);
    controls->addSpacing(12);
    controls->addWidget(startStop);
    controls->addStretch(1);
    webPort = new QSpinBox(this);
    webPort->setRange(1, 65535);
    webPort->setValue(kDefaultWebPort);
    webPort->setToolTip(
        tr("The port of the read-only web page on any address of this computer:\n"
           "anyone on its networks can open the page."));
    webStartStop = new QPushButton(this);
    connect(webStartStop, &QPushButton::clicked, this, [this] { WebStartStop_Click(); });
    webStatus = new QLabel(this);
    // The label reads its text as HTML, so RefreshWeb has to escape the plain text it puts in.
    webStatus->setTextFormat(Qt::RichText);
    webStatus->setTextInteractionFlags(Qt::TextBrowserInteraction);
    webStatus->setOpenExternalLinks(true);
    webStatus->setWordWrap(true);

    auto* webControls = new QHBoxLayout;
    webControls->addWidget(new QLabel(tr("Web page, port:"), this));
    webControls->addWidget(webPort);
    webControls->addSpacing(12);
    webControls->addWidget(webStartStop);
    webControls->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(status);
    layout->addSpacing(6);
    layout->addLayout(webControls);
    layout->addWidget(webStatus);

    // The client count and drops change on the server's thread: shown on a
    // timer, never per line.
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &SharePanel::Refresh);
    timer_->start(kRefreshMilliseconds);
    Refresh();
}

void SharePanel::StartStop_Click() {
    // Cleared before either branch, so that stopping also removes an old failure and a new start
    // shows its own.
    failure_.clear();
    if (share_.Sharing()) {
        share_.Stop();
    } else {
        std::string error;
        const auto chosen = static_cast<LineFormat>(format->currentData().toInt());
        if (!share_.Start(chosen, static_cast<std::uint16_t>(port->value()), error)) {
            failure_ = QString::fromStdString(error);
        }
    }
    Refresh();
}

void SharePanel::Refresh() {
    const bool sharing = share_.Sharing();
    // Format and port are locked while sharing, since Start reads them once at the click and a
    // later change would have no effect.
    format->setEnabled(!sharing);
    port->setEnabled(!sharing);
    startStop->setText(sharing ? tr("Stop sharing") : tr("Start sharing"));
    QString text;
    if (sharing) {
        const auto clients = static_cast<qulonglong>(share_.Clients());
        // Each arg call fills the lowest-numbered marker left, so the calls must follow the order
        // %1 to %4. The counts are worded before they go in: 1 gives "1 client", 0 gives "0
        // clients".
        text = tr("Sharing %1 on TCP port %2: %3 connected, %4 dropped for slow clients.")
                   .arg(FormatName(share_.Format()))
                   .arg(share_.Port())
                   .arg(clients == 1 ? tr("1 client") : tr("%1 clients").arg(clients))
                   .arg(share_.DroppedLines() == 1
                            ? tr("1 line")
                            : tr("%1 lines").arg(static_cast<qulonglong>(share_.DroppedLines())));
    } else if (!failure_.isEmpty()) {
        text = tr("Not sharing: %1.").arg(failure_);
    } else {
        text = tr("Not sharing.");
    }
    // Red as long as a failed start is remembered; an empty style sheet brings back the default
    // colour.
    status->setStyleSheet(failure_.isEmpty() ? QString() : QStringLiteral("color: #c00000"));
    if (status->text() != text) status->setText(text);
    // One timer and one call thus serve both halves, also after a click on either button.
    RefreshWeb();
}

void SharePanel::WebStartStop_Click() {
    webFailure_.clear();
    if (web_.Serving()) {
        web_.Stop();
    } else {
        std::string error;
        if (!web_.Start(static_cast<std::uint16_t>(webPort->value()), error)) {
            webFailure_ = QString::fromStdString(error);
        }
    }
    Refresh();
}

void SharePanel::RefreshWeb() {
    const bool serving = web_.Serving();
    webPort->setEnabled(!serving);
    webStartStop->setText(serving ? tr("Stop web page") : tr("Start web page"));
    QString text;
    if (serving) {
        const int pages = web_.Pages();
        const auto dropped = static_cast<qulonglong>(web_.DroppedUpdates());
        // Escaped once the numbers are in; the links below are appended afterwards, so their tags
        // stay tags.
        text = tr("Serving the web page on port %1: %2 open, %3 dropped for slow pages. "
                  "Open it at:")
                   .arg(web_.Port())
                   .arg(pages == 1 ? tr("1 page") : tr("%1 pages").arg(pages))
                   .arg(dropped == 1 ? tr("1 update") : tr("%1 updates").arg(dropped))
                   .toHtmlEscaped();
        // The addresses are looked up anew at each refresh, so the list follows interfaces that
        // come and go while the page is served.
        for (const QString& url : WebPageAddresses(web_.Port())) {
            const QString shown = url.toHtmlEscaped();
            // One arg call replaces both %1, so the link's target and its visible text are the
            // same address.
            text += QStringLiteral("<br><a href=\"%1\">%1</a>").arg(shown);
            // QUrl::host gives an IPv6 address without its brackets: a host written [::1] comes
            // back as ::1, which QHostAddress can parse.
            if (QHostAddress(QUrl(url).host()).isLoopback()) {
                text += tr(" (this computer only)").toHtmlEscaped();
            }
        }
    } else if (!webFailure_.isEmpty()) {
        // The error text may hold characters such as < or &, which the label would take for
        // markup.
        text = tr("No web page: %1.").arg(webFailure_).toHtmlEscaped();
    } else {
        text = tr("No web page.").toHtmlEscaped();
    }
    webStatus->setStyleSheet(webFailure_.isEmpty() ? QString() : QStringLiteral("color: #c00000"));
    // Setting the same text again twice a second would drop a selection the user is making.
    if (webStatus->text() != text) webStatus->setText(text);
}

}  // namespace skerrow
