#pragma once

#include <QWidget>

#include "serial/message_boxes.h"

namespace skerrow {

// Real modal message boxes over the given window.
class QtMessageBoxes : public MessageBoxes {
public:
    void SetParent(QWidget* parent) { parent_ = parent; }
    void Show(const std::string& text, const std::string& caption) override;

private:
    QWidget* parent_ = nullptr;
};

}  // namespace skerrow
