/*
 * Puts the log box's questions to the user through Qt's static dialog functions, which block the
 * caller in a nested event loop until the dialog closes, so other events can still be handled
 * meanwhile.
 */
#include "app/log_view/log_view_dialogs.h"

#include <QFileDialog>
#include <QMessageBox>

namespace skerrow {

QString QtLogViewDialogs::saveFileName(QWidget* parent, const QString& caption,
                                       const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, caption, suggested,
                                        QObject::tr("Text files (*.txt);;All files (*)"));
}

bool QtLogViewDialogs::confirmClear(QWidget* parent) {
    // No is the default button, so Enter alone keeps the log, and any answer but Yes counts as a
    // refusal.
    return QMessageBox::question(
               parent, QObject::tr("Clear log"),
               QObject::tr("Remove all text from the log?\n\nWhat is not saved is lost. "
                           "Monitoring goes on; new text appears as it arrives."),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void QtLogViewDialogs::showError(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QObject::tr("Skerrow"), text);
}

}  // namespace skerrow
