#pragma once

#include <QString>

class QWidget;

namespace skerrow {

// The questions the log box asks its user; tests answer them instead.
class LogViewDialogs {
public:
    virtual ~LogViewDialogs() = default;
    // The file to save to; empty when the user cancels.
    virtual QString saveFileName(QWidget* parent, const QString& caption,
                                 const QString& suggested) = 0;
    // True when the user confirms that the log shown is to be cleared.
    virtual bool confirmClear(QWidget* parent) = 0;
    virtual void showError(QWidget* parent, const QString& text) = 0;
};

// The real file dialog and message boxes.
class QtLogViewDialogs : public LogViewDialogs {
public:
    QString saveFileName(QWidget* parent, const QString& caption,
                         const QString& suggested) override;
    bool confirmClear(QWidget* parent) override;
    void showError(QWidget* parent, const QString& text) override;
};

}  // namespace skerrow
