#pragma once

#include <QCheckBox>
#include <cstdint>

namespace skerrow {

// Check box values as the window's rules use them.
inline constexpr std::int16_t kCleared = 0;
inline constexpr std::int16_t kChecked = 1;
inline constexpr std::int16_t kGrayed = 2;

std::int16_t CheckValue(const QCheckBox& box);
void SetCheckValue(QCheckBox& box, std::int16_t value);

// A check box that the user toggles between cleared and checked only; the
// grayed value is set by the program.
class TwoStateClickCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override;
};

}  // namespace skerrow
