/*
 * Shows how a recording is going and steers its replay. A timer calls Refresh four times a second,
 * which pulls the status text and the player's position, duration and pause state into the
 * widgets; the widgets' signals push the user's changes back to the player. Refresh therefore has
 * to keep its own slider updates from passing for user input. player_ may be null, and the replay
 * controls are then disabled.
 */
#include "app/recording/recording_panel.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include "serial/recording_line.h"

namespace skerrow {
namespace {

constexpr double kSpeeds[3] = {1, 10, 100};
// The slider counts tenths of a second.
constexpr double kMicrosPerStep = 100'000;

// One decimal, matching the slider's steps: 12'340'000 micros give "12.3 s".
QString SecondsText(std::uint64_t micros) {
    return QString::number(static_cast<double>(micros) / 1e6, 'f', 1) + " s";
}

}  // namespace

RecordingPanel::RecordingPanel(QAction* record, std::function<std::string()> status,
                               std::shared_ptr<RecordingLine> player,
                               std::function<bool()> replaying, QWidget* parent)
    : QWidget(parent),
      status_(std::move(status)),
      player_(std::move(player)),
      replaying_(std::move(replaying)) {
    recordButton = new QToolButton(this);
    recordButton->setDefaultAction(record);
    recordButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    statusLabel = new QLabel(this);
    statusLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    pauseButton = new QToolButton(this);
    pauseButton->setText(tr("Pause"));
    pauseButton->setCheckable(true);
    // The button says what a click does: Pause while playing, Play while paused.
    connect(pauseButton, &QToolButton::toggled, this, [this](bool paused) {
        pauseButton->setText(paused ? tr("Play") : tr("Pause"));
        // Also runs when Refresh changes the button's state; the player then gets back the value
        // it has just reported.
        if (player_) player_->SetPaused(paused);
    });
    auto* speeds = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        speedButtons[i] = new QToolButton(this);
        speedButtons[i]->setText(QString("\u00d7%1").arg(kSpeeds[i]));
        speedButtons[i]->setCheckable(true);
        speeds->addButton(speedButtons[i], i);
    }
    // Checking a button from code does not emit idClicked, so the player is told a speed only by a
    // click.
    speedButtons[0]->setChecked(true);
    connect(speeds, &QButtonGroup::idClicked, this, [this](int id) {
        if (player_) player_->SetSpeed(kSpeeds[id]);
    });
    positionSlider = new QSlider(Qt::Horizontal, this);
    positionSlider->setToolTip(tr("Position in the recording"));
    // Only where the user lets go (or clicks): a drag does not seek at every step.
    positionSlider->setTracking(false);
    connect(positionSlider, &QSlider::valueChanged, this, [this](int value) {
        if (player_ && replaying_()) {
            // Step 125 becomes 12'500'000 micros, that is 12.5 s.
            const auto micros = static_cast<std::uint64_t>(value * kMicrosPerStep);
            player_->SeekTo(micros);
            emit seeked(micros);
        }
    });
    positionLabel = new QLabel(this);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(recordButton, 0, 0);
    layout->addWidget(statusLabel, 0, 1, 1, 6);
    layout->addWidget(pauseButton, 1, 0);
    for (int i = 0; i < 3; ++i) layout->addWidget(speedButtons[i], 1, 1 + i);
    layout->addWidget(positionSlider, 1, 4);
    layout->addWidget(positionLabel, 1, 5);
    layout->setColumnStretch(4, 1);
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &RecordingPanel::Refresh);
    timer->start(250);
    Refresh();
}

void RecordingPanel::Refresh() {
    const QString text = QString::fromStdString(status_());
    // An unchanged text is not set again, so that a selection made with the mouse survives the
    // ticks.
    if (statusLabel->text() != text) statusLabel->setText(text);
    // replaying_ is not asked without a player; past the early return below, player_ is known to
    // be set.
    const bool replaying = player_ && replaying_();
    const std::initializer_list<QWidget*> controls{pauseButton, speedButtons[0], speedButtons[1],
                                                   speedButtons[2], positionSlider};
    for (QWidget* control : controls) control->setEnabled(replaying);
    if (!replaying) {
        positionLabel->setText(tr("No recording playing"));
        return;
    }
    const std::uint64_t played = player_->PlayedMicros();
    const std::uint64_t duration = player_->DurationMicros();
    // While the user drags, the slider is left alone, or the handle would jump back to the played
    // position.
    if (!positionSlider->isSliderDown()) {
        // Setting the range or the value can emit valueChanged, which would make the replay seek
        // to its own position, rounded down to a tenth of a second, as it plays.
        const QSignalBlocker quiet(positionSlider);
        // The range goes first because setValue clamps to it; a duration of 12'345'678 micros ends
        // at step 123.
        positionSlider->setRange(0,
                                 static_cast<int>(static_cast<double>(duration) / kMicrosPerStep));
        positionSlider->setValue(static_cast<int>(static_cast<double>(played) / kMicrosPerStep));
    }
    pauseButton->setChecked(player_->Paused());
    positionLabel->setText(SecondsText(played) + tr(" of ") + SecondsText(duration) +
                           (player_->AtEnd() ? tr(", at the end") : QString()));
}

}  // namespace skerrow
