#pragma once

#include <string>
#include <vector>

#include "serial/message_boxes.h"

namespace skerrow::testing {

struct ShownBox {
    std::string text;
    std::string caption;
    bool operator==(const ShownBox&) const = default;
};

// Records every message box instead of showing it.
class RecordingMessageBoxes : public MessageBoxes {
public:
    void Show(const std::string& text, const std::string& caption) override {
        shown.push_back({text, caption});
    }
    std::vector<ShownBox> shown;
};

}  // namespace skerrow::testing
