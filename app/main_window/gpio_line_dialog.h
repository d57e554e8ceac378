#pragma once

#include <QDialog>
#include <string>

#include "seatalk/edges/wire_statistics.h"

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QSettings;

namespace skerrow {

// What the window asks before it listens on a GPIO pin: the line, by its name
// (GPIO4) or by chip and offset (gpiochip0:4), and whether the input is
// inverted. Remembered between runs.
struct GpioChoice {
    std::string line = "GPIO4";
    Inversion inversion = Inversion::Auto;
    bool operator==(const GpioChoice&) const = default;
};

GpioChoice LoadGpioChoice(QSettings& settings);
void SaveGpioChoice(QSettings& settings, const GpioChoice& choice);

class GpioLineDialog final : public QDialog {
    Q_OBJECT

public:
    explicit GpioLineDialog(const GpioChoice& start, QWidget* parent = nullptr);

    GpioChoice Choice() const;

    QLineEdit* lineEdit() const { return line_; }
    QComboBox* inversionBox() const { return inversion_; }
    QDialogButtonBox* buttons() const { return buttons_; }

private:
    // OK only while the line is a name or chip and offset.
    void CheckLine();

    QLineEdit* line_;
    QComboBox* inversion_;
    QDialogButtonBox* buttons_;
};

}  // namespace skerrow
