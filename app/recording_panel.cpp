/*
 * Shows a record button beside a status line that a timer refreshes twice a second from a
 * callback.
 */
#include "app/recording_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace skerrow {

RecordingPanel::RecordingPanel(QAction* record, std::function<std::string()> status,
                               QWidget* parent)
    : QWidget(parent), status_(std::move(status)) {
    recordButton = new QToolButton(this);
    recordButton->setDefaultAction(record);
    recordButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    statusLabel = new QLabel(this);
    statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(recordButton);
    layout->addWidget(statusLabel, 1);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &RecordingPanel::Refresh);
    timer->start(500);
    // Fills the label at once instead of after the first 500 ms.
    Refresh();
}

void RecordingPanel::Refresh() {
    const QString text = QString::fromStdString(status_());
    // Setting the text just when it differs keeps a mouse selection from being lost at each tick.
    if (statusLabel->text() != text) statusLabel->setText(text);
}

}  // namespace skerrow
