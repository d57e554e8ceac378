#pragma once

#include <QString>
#include <QStringList>

#include "app/log_view/log_view_dialogs.h"

namespace skerrow::testing {

// Answers the log box's questions from the test and records what it asked.
class RecordingLogDialogs : public LogViewDialogs {
public:
    QString saveFileName(QWidget*, const QString& caption, const QString&) override {
        captions.push_back(caption);
        return fileName;
    }
    bool confirmClear(QWidget*) override {
        ++clearQuestions;
        return confirm;
    }
    void showError(QWidget*, const QString& text) override { errors.push_back(text); }

    QString fileName;  // empty: the user cancels
    bool confirm = false;
    QStringList captions;
    int clearQuestions = 0;
    QStringList errors;
};

}  // namespace skerrow::testing
