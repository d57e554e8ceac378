/*
 * Asks for a GPIO line and its inversion, and keeps the answer in the settings. A GpioChoice
 * passes between the two: the dialog starts from one and Choice() builds a new one from the
 * widgets. ParseGpioLineId decides both whether a stored line is used and whether OK is enabled.
 */
#include "app/main_window/gpio_line_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include "gpio/gpio_line.h"

namespace skerrow {
namespace {

constexpr const char* kLineKey = "gpio/line";
constexpr const char* kInversionKey = "gpio/invert";

// The settings' words are the command line's: auto, yes, no.
const char* InversionWord(Inversion inversion) {
    switch (inversion) {
        case Inversion::Yes:
            return "yes";
        case Inversion::No:
            return "no";
        case Inversion::Auto:
            break;
    }
    return "auto";
}

Inversion InversionOfWord(const QString& word) {
    if (word == "yes") return Inversion::Yes;
    if (word == "no") return Inversion::No;
    // A missing setting arrives as an empty word and so also means Auto, as does a word in other
    // case such as "Yes".
    return Inversion::Auto;
}

}  // namespace

GpioChoice LoadGpioChoice(QSettings& settings) {
    GpioChoice choice;
    const std::string line = settings.value(kLineKey).toString().toStdString();
    // A missing or unparsable line leaves the default, GPIO4, in place.
    if (ParseGpioLineId(line)) choice.line = line;
    choice.inversion = InversionOfWord(settings.value(kInversionKey).toString());
    return choice;
}

void SaveGpioChoice(QSettings& settings, const GpioChoice& choice) {
    settings.setValue(kLineKey, QString::fromStdString(choice.line));
    settings.setValue(kInversionKey, QString::fromLatin1(InversionWord(choice.inversion)));
}

GpioLineDialog::GpioLineDialog(const GpioChoice& start, QWidget* parent)
    : QDialog(parent),
      line_(new QLineEdit(QString::fromStdString(start.line))),
      inversion_(new QComboBox),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel)) {
    setWindowTitle(tr("Listen on a GPIO pin"));
    line_->setToolTip(
        tr("The line's name (GPIO4 is pin 7 of a Raspberry Pi's header) or chip and offset "
           "(gpiochip0:4)"));
    // Each entry carries its Inversion as item data, so the order and the translated texts can
    // change without affecting Choice().
    inversion_->addItem(tr("Decide from the idle level"), static_cast<int>(Inversion::Auto));
    inversion_->addItem(tr("Inverted (an optocoupler pulling the pin down)"),
                        static_cast<int>(Inversion::Yes));
    inversion_->addItem(tr("Not inverted"), static_cast<int>(Inversion::No));
    inversion_->setCurrentIndex(inversion_->findData(static_cast<int>(start.inversion)));

    auto* form = new QFormLayout;
    form->addRow(tr("GPIO line:"), line_);
    form->addRow(tr("Input:"), inversion_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(line_, &QLineEdit::textChanged, this, [this] { CheckLine(); });
    // The starting text was set before the connection, so it needs this one check of its own.
    CheckLine();
}

void GpioLineDialog::CheckLine() {
    // Trimmed exactly as in Choice(), so " GPIO4 " is judged by the same text that is handed out.
    buttons_->button(QDialogButtonBox::Ok)
        ->setEnabled(ParseGpioLineId(line_->text().trimmed().toStdString()).has_value());
}

GpioChoice GpioLineDialog::Choice() const {
    // Reads the widgets as they stand, without a check; after a cancel the line may be one that
    // doesn't parse.
    return {line_->text().trimmed().toStdString(),
            static_cast<Inversion>(inversion_->currentData().toInt())};
}

}  // namespace skerrow
