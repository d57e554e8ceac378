/*
 * Shows a text in a modal box with one OK button, over the parent window if set, and returns once
 * it is closed.
 */
#include "app/main_window/qt_message_boxes.h"

#include <QMessageBox>

namespace skerrow {

void QtMessageBoxes::Show(const std::string& text, const std::string& caption) {
    QString shown = QString::fromStdString(text);
    shown.replace("\r\n", "\n");
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), shown, QMessageBox::Ok,
                    parent_);
    box.exec();
}

}  // namespace skerrow
