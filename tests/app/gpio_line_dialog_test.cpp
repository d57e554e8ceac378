// The question the window asks before it listens on a GPIO pin, and how the
// answer is remembered.
#include "app/main_window/gpio_line_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

#include "tests/support/temp_dir.h"

namespace skerrow {
namespace {

// The box's text comes back trimmed, so " GPIO27 " is answered as "GPIO27". Index 2 of the
// inversion box has to stay Inversion::No; reordering its entries breaks the last check.
TEST(GpioLineDialog, OffersTheStartingChoiceAndGivesBackWhatWasChanged) {
    GpioLineDialog dialog({"gpiochip0:17", Inversion::Yes});
    EXPECT_EQ(dialog.lineEdit()->text(), "gpiochip0:17");
    EXPECT_EQ(dialog.Choice(), (GpioChoice{"gpiochip0:17", Inversion::Yes}));
    dialog.lineEdit()->setText(" GPIO27 ");
    dialog.inversionBox()->setCurrentIndex(2);
    EXPECT_EQ(dialog.Choice(), (GpioChoice{"GPIO27", Inversion::No}));
}

// Ok follows the text at every change. A default GpioChoice must already name an acceptable line,
// since Ok starts out enabled.
TEST(GpioLineDialog, OkOnlyForALineNameOrChipAndOffset) {
    GpioLineDialog dialog(GpioChoice{});
    QPushButton* ok = dialog.buttons()->button(QDialogButtonBox::Ok);
    EXPECT_TRUE(ok->isEnabled());
    // In turn: nothing at all, a chip without its offset, a space inside the name, and a path.
    for (const char* bad : {"", "gpiochip0:", "GPIO 4", "../x"}) {
        dialog.lineEdit()->setText(bad);
        EXPECT_FALSE(ok->isEnabled()) << bad;
    }
    dialog.lineEdit()->setText("gpiochip4:4");
    EXPECT_TRUE(ok->isEnabled());
}

TEST(GpioChoice, RememberedAcrossRunsWithGPIO4AndAutoTheFirstTime) {
    testing::TempDir dir;
    const QString path = QString::fromStdString(dir.path() + "/skerrow.conf");
    {
        // The block ends the first QSettings, which writes its changes out, before a second one
        // opens the same path as the next run would.
        QSettings settings(path, QSettings::IniFormat);
        EXPECT_EQ(LoadGpioChoice(settings), (GpioChoice{"GPIO4", Inversion::Auto}));
        SaveGpioChoice(settings, {"gpiochip0:4", Inversion::Yes});
    }
    QSettings settings(path, QSettings::IniFormat);
    EXPECT_EQ(LoadGpioChoice(settings), (GpioChoice{"gpiochip0:4", Inversion::Yes}));
    // A line the file holds that names none falls back to GPIO4.
    settings.setValue("gpio/line", "not a line");
    // Only the line is checked here, read back through the same QSettings object that was just
    // given the bad value.
    EXPECT_EQ(LoadGpioChoice(settings).line, "GPIO4");
}

}  // namespace
}  // namespace skerrow
