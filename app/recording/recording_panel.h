#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QSlider;
class QToolButton;

namespace skerrow {

class RecordingLine;

// The recording's controls in the bus overview window: the window's "Record
// to file…" action as a button with where the recording goes and how big it
// is so far; and, while "Recording…" plays, pause, speed ×1/×10/×100 and a
// position slider.
class RecordingPanel : public QWidget {
    Q_OBJECT
public:
    // `status` is asked for the recording's line a few times a second;
    // `replaying` whether `player` is the open port.
    RecordingPanel(QAction* record, std::function<std::string()> status,
                   std::shared_ptr<RecordingLine> player, std::function<bool()> replaying,
                   QWidget* parent = nullptr);

    void Refresh();

    QToolButton* recordButton = nullptr;
    QLabel* statusLabel = nullptr;
    QToolButton* pauseButton = nullptr;
    QToolButton* speedButtons[3] = {};  // ×1, ×10, ×100
    QSlider* positionSlider = nullptr;
    QLabel* positionLabel = nullptr;

signals:
    // The user moved the position: the replay goes on from `micros`.
    void seeked(std::uint64_t micros);

private:
    std::function<std::string()> status_;
    std::shared_ptr<RecordingLine> player_;
    std::function<bool()> replaying_;
};

}  // namespace skerrow
