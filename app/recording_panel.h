#pragma once

#include <QWidget>
#include <functional>
#include <string>

class QAction;
class QLabel;
class QToolButton;

namespace skerrow {

// The recording's controls in the bus overview window: the window's "Record
// to file…" action as a button, and where the recording goes and how big it
// is so far.
class RecordingPanel : public QWidget {
    Q_OBJECT
public:
    // `status` is asked for the line to show, a few times a second.
    RecordingPanel(QAction* record, std::function<std::string()> status, QWidget* parent = nullptr);

    void Refresh();

    QToolButton* recordButton = nullptr;
    QLabel* statusLabel = nullptr;

private:
    std::function<std::string()> status_;
};

}  // namespace skerrow
