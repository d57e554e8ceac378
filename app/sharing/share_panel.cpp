#include "app/sharing/share_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "app/sharing/network_share.h"

namespace skerrow {
namespace {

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

SharePanel::SharePanel(NetworkShare& share, QWidget* parent)
    : QGroupBox(tr("Share on the network"), parent), share_(share) {
    format = new QComboBox(this);
    for (const LineFormat f : {LineFormat::Nmea0183, LineFormat::Stalk, LineFormat::Json}) {
        format->addItem(FormatName(f), static_cast<int>(f));
    }
    format->setToolTip(
        tr("NMEA 0183 for chart plotters and Signal K; $STALK passes every datagram on;\n"
           "JSON lines carry each datagram's fields, one object a line."));
    port = new QSpinBox(this);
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
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(status);

    // The client count and drops change on the server's thread: shown on a
    // timer, never per line.
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, &SharePanel::Refresh);
    timer_->start(kRefreshMilliseconds);
    Refresh();
}

void SharePanel::StartStop_Click() {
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
    format->setEnabled(!sharing);
    port->setEnabled(!sharing);
    startStop->setText(sharing ? tr("Stop sharing") : tr("Start sharing"));
    QString text;
    if (sharing) {
        const auto clients = static_cast<qulonglong>(share_.Clients());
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
    status->setStyleSheet(failure_.isEmpty() ? QString() : QStringLiteral("color: #c00000"));
    if (status->text() != text) status->setText(text);
}

}  // namespace skerrow
