/*
 * Translates between Qt's check states and the window's numeric check values, and keeps a user's
 * clicks to cleared and checked.
 */
#include "app/main_window/check_value.h"

namespace skerrow {

std::int16_t CheckValue(const QCheckBox& box) {
    switch (box.checkState()) {
        case Qt::Checked:
            return kChecked;
        case Qt::PartiallyChecked:
            return kGrayed;
        case Qt::Unchecked:
            break;
    }
    return kCleared;
}

void SetCheckValue(QCheckBox& box, std::int16_t value) {
    if (value == kGrayed) box.setTristate(true);
    box.setCheckState(value == kChecked  ? Qt::Checked
                      : value == kGrayed ? Qt::PartiallyChecked
                                         : Qt::Unchecked);
}

void TwoStateClickCheckBox::nextCheckState() {
    // A click on a grayed box checks it; Qt's own cycle would bring a tristate box back to grayed.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

}  // namespace skerrow
